/*
 * Sets up the title screen when its layout becomes active, answers its buttons, and decides what
 * follows the logo animation. Activation calls SetPlayCount, and the end of the animation reads
 * the count back to choose between the company ad and the review popup. The popup path returns
 * through the title component, because that is where the popup's parent object is held.
 */
#include "screens/TitleManager.h"

#include "ads/AdController.h"
#include "ads/URL.h"
#include "data/UserData.h"
#include "engine/core/Engine.h"
#include "sdk/Sdk.h"
#include "sound/Sound.h"

namespace game {

engine::Task TitleManager::OnActiveLayout() {
    UserData::SetFlag("IsHint", false);
    Sound::StopAllSound();
    Sound::PlayBGM("Title", 1.0f);
    UserData::SetPlayCount();
    SoundSwitchImageChange();
    AdController::ShowCompanyBanner();
    AdController::HideBottomBanner();
    co_await engine::WaitFrame{};
}

void TitleManager::SoundSwitchImageChange() {
    const bool on = Sound::isEnable();
    if (soundON != nullptr) soundON->SetActive(on);
    if (soundOFF != nullptr) soundOFF->SetActive(!on);
}

void TitleManager::SoundSwitchChange() {
    if (Sound::isEnable()) {
        Sound::SetSoundDisable();
    } else {
        Sound::SetSoundEnable();
    }
    // Must follow the switch above, since the pictures are set from the sound state as it is then.
    SoundSwitchImageChange();
}

void TitleManager::OnClickStart() {
    const bool openingSeen = UserData::GetFlag("ShowOpeningManga");
    Sound::PlaySE("pyoko", 1.0f);
    ChangeScene(openingSeen ? "MapScene" : "MangaScene");
}

void TitleManager::OnClickOtherApp() {
    Sound::PlaySE("pyoko", 1.0f);
    sdk::Analytics().Event("OnClickOtherApp");
    engine::Engine::Current().OpenURL(URL::OtherAppURL());
}

void TitleManager::OnClickPrivacyPolicy() {
    Sound::PlaySE("pyoko", 1.0f);
    engine::Engine::Current().OpenURL(URL::PrivacyPolicyURL());
}

void TitleManager::OpenPopupReview() {
    if (popup == nullptr) {
        engine().Log("TitleManager: no popup holder, the review popup is not shown");
        return;
    }
    engine().Instantiate(kReviewTemplate, popup);
}

// ------------------------------------------------------------ logo

void LogoAnimationController::Start() { FindTitleManager(); }

void LogoAnimationController::FindTitleManager() {
    engine::GameObject* o = engine().Find("TitleManager");
    titleManager = o != nullptr ? o->GetComponent<TitleManager>() : nullptr;
}

void LogoAnimationController::EndAnimation() {
    // Counts 1 and 2 leave a remainder and bring the ad; 3 divides evenly and brings the review
    // popup, as 0 would.
    if (UserData::GetPlayCount() % 3 != 0) {
        ShowCompanyAd();
    } else {
        ShowReviewPopup();
    }
}

void LogoAnimationController::ShowReviewPopup() {
    if (UserData::IsGetNoReviewPopup()) return;
    // Looks again in case the search in Start found nothing; a second miss is logged and the popup
    // is dropped.
    if (titleManager == nullptr) FindTitleManager();
    if (titleManager == nullptr) {
        engine().Log("LogoAnimationController: no TitleManager, the review popup is not shown");
        return;
    }
    titleManager->OpenPopupReview();
}

void LogoAnimationController::ShowCompanyAd() { AdController::ShowCompanyAd(); }

}  // namespace game
