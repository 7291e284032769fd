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
    // The second network's view of the company banner.
    static inline int adViewId = 0;

    AdController();

    std::string mediationAppKey;

    // The banner SDK's bottom banner and medium rectangle, made once at start-up.
    static inline sdk::BannerView bannerView{};
    static inline sdk::BannerView rectangleBannerView{};
    sdk::AdRequest request{};
    sdk::AdRequest requestRectangle{};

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

    // The second network's ready callback, by name on this object: the
    // company full-screen spot is shown at once, any other spot is ignored.
    void SpotDidReady(const std::string& spotId) override;

    // Hands an action to the main thread: safe from any thread; the action
    // runs in the per-frame drain, in the order added.
    void Enqueue(std::function<void()> action);

    // The start-up sequence.
    void Start() override;
    // Runs every queued action, those added while draining included.
    void Update() override;
    // Passes the state on to the mediation SDK, marks a pause, and counts
    // each resume that did not come back from a share.
    void OnApplicationPause(bool isPaused) override;

    static void ResetStatics();

    // Log lines of the pause handler.
    static constexpr const char* kPauseLog = "<color=red>onPause</color>";
    static constexpr const char* kResumeLog = "<color=red>Tester onResume</color>";

private:
    void RequestBottomBanner();
    void RequestRectangleBanner();
    void CompanyAdInit();
    static void ShowSpot(const std::string& spotId);

    std::queue<std::function<void()>> _mainQueue;
    std::mutex _mainQueueLock;
};

}  // namespace game
