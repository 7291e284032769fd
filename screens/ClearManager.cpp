/*
 * Runs the clear screen and ties its buttons to the end animation. On activation it logs the
 * event, collects the canvas objects into GO and swaps the bottom banner for the company banner.
 * The end animation's hooks raise and drop UserData::isAnimation, and each button handler checks
 * that flag through Refused before it plays a sound or acts.
 */
#include "screens/ClearManager.h"

#include "ads/AdController.h"
#include "ads/ShareController.h"
#include "ads/URL.h"
#include "data/UserData.h"
#include "engine/core/Engine.h"
#include "sdk/Sdk.h"
#include "sound/Sound.h"

namespace game {

engine::Task ClearManager::OnActiveLayout() {
    sdk::Analytics().Event("Clear");
    if (engine::GameObject* canvas = engine().Find("CanvasClear")) {
        ObjectController::GetAllGameObject(*canvas);
    }
    GO = ObjectController::ObjectGO;
    // This number is shared through UserData and the riddle screen sets it to 1, so it is written
    // again on each activation.
    UserData::twitterTextNumber = twitterTextNumber;
    AdController::HideBottomBanner();
    AdController::ShowCompanyBanner();
    co_await engine::WaitFrame{};
}

// The flag is raised by EndAnimationController::StartAnimation and dropped by FinishAnimation, so
// the buttons stay dead until the finishing hook has run.
bool ClearManager::Refused() { return UserData::isAnimation; }

void ClearManager::OnClickButtonTop() {
    if (Refused()) return;
    Sound::PlaySE("pyoko", 1.0f);
    ChangeScene("TitleScene");
}

void ClearManager::OnClickButtonReview() {
    if (Refused()) return;
    Sound::PlaySE("pyoko", 1.0f);
    sdk::Analytics().Event("OnClickButtonReview");
    engine().OpenURL(URL::GetStoreURL());
}

void ClearManager::OnClickOtherApp() {
    if (Refused()) return;
    Sound::PlaySE("pyoko", 1.0f);
    engine().OpenURL(URL::OtherAppURL());
}

void ClearManager::OnClickButtonTwitter() {
    if (Refused()) return;
    Sound::PlaySE("pyoko", 1.0f);
    engine::GameObject* button = Lookup(*GO, "ButtonTwitter");
    ShareController* share = button != nullptr ? button->GetComponent<ShareController>() : nullptr;
    if (share == nullptr) {
        engine().Log("シェアボタンがありません");
        return;
    }
    share->OnClickShare();
}

void EndAnimationController::Start() {
    endAnim = &gameObject();
    engine::GameObject* manager = engine().Find("ClearManager");
    clearManager = manager != nullptr ? manager->GetComponent<ClearManager>() : nullptr;
}

void EndAnimationController::StartAnimation() { UserData::isAnimation = true; }

void EndAnimationController::SetSoundFinish() { Sound::PlaySE("Owari", 1.0f); }

void EndAnimationController::FinishAnimation() { UserData::isAnimation = false; }

}  // namespace game
