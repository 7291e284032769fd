/*
 * Receives the mediation SDK's ad events and turns some of them into game state, music and new
 * loads, while others are only logged or ignored. Start puts one lambda per event into a listener
 * record and keeps the id; OnDestroy hands that id back. Each lambda holds a bare this, so the
 * subscription must not outlive the component. Results reach other code through
 * AdController::watchMovie and UserData keys.
 */
#include "ads/VideoScript.h"

#include <string>

#include "ads/AdController.h"
#include "data/UserData.h"
#include "engine/core/Engine.h"
#include "sound/Sound.h"

namespace game {

namespace {

void Log(const std::string& text) { engine::Engine::Current().Log(text); }

std::string BoolText(bool value) { return value ? "True" : "False"; }

}  // namespace

void VideoScript::Start() {
    Log("Tester VideoStart");
    // An id already held means the handlers are in place; a second listener would run each of them
    // twice per event.
    if (listener_) return;
    sdk::MediationEvents ev;
    ev.rewardedVideoAdOpened = [this] { RewardedVideoAdOpenedEvent(); };
    ev.rewardedVideoAdClosed = [this] { RewardedVideoAdClosedEvent(); };
    ev.rewardedVideoAvailabilityChanged = [this](bool canShowAd) { RewardedVideoAvailabilityChangedEvent(canShowAd); };
    ev.rewardedVideoAdStarted = [this] { RewardedVideoAdStartedEvent(); };
    ev.rewardedVideoAdEnded = [this] { RewardedVideoAdEndedEvent(); };
    ev.rewardedVideoAdRewarded = [this](const sdk::RewardPlacement& p) { RewardedVideoAdRewardedEvent(p); };
    ev.rewardedVideoAdShowFailed = [this](const sdk::AdError& e) { RewardedVideoAdShowFailedEvent(e); };
    ev.interstitialAdReady = [this] { InterstitialAdReadyEvent(); };
    ev.interstitialAdLoadFailed = [this](const sdk::AdError& e) { InterstitialAdLoadFailedEvent(e); };
    ev.interstitialAdShowSucceeded = [this] { InterstitialAdShowSucceededEvent(); };
    ev.interstitialAdShowFail = [this](const sdk::AdError& e) { InterstitialAdShowFailEvent(e); };
    ev.interstitialAdClicked = [this] { InterstitialAdClickedEvent(); };
    ev.interstitialAdOpened = [this] { InterstitialAdOpenedEvent(); };
    ev.interstitialAdClosed = [this] { InterstitialAdClosedEvent(); };
    ev.interstitialAdRewarded = [this] { InterstitialAdRewardedEvent(); };
    ev.bannerAdLoaded = [this] { BannerAdLoadedEvent(); };
    ev.bannerAdLoadFailed = [this](const sdk::AdError& e) { BannerAdLoadFailedEvent(e); };
    ev.bannerAdClicked = [this] { BannerAdClickedEvent(); };
    ev.bannerAdScreenPresented = [this] { BannerAdScreenPresentedEvent(); };
    ev.bannerAdScreenDismissed = [this] { BannerAdScreenDismissedEvent(); };
    ev.bannerAdLeftApplication = [this] { BannerAdLeftApplicationEvent(); };
    listener_ = sdk::Mediation().AddListener(std::move(ev));
}

void VideoScript::OnDestroy() {
    if (!listener_) return;
    sdk::Mediation().RemoveListener(*listener_);
    // With the id gone, a repeated call returns early and a later Start can subscribe again.
    listener_.reset();
}

// ------------------------------------------------------------ rewarded video

void VideoScript::RewardedVideoAdOpenedEvent() { Log("Tester 開いた"); }

void VideoScript::RewardedVideoAdClosedEvent() {
    Sound::PlayBGM("game", 1.0f);
    // The flag is only logged here, so False can also mean that the reward event has not arrived
    // yet.
    Log("Tester 閉じた" + BoolText(AdController::watchMovie));
}

void VideoScript::RewardedVideoAvailabilityChangedEvent(bool canShowAd) {
    Log("Tester 広告在庫の有無, value = " + BoolText(canShowAd));
}

void VideoScript::RewardedVideoAdStartedEvent() { Log("Tester 開始"); }

void VideoScript::RewardedVideoAdEndedEvent() { Log("Tester 終了" + BoolText(AdController::watchMovie)); }

// The grant itself: raises watchMovie, lowers the flag that AdController raises on a pause and
// puts the hint count back to 0. The placement's amount and name go only to the log, so an amount
// of 5 grants the same as 1.
void VideoScript::RewardedVideoAdRewardedEvent(const sdk::RewardPlacement& placement) {
    AdController::watchMovie = true;
    UserData::SetFlag("pause", false);
    UserData::SetInt("showHintCount", 0);
    Log("Tester 報酬を受ける" + std::to_string(placement.amount) + " name = " + placement.name);
}

void VideoScript::RewardedVideoAdShowFailedEvent(const sdk::AdError& error) {
    Log("Tester 失敗" + std::to_string(error.code) + ", description : " + error.description);
}

// ------------------------------------------------------------ interstitial

void VideoScript::InterstitialAdReadyEvent() { Log("Tester インステ表示可能"); }

// The empty handlers are subscribed in Start like the others, so a reaction added to one needs no
// further wiring.
void VideoScript::InterstitialAdLoadFailedEvent(const sdk::AdError&) {}

void VideoScript::InterstitialAdShowSucceededEvent() {}

void VideoScript::InterstitialAdShowFailEvent(const sdk::AdError& error) {
    Log("Tester インステ表示失敗, code :  " + std::to_string(error.code) + ", description : " + error.description);
}

void VideoScript::InterstitialAdClickedEvent() {}

void VideoScript::InterstitialAdOpenedEvent() {
    // Silences the game under the ad; InterstitialAdClosedEvent starts the music again.
    Sound::StopAllSound();
    Log("Tester インステ表示");
}

void VideoScript::InterstitialAdClosedEvent() {
    // The music of the screen that is up comes back, which is not the riddle
    // music when the ad closes over another screen than the one it opened on.
    Sound::PlayBGM(Sound::lastBGM.empty() ? "game" : Sound::lastBGM, 1.0f);
    // An interstitial has to be loaded ahead of its showing, so the next one is requested as soon
    // as this one is gone.
    sdk::Mediation().LoadInterstitial();
}

void VideoScript::InterstitialAdRewardedEvent() {}

// ------------------------------------------------------------ the SDK's banner

void VideoScript::BannerAdLoadedEvent() {}

void VideoScript::BannerAdLoadFailedEvent(const sdk::AdError&) {}

void VideoScript::BannerAdClickedEvent() {
    // Makes up for the resume that follows when the click leads out of the app: a count of 3 goes
    // to 2 here, and OnApplicationPause brings it back to 3.
    UserData::SetInt("PausedCount", UserData::GetInt("PausedCount") - 1);
    sdk::MediationSdk& mediation = sdk::Mediation();
    // The clicked banner is destroyed before a new one is loaded at the same position.
    mediation.DestroyBanner();
    mediation.LoadBanner(sdk::BannerSize::Banner, sdk::BannerPosition::Bottom);
}

void VideoScript::BannerAdScreenPresentedEvent() {}

void VideoScript::BannerAdScreenDismissedEvent() {}

void VideoScript::BannerAdLeftApplicationEvent() {}

}  // namespace game
