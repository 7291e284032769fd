#pragma once
// The seam for the platform SDKs the game calls: push notifications, the
// banner ad SDK, the ad mediation SDK, the second ad network, the share
// plug-in and analytics. The game reaches them only through these interfaces;
// the stand-ins in sdk/standin answer as the real ones would and trace each
// call.
//
// Every SDK delivers its events and callbacks on the main thread, from the
// frame loop or from inside one of its own calls.

#include <cstdint>
#include <functional>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace sdk {

// ---------------------------------------------------------------- push

struct NotificationOpenedResult {
    std::string payload;
};

class PushSdk {
public:
    using OpenedHandler = std::function<void(const NotificationOpenedResult&)>;
    virtual ~PushSdk() = default;
    // Starts initialisation with the application identifier and no sender number.
    virtual void StartInit(const std::string& applicationId) = 0;
    virtual void SetNotificationOpenedHandler(OpenedHandler handler) = 0;
    virtual void EndInit() = 0;
    // 0 none, 1 in-app alert, 2 notification.
    virtual void SetInFocusDisplaying(int option) = 0;
};

// ---------------------------------------------------------------- banner ads

enum class BannerSize : uint8_t { Banner, MediumRectangle };
enum class BannerPosition : uint8_t { Bottom };

// The names the SDKs and the trace give these: "banner", "medium-rectangle",
// "bottom".
const char* NameOf(BannerSize size);
const char* NameOf(BannerPosition position);

// A banner view made by BannerSdk::Create. The default handle names no view.
struct BannerView {
    int id = 0;
    explicit operator bool() const { return id != 0; }
    friend bool operator==(BannerView, BannerView) = default;
};

// An ad request; the game builds it with no options.
struct AdRequest {};

class BannerSdk {
public:
    virtual ~BannerSdk() = default;
    // A new view for the ad unit; it is visible from its creation on, and
    // shows an ad once loaded.
    virtual BannerView Create(const std::string& unitId, BannerSize size, BannerPosition position) = 0;
    virtual void Load(BannerView view, const AdRequest& request) = 0;
    virtual void Show(BannerView view) = 0;
    virtual void Hide(BannerView view) = 0;
};

// ---------------------------------------------------------------- mediation

// The reward of a rewarded video.
struct RewardPlacement {
    int amount = 0;
    std::string name;
};

struct AdError {
    int code = 0;
    std::string description;
};

// One subscriber's handlers for the mediation SDK's events; an empty slot
// ignores its event.
struct MediationEvents {
    std::function<void()> rewardedVideoAdOpened;
    std::function<void()> rewardedVideoAdClosed;
    std::function<void(bool canShowAd)> rewardedVideoAvailabilityChanged;
    std::function<void()> rewardedVideoAdStarted;
    std::function<void()> rewardedVideoAdEnded;
    std::function<void(const RewardPlacement&)> rewardedVideoAdRewarded;
    std::function<void(const AdError&)> rewardedVideoAdShowFailed;
    std::function<void()> interstitialAdReady;
    std::function<void(const AdError&)> interstitialAdLoadFailed;
    std::function<void()> interstitialAdShowSucceeded;
    std::function<void(const AdError&)> interstitialAdShowFail;
    std::function<void()> interstitialAdClicked;
    std::function<void()> interstitialAdOpened;
    std::function<void()> interstitialAdClosed;
    std::function<void()> interstitialAdRewarded;
    std::function<void()> bannerAdLoaded;
    std::function<void(const AdError&)> bannerAdLoadFailed;
    std::function<void()> bannerAdClicked;
    std::function<void()> bannerAdScreenPresented;
    std::function<void()> bannerAdScreenDismissed;
    std::function<void()> bannerAdLeftApplication;
};

class MediationSdk {
public:
    using ListenerId = uint64_t;
    virtual ~MediationSdk() = default;
    virtual void AppStarted() = 0;
    // True: the reward events come from the SDK on the device.
    virtual void SetClientSideCallbacks(bool enabled) = 0;
    virtual void Init(const std::string& appKey) = 0;
    virtual void LoadInterstitial() = 0;
    virtual void ShowInterstitial() = 0;
    virtual void ShowRewardedVideo() = 0;
    // The SDK's own banner.
    virtual void LoadBanner(BannerSize size, BannerPosition position) = 0;
    virtual void DestroyBanner() = 0;
    virtual void OnApplicationPause(bool paused) = 0;

    // Subscribes handlers to the events; subscribers are called in the order
    // they were added. A subscriber removed while an event is being delivered
    // gets no more calls, that event included.
    virtual ListenerId AddListener(MediationEvents events) = 0;
    virtual void RemoveListener(ListenerId id) = 0;
};

// ---------------------------------------------------------------- second network

// Implemented by a component that receives the second network's callbacks:
// the SDK calls the observer object by its name (see NetworkSdk::SetObserver)
// and delivers to the first component of that object that implements this.
class SpotReadyReceiver {
public:
    virtual ~SpotReadyReceiver() = default;
    // A started spot has an ad ready.
    virtual void SpotDidReady(const std::string& spotId) = 0;
};

class NetworkSdk {
public:
    virtual ~NetworkSdk() = default;
    virtual void RegisterSpot(const std::string& publisherId, const std::string& mediaId, const std::string& spotId) = 0;
    // Starts fetching an ad for the spot; readiness is reported to the observer.
    virtual void StartSpot(const std::string& spotId) = 0;
    // Shows the spot inline as a banner, centred at the bottom with size
    // adjustment, and returns the id of its view.
    virtual int ShowInline(const std::string& spotId) = 0;
    virtual void SetVisible(int viewId, bool visible) = 0;
    // Names the object that receives the callbacks; it is looked up among the
    // active objects each time a callback is delivered.
    virtual void SetObserver(const std::string& objectName) = 0;
    virtual void ShowFullScreen(const std::string& spotId) = 0;
};

// ---------------------------------------------------------------- share, analytics

class SharePlugin {
public:
    virtual ~SharePlugin() = default;
    // Hands text, link and image path to the system share; nothing comes back.
    virtual void Share(const std::string& text, const std::string& url, const std::string& imagePath) = 0;
};

class AnalyticsService {
public:
    virtual ~AnalyticsService() = default;
    // A custom event with named values: `params` is a JSON object (null
    // counts as an empty one).
    virtual void Event(const std::string& name, const nlohmann::json& params) = 0;
    // A custom event without values.
    void Event(const std::string& name);
};

// ---------------------------------------------------------------- installation

// The SDKs of this process.
struct Services {
    PushSdk* push = nullptr;
    BannerSdk* banner = nullptr;
    MediationSdk* mediation = nullptr;
    NetworkSdk* network = nullptr;
    SharePlugin* share = nullptr;
    AnalyticsService* analytics = nullptr;
};

// Installed by the application before the game starts; the accessors throw
// std::logic_error for a member left null, a programming error caught at
// first use.
void Install(const Services& services);
const Services& Current();
PushSdk& Push();
BannerSdk& Banner();
MediationSdk& Mediation();
NetworkSdk& Network();
SharePlugin& Share();
AnalyticsService& Analytics();

}  // namespace sdk
