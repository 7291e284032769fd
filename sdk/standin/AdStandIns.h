#pragma once
// Stand-ins for the advertisement SDKs: the banner SDK, the mediation SDK and
// the second network. Each call the game makes is traced as a journal `ad`
// event ({sdk, call, args}); the answers come as the real SDKs would give
// them, in frames of the engine and seconds of scaled game time:
//
//   mediation, rewarded video (policy `reward`, the default): opened and
//     started in the frame after the show call; 5 s later, in one frame,
//     ended, rewarded (amount 1, name "reward") and closed.
//   policy `skip`: opened and started in the frame after the call, closed
//     2 s later; no ended, no rewarded.
//   policy `fail`: show failed (code 509, "no fill") in the frame after the
//     call, nothing else.
//   mediation, interstitial (policy `show`, the default): opened in the frame
//     after the show call, closed 3 s later. Policy `fail`: show fail (509,
//     "no fill") in the frame after the call.
//   mediation, loads: loadInterstitial gives interstitial ready, loadBanner
//     banner loaded, in the frame after the call; loads never fail. A banner
//     load that destroyBanner overtakes gives nothing.
//   network: a started spot reports ready once, 2 s after startSpot, to the
//     active object named by setObserver at that moment (nothing when there
//     is none); a spot shown inline reports nothing. Starting a spot again
//     restarts its 2 s. Spots must be registered to start or show. A
//     full-screen spot shows for 3 s and closes, as the player of a real one
//     would close it (or earlier, by the close button).
//   banner SDK: views load at once; a view is visible from its creation
//     until hidden.
//
// The seconds of an ad count from the frame in which it opened. A show's
// outcome is the policy at the time of the call. "The frame after the call"
// is the frame after engine.frame() at the call: for a call inside frame F
// that is F + 1.
//
// AdStandIns owns them, steps them once per frame as a frame listener, and
// offers what the runner and the window build need: policies, raising a
// mediation event by name, what is on screen and the player's close button.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Engine.h"
#include "sdk/Sdk.h"
#include "sdk/standin/StandIns.h"

namespace sdk {

enum class FullScreenKind : uint8_t { RewardedVideo, Interstitial, NetworkSpot };

// The views of what is on screen name their strings inside the stand-ins:
// they are valid until the next change of the ads, and the screen is read
// every frame without allocating.
struct OnScreenBanner {
    // "banner", "mediation" or "network".
    std::string_view sdk;
    // The banner SDK's unit id or the network's spot id; empty for the
    // mediation SDK's own banner.
    std::string_view unit;
    BannerSize size = BannerSize::Banner;
    // Where the view sits: screen pixels, origin bottom-left (see
    // PlaceBanners).
    engine::Rect area;
    friend bool operator==(const OnScreenBanner&, const OnScreenBanner&) = default;
};

struct OnScreenFullScreen {
    FullScreenKind kind = FullScreenKind::Interstitial;
    // The network's spot id; empty for the mediation SDK's ads.
    std::string_view spotId;
    // Seconds of game time until it closes by itself; empty for an ad that
    // stays until the player closes it.
    std::optional<double> secondsLeft;
};

// What the advertisement SDKs have on screen.
struct AdScreen {
    // Visible banners: the banner SDK's views in creation order, then the
    // mediation banner, then the network's inline views.
    std::vector<OnScreenBanner> banners;
    // Bottom to top: the last one is the one in front.
    std::vector<OnScreenFullScreen> fullScreen;
    // The screen, in pixels, that the banners' areas are on.
    int screenWidth = 0;
    int screenHeight = 0;
    bool fullScreenShowing() const { return !fullScreen.empty(); }
};

// Banner sizes are in the density-independent units of a phone screen this
// many units wide.
constexpr float kScreenUnits = 360.0f;

// Places the visible banners of `screen` on its screen, whose safe area is
// `safeArea` (pixels, origin bottom-left). Every SDK puts its banners at the bottom of the safe area,
// centred; views that would cover one another stack upwards instead: the
// mediation banner, there from start-up to the end, lowest, then the other
// standard banners in the order of `banners`, then the medium rectangles.
void PlaceBanners(AdScreen& screen, engine::Rect safeArea);

class StandInBanner final : public BannerSdk {
public:
    explicit StandInBanner(engine::Engine& engine) : engine_(engine) {}
    BannerView Create(const std::string& unitId, BannerSize size, BannerPosition position) override;
    // A handle this SDK did not make names no view: the call does nothing and
    // is not traced.
    void Load(BannerView view, const AdRequest& request) override;
    void Show(BannerView view) override;
    void Hide(BannerView view) override;

    // Loaded and visible views, in creation order.
    void AddToScreen(AdScreen& screen) const;

private:
    struct View {
        std::string unitId;
        BannerSize size = BannerSize::Banner;
        BannerPosition position = BannerPosition::Bottom;
        bool loaded = false;
        bool visible = true;
    };
    View* Find(BannerView view);
    void TraceView(const char* call, const View& view);

    engine::Engine& engine_;
    std::vector<View> views_;
};

class StandInMediation final : public MediationSdk {
public:
    enum class VideoOutcome : uint8_t { Reward, Skip, Fail };
    enum class InterstitialOutcome : uint8_t { Show, Fail };

    static constexpr double kVideoSeconds = 5.0;
    static constexpr double kSkippedVideoSeconds = 2.0;
    static constexpr double kInterstitialSeconds = 3.0;
    static constexpr int kRewardAmount = 1;
    static constexpr const char* kRewardName = "reward";
    static constexpr int kShowErrorCode = 509;
    static constexpr const char* kShowErrorDescription = "no fill";

    // A full-screen ad that has opened and not yet closed.
    struct Playing {
        // Stacking order among every full-screen ad of the stand-ins.
        uint64_t order = 0;
        FullScreenKind kind = FullScreenKind::Interstitial;
        // Game time at which it closes by itself.
        double closesAt = 0.0;
        // Closes with ended and rewarded first.
        bool rewards = false;
    };

    // `order` is the counter shared by the stand-ins that stack full-screen ads.
    StandInMediation(engine::Engine& engine, uint64_t& order) : engine_(engine), order_(order) {}

    void AppStarted() override;
    void SetClientSideCallbacks(bool enabled) override;
    void Init(const std::string& appKey) override;
    void LoadInterstitial() override;
    void ShowInterstitial() override;
    void ShowRewardedVideo() override;
    void LoadBanner(BannerSize size, BannerPosition position) override;
    void DestroyBanner() override;
    void OnApplicationPause(bool paused) override;
    ListenerId AddListener(MediationEvents events) override;
    void RemoveListener(ListenerId id) override;

    void SetVideoOutcome(VideoOutcome outcome) { videoOutcome_ = outcome; }
    void SetInterstitialOutcome(InterstitialOutcome outcome) { interstitialOutcome_ = outcome; }

    // Raises one event at once by its name (the handler's name without the
    // "Event" suffix, e.g. "RewardedVideoAdRewarded"), with its arguments as
    // text: `AMOUNT NAME` for a reward, `CODE DESCRIPTION` for an error,
    // `true`/`false` for a flag, none otherwise. Returns an empty string when
    // raised, else why not. The stand-in's own ads go on unchanged.
    std::string Raise(const std::string& name, const std::vector<std::string>& args);

    // Once per frame: delivers what is due.
    void Step();

    const std::vector<Playing>& playing() const { return playing_; }
    // The player closes the ad of that order: closed at once; a video closed
    // so gives no ended and no reward.
    void CloseByPlayer(uint64_t order);
    // The mediation banner, once loaded, until destroyed.
    void AddToScreen(AdScreen& screen) const;

private:
    enum class Work : uint8_t { InterstitialReady, BannerLoaded, VideoOpens, VideoFails, InterstitialOpens, InterstitialFails };
    struct Due {
        uint64_t frame = 0;
        Work work = Work::InterstitialReady;
        // VideoOpens: whether the video plays to its reward.
        bool rewards = false;
        // BannerLoaded: the load it answers.
        uint64_t bannerLoad = 0;
    };
    struct Listener {
        ListenerId id = 0;
        MediationEvents events;
    };
    void Schedule(Work work, bool rewards = false);
    void Begin(const Due& due);
    void Finish(const Playing& ad, bool byPlayer);
    template <class Slot, class... Args>
    void Deliver(Slot slot, const Args&... args);

    engine::Engine& engine_;
    uint64_t& order_;
    VideoOutcome videoOutcome_ = VideoOutcome::Reward;
    InterstitialOutcome interstitialOutcome_ = InterstitialOutcome::Show;
    std::vector<Due> due_;
    std::vector<Playing> playing_;
    std::vector<Listener> listeners_;
    ListenerId nextListener_ = 1;
    // Counts banner loads and destructions, so that a load that a destruction
    // overtook is dropped.
    uint64_t bannerLoads_ = 0;
    bool bannerLoaded_ = false;
    BannerSize bannerSize_ = BannerSize::Banner;
    BannerSize pendingBannerSize_ = BannerSize::Banner;
};

class StandInNetwork final : public NetworkSdk {
public:
    static constexpr double kSpotReadySeconds = 2.0;

    // A full-screen spot on screen; it stays until the player closes it.
    struct ShownSpot {
        uint64_t order = 0;
        std::string spotId;
        double closesAt = 0.0;
    };

    StandInNetwork(engine::Engine& engine, uint64_t& order) : engine_(engine), order_(order) {}

    void RegisterSpot(const std::string& publisherId, const std::string& mediaId, const std::string& spotId) override;
    void StartSpot(const std::string& spotId) override;
    // 0 (no view) for a spot that was not registered.
    int ShowInline(const std::string& spotId) override;
    void SetVisible(int viewId, bool visible) override;
    void SetObserver(const std::string& objectName) override;
    // Shows nothing for an unregistered spot or one already on screen.
    void ShowFullScreen(const std::string& spotId) override;

    // Once per frame: reports the spots that became ready.
    void Step();

    const std::vector<ShownSpot>& fullScreen() const { return fullScreen_; }
    void CloseByPlayer(uint64_t order);
    // Visible inline views, in the order they were made.
    void AddToScreen(AdScreen& screen) const;

private:
    struct Spot {
        std::string publisherId;
        std::string mediaId;
    };
    struct InlineView {
        int id = 0;
        std::string spotId;
        bool visible = true;
    };
    struct Starting {
        std::string spotId;
        double readyAt = 0.0;
    };
    bool Registered(const std::string& spotId) const { return spots_.count(spotId) != 0; }
    bool ShownInline(const std::string& spotId) const;
    void Ready(const std::string& spotId);

    engine::Engine& engine_;
    uint64_t& order_;
    std::map<std::string, Spot> spots_;
    std::vector<InlineView> inline_;
    std::vector<Starting> starting_;
    std::vector<ShownSpot> fullScreen_;
    std::string observer_;
    int nextViewId_ = 1;
};

class AdStandIns final : public engine::FrameListener {
public:
    // Registers with `engine` as a frame listener; must be destroyed before it.
    explicit AdStandIns(engine::Engine& engine);
    ~AdStandIns() override;
    AdStandIns(const AdStandIns&) = delete;
    AdStandIns& operator=(const AdStandIns&) = delete;

    StandInBanner& banner() { return banner_; }
    StandInMediation& mediation() { return mediation_; }
    StandInNetwork& network() { return network_; }
    StandInShare& share() { return share_; }
    StandInAnalytics& analytics() { return analytics_; }
    // Sets every member of `services` that these serve (all but push).
    void AddTo(Services& services);

    // The runner's `ad-policy KIND OUTCOME`; false (and nothing changed) for
    // an unknown kind or outcome.
    bool SetPolicy(const std::string& kind, const std::string& outcome);
    // `reward`, `skip` or `fail`.
    bool SetVideoPolicy(const std::string& outcome);
    // `show` or `fail`.
    bool SetInterstitialPolicy(const std::string& outcome);
    // The runner's `ad-event NAME ARGS...`: see StandInMediation::Raise.
    std::string RaiseEvent(const std::string& name, const std::vector<std::string>& args);

    // For the window build: what the ads cover now (rebuilt in place on each
    // call; valid until the next call).
    const AdScreen& Screen() const;
    // The player's close button on the full-screen ad in front: an
    // interstitial or a video closes at once (a video before its end counts
    // as skipped: closed, no ended, no reward); a network spot goes away.
    // False when no full-screen ad is showing.
    bool CloseFullScreen();

    void OnFrame(engine::Engine& engine) override;

private:
    engine::Engine& engine_;
    uint64_t order_ = 1;
    mutable AdScreen screen_;
    struct Entry {
        uint64_t order = 0;
        OnScreenFullScreen ad;
    };
    mutable std::vector<Entry> entries_;
    StandInBanner banner_;
    StandInMediation mediation_;
    StandInNetwork network_;
    StandInShare share_;
    StandInAnalytics analytics_;
};

}  // namespace sdk
