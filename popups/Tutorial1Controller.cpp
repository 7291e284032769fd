#include "popups/Tutorial1Controller.h"

#include "data/UserData.h"
#include "engine/core/Engine.h"
#include "popups/PopupText.h"

namespace game {

namespace {
const std::string kPage1Ja = "絵をよく見て\n謎の答えを考えよう！\n答えを入力して\n「こたえる」を押してね";
const std::string kPage1En = "Look closely at the picture\nand solve the riddle!\nType your answer\nand press Answer.";
const std::string kPage2Ja = "わからない時は\nヒントを見よう！\n動画を見ると\nヒントが開くよ";
const std::string kPage2En = "Stuck?\nOpen a hint!\nWatch a short video\nto unlock it.";
const std::string kTitle1Ja = "あそびかた 1/2";
const std::string kTitle1En = "How to play 1/2";
const std::string kTitle2Ja = "あそびかた 2/2";
const std::string kTitle2En = "How to play 2/2";
const std::string kTapJa = "タップで次へ";
const std::string kTapEn = "Tap to continue";
const std::string kCloseJa = "タップでとじる";
const std::string kCloseEn = "Tap to close";
}  // namespace

engine::Task Tutorial1Controller::OnActiveLayout() {
    ObjectController::GetAllGameObject(gameObject());
    popupGO = ObjectController::ObjectGO;
    SetPopupText(*popupGO, "TutorialTitle1", ChooseByLanguage(kTitle1Ja, kTitle1En));
    SetPopupText(*popupGO, "TutorialTitle2", ChooseByLanguage(kTitle2Ja, kTitle2En));
    SetPopupText(*popupGO, "TutorialText1", ChooseByLanguage(kPage1Ja, kPage1En));
    SetPopupText(*popupGO, "TutorialText2", ChooseByLanguage(kPage2Ja, kPage2En));
    SetPopupText(*popupGO, "TapText1", ChooseByLanguage(kTapJa, kTapEn));
    SetPopupText(*popupGO, "TapText2", ChooseByLanguage(kCloseJa, kCloseEn));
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
