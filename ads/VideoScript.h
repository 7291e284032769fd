#pragma once
// The receiver of the mediation SDK's events, on the long-lived object
// "VideoScript": a granted reward raises AdController::watchMovie for the
// hint screen; the music comes back after full-screen ads; the interstitial
// and the SDK's banner are reloaded; the rest is logged.

#include <optional>

#include "engine/core/Object.h"
#include "sdk/Sdk.h"

namespace game {

class VideoScript final : public engine::Component {
    ENGINE_COMPONENT(VideoScript)
public:
    // Subscribes every handler, once.
    void Start() override;
    // A destroyed receiver is taken off the SDK, which would otherwise call
    // into freed memory.
    void OnDestroy() override;

    void RewardedVideoAdOpenedEvent();
    void RewardedVideoAdClosedEvent();
    void RewardedVideoAvailabilityChangedEvent(bool canShowAd);
    void RewardedVideoAdStartedEvent();
    void RewardedVideoAdEndedEvent();
    void RewardedVideoAdRewardedEvent(const sdk::RewardPlacement& placement);
    void RewardedVideoAdShowFailedEvent(const sdk::AdError& error);
    void InterstitialAdReadyEvent();
    void InterstitialAdLoadFailedEvent(const sdk::AdError& error);
    void InterstitialAdShowSucceededEvent();
    void InterstitialAdShowFailEvent(const sdk::AdError& error);
    void InterstitialAdClickedEvent();
    void InterstitialAdOpenedEvent();
    void InterstitialAdClosedEvent();
    void InterstitialAdRewardedEvent();
    void BannerAdLoadedEvent();
    void BannerAdLoadFailedEvent(const sdk::AdError& error);
    void BannerAdClickedEvent();
    void BannerAdScreenPresentedEvent();
    void BannerAdScreenDismissedEvent();
    void BannerAdLeftApplicationEvent();

private:
    std::optional<sdk::MediationSdk::ListenerId> listener_;
};

}  // namespace game
