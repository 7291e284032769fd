/*
 * Shows the current stage number on activation and closes on either answer, with yes also loading
 * the game scene.
 */
#include "popups/RetryController.h"

#include "data/UserData.h"
#include "engine/core/Engine.h"
#include "popups/PopupText.h"
#include "sound/Sound.h"

namespace game {

engine::Task RetryController::OnActiveLayout() {
    ObjectController::GetAllGameObject(gameObject());
    popupGO = ObjectController::ObjectGO;
    // For stage 12 the text becomes "謎12".
    SetPopupText(*popupGO, "StageNumber", "謎" + std::to_string(UserData::nowStage));
    co_await engine::WaitFrame{};
}

void RetryController::Hide() {
    Sound::PlaySE("pyoko", 1.0f);
    engine().Destroy(gameObject());
}

void RetryController::OnClickButtonYes() {
    // The popup's members are still used after Hide, which works because destruction waits until
    // the end of the frame.
    Hide();
    ChangeScene("GameScene");
}

void RetryController::OnClickButtonNo() { Hide(); }

}  // namespace game
