#pragma once
// The front of the three advertisement SDKs, on the long-lived object
// "AdController": banners shown and hidden by the screens, interstitials,
// rewarded videos, the second network's spots, and the pause count.
// The static operations are what the screens call.

#include <functional>
#include <mutex>
#include <queue>
#include <string>

#include "engine/core/Object.h"
#include "sdk/Sdk.h"

namespace game {

class AdController final : public engine::Component, public sdk::SpotReadyReceiver {
    ENGINE_COMPONENT(AdController)
public:
    // Set by the ad event handler on a granted reward; consumed by the hint screen.
    static inline bool watchMovie = false;

    static void ShowBottomBanner();
    static void HideBottomBanner();
    static void ShowAdXBottomBanner();
    static void HideAdXBottomBanner();
    static void ShowRectangleBanner();
    static void HideRectangleBanner();
    static void ShowCompanyBanner();
    static void HideCompanyBanner();
    static void ShowCompanyAd();
    static void ShowMovieAd();
    static void ShowInterstitial();

    // The second network's ready callback, by name on this object.
    void SpotDidReady(const std::string& spotId) override;

    static void ResetStatics();
};

}  // namespace game
