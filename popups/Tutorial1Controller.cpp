#include "popups/Tutorial1Controller.h"

#include "data/UserData.h"
#include "engine/core/Engine.h"

namespace game {

engine::Task Tutorial1Controller::OnActiveLayout() {
    ObjectController::GetAllGameObject(gameObject());
    popupGO = ObjectController::ObjectGO;
    // The pages keep the texts of the template, on every device.
    activated_ = true;
    co_await engine::WaitFrame{};
}

void Tutorial1Controller::OnClickTutorial() {
    // Before the activation the shared dictionary may hold another
    // tutorial's pages; the tap is left unanswered and not counted.
    if (!activated_) return;
    const int c = clickCount;
    ++clickCount;
    if (c == 0) {
        Next();
    } else if (c == 1) {
        Finish();
    }
}

void Tutorial1Controller::Next() {
    if (engine::GameObject* page = Lookup(*popupGO, "Tutorial1")) page->SetActive(false);
    if (engine::GameObject* page = Lookup(*popupGO, "Tutorial2")) page->SetActive(true);
}

void Tutorial1Controller::Finish() {
    UserData::SetFlag("TutorialFinish", true);
    Hide();
}

void Tutorial1Controller::Hide() {
    UserData::showPopup = false;
    engine().Destroy(gameObject());
}

}  // namespace game
