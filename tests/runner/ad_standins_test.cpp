// The stand-in advertisement SDKs, share plug-in and analytics: the traced
// calls, the frame-exact answers under each policy, the network's ready
// callback by object name, the runner's ad-event and the player's close
// button.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"
#include "engine/platform/Headless.h"
#include "sdk/Sdk.h"
#include "sdk/standin/AdStandIns.h"
#include "tests/support/TestWorld.h"

namespace {

using nlohmann::json;

// Runs a one-shot action in its object's per-frame step, as game code does.
class Caller final : public engine::Component {
    ENGINE_COMPONENT(Caller)
public:
    // Empty while there is nothing to run. A second assignment before the next step replaces the
    // first, so one step runs at most one action.
    std::function<void()> action;
    void Update() override {
        if (!action) return;
        // Taken out of the member before it runs, so an action that sets `action` again leaves its
        // successor in place for the next step instead of having it wiped afterwards.
        std::function<void()> run = std::move(action);
        // A moved-from std::function is valid but its content is unspecified. Without this line
        // the emptiness test above could pass again in the next frame and repeat the action.
        action = nullptr;
        run();
    }
};

// Receives the network's ready callback, noting the spot and the frame.
class Receiver final : public engine::Component, public sdk::SpotReadyReceiver {
    ENGINE_COMPONENT(Receiver)
public:
    // One entry per callback, in order of arrival, written as "spot@frame". At() builds the same
    // form for the expected values.
    std::vector<std::string> calls;
    void SpotDidReady(const std::string& spotId) override {
        // The frame is read while the callback is being delivered, so the entry shows the frame of
        // delivery and not that of the StartSpot call.
        calls.push_back(spotId + "@" + std::to_string(engine().frame()));
    }
};

// An engine on the headless backend with the stand-ins, a journal in memory
// and one subscriber that notes every mediation event as "Name[ args]@frame".
class AdWorld {
public:
    AdWorld() {
        engine::EngineConfig config;
        config.assets = assets_.path();
        engine_ = std::make_unique<engine::Engine>(config, platform_);
        engine_->SetTraceSink(&journal_);
        ads_ = std::make_unique<sdk::AdStandIns>(*engine_);
        caller_ = &engine_->CreateObject("Caller").AddComponent<Caller>();
        // The world's own recorder subscribes before anything a test adds, so it comes ahead of
        // the test's listeners. The listener-removal test relies on it still hearing the whole
        // video.
        ads_->mediation().AddListener(Recorder("", events_));
    }
    ~AdWorld() {
        ads_.reset();
        engine_.reset();
    }
    // A copy could not work: the recorder keeps `this` and a reference to `events_`, and `caller_`
    // points into this world's engine.
    AdWorld(const AdWorld&) = delete;
    AdWorld& operator=(const AdWorld&) = delete;

    engine::Engine& engine() { return *engine_; }
    sdk::AdStandIns& ads() { return *ads_; }
    // Handed out mutable so that a test can clear what came before and compare only the events of
    // its next step.
    std::vector<std::string>& events() { return events_; }
    testing_support::MemoryJournal& journal() { return journal_; }

    // Runs `action` inside the next frame; returns that frame's number.
    uint64_t InFrame(std::function<void()> action) {
        // Read before the frame runs, because running it advances the counter. A new world counts
        // from 0: after Frames(7) the action runs in frame 7 and 7 is returned.
        const uint64_t frame = engine_->frame();
        // The Caller's Update picks this up during the RunFrame below, so the action has finished
        // when InFrame returns. That is why the tests may capture their locals by reference.
        caller_->action = std::move(action);
        engine_->RunFrame();
        return frame;
    }
    // Runs n frames with no action of the test's own. After InFrame returned f, Frames(n) runs the
    // frames f + 1 to f + n.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine_->RunFrame();
    }
    // The `ad` events' members, in order.
    std::vector<json> AdCalls() const {
        std::vector<json> out;
        // Only the members are kept, so a comparison covers the call and its arguments but nothing
        // else the journal stores with an event.
        for (const auto& e : journal_.Of("ad")) out.push_back(e.members);
        return out;
    }

    // A subscriber to every event that appends `prefix` + "Name[ args]@frame" to `out`.
    sdk::MediationEvents Recorder(const std::string& prefix, std::vector<std::string>& out) {
        // `prefix` is copied but `out` is held by reference, so the vector must live as long as
        // the subscription can deliver. The frame is read at delivery, which is what makes the
        // expected frame numbers exact.
        auto note = [this, prefix, &out](const std::string& what) {
            out.push_back(prefix + what + "@" + std::to_string(engine_->frame()));
        };
        // The inner lambda copies `note`, since the local one is gone once Recorder returns.
        // `name` is kept as a bare pointer, which holds because the callers below pass string
        // literals.
        auto none = [note](const char* name) { return [note, name] { note(name); }; };
        // Notes "Name code description". The space before the description is written even when the
        // description is empty, so such an event reads "InterstitialAdLoadFailed 0 " with a
        // trailing space, as the ad-event cases expect.
        auto error = [note](const char* name) {
            return [note, name](const sdk::AdError& e) {
                note(std::string(name) + " " + std::to_string(e.code) + " " + e.description);
            };
        };
        // Each handler is given its own name here. An event left unset would be missing from the
        // lists, and a test that expects silence could then pass without having heard it.
        sdk::MediationEvents m;
        m.rewardedVideoAdOpened = none("RewardedVideoAdOpened");
        m.rewardedVideoAdClosed = none("RewardedVideoAdClosed");
        m.rewardedVideoAvailabilityChanged = [note](bool can) {
            note(std::string("RewardedVideoAvailabilityChanged ") + (can ? "true" : "false"));
        };
        m.rewardedVideoAdStarted = none("RewardedVideoAdStarted");
        m.rewardedVideoAdEnded = none("RewardedVideoAdEnded");
        m.rewardedVideoAdRewarded = [note](const sdk::RewardPlacement& r) {
            note("RewardedVideoAdRewarded " + std::to_string(r.amount) + " " + r.name);
        };
        m.rewardedVideoAdShowFailed = error("RewardedVideoAdShowFailed");
        m.interstitialAdReady = none("InterstitialAdReady");
        m.interstitialAdLoadFailed = error("InterstitialAdLoadFailed");
        m.interstitialAdShowSucceeded = none("InterstitialAdShowSucceeded");
        m.interstitialAdShowFail = error("InterstitialAdShowFail");
        m.interstitialAdClicked = none("InterstitialAdClicked");
        m.interstitialAdOpened = none("InterstitialAdOpened");
        m.interstitialAdClosed = none("InterstitialAdClosed");
        m.interstitialAdRewarded = none("InterstitialAdRewarded");
        m.bannerAdLoaded = none("BannerAdLoaded");
        m.bannerAdLoadFailed = error("BannerAdLoadFailed");
        m.bannerAdClicked = none("BannerAdClicked");
        m.bannerAdScreenPresented = none("BannerAdScreenPresented");
        m.bannerAdScreenDismissed = none("BannerAdScreenDismissed");
        m.bannerAdLeftApplication = none("BannerAdLeftApplication");
        return m;
    }

private:
    testing_support::TempDir assets_;
    // The platform and the journal are declared before the engine that is given them, so they are
    // constructed earlier and destroyed later than it.
    engine::HeadlessPlatform platform_;
    testing_support::MemoryJournal journal_;
    std::unique_ptr<engine::Engine> engine_;
    std::unique_ptr<sdk::AdStandIns> ads_;
    // Not owned: it points to a component of an object in the engine and is valid only while
    // `engine_` lives.
    Caller* caller_ = nullptr;
    std::vector<std::string> events_;
};

// Shows the full-screen spot as soon as it is ready, through the installed SDK.
class ShowsOnReady final : public engine::Component, public sdk::SpotReadyReceiver {
    ENGINE_COMPONENT(ShowsOnReady)
public:
    // Goes through the global sdk::Network(), so the services must be installed before the
    // callback can arrive. The show call happens inside the delivery of the callback itself.
    void SpotDidReady(const std::string& spotId) override { sdk::Network().ShowFullScreen(spotId); }
};

// Writes the "what@frame" form that the Recorder and the Receiver note, so that expected and noted
// entries compare as plain strings.
std::string At(const std::string& what, uint64_t frame) { return what + "@" + std::to_string(frame); }

// ------------------------------------------------------------ full-screen ads

TEST(AdStandIns, FullScreenAdsAnswerInTheirFramesUnderEachPolicy) {
    // One expected event, placed relative to the show call so that the cases do not depend on how
    // many frames ran before it.
    struct Step {
        std::string event;
        // Frames after the frame of the show call.
        uint64_t after = 0;
    };
    struct Case {
        const char* kind;
        const char* policy;
        float timeScale;
        std::vector<Step> expected;
    };
    // At 60 frames a second an ad opens one frame after the call and ends when its seconds of game
    // time are over: a 5 s video at 1 + 5 * 60 = 301, a skipped one after 2 s at 121, a 3 s
    // interstitial at 181. Time scale 2 halves the wait (1 + 150 = 151), and 0.5 doubles the
    // interstitial's (1 + 360 = 361). A failure has no such wait and comes in the next frame.
    const std::vector<Case> cases = {
        {"video", "reward", 1.0f,
         {{"RewardedVideoAdOpened", 1},
          {"RewardedVideoAdStarted", 1},
          {"RewardedVideoAdEnded", 301},
          {"RewardedVideoAdRewarded 1 reward", 301},
          {"RewardedVideoAdClosed", 301}}},
        {"video", "skip", 1.0f, {{"RewardedVideoAdOpened", 1}, {"RewardedVideoAdStarted", 1}, {"RewardedVideoAdClosed", 121}}},
        {"video", "fail", 1.0f, {{"RewardedVideoAdShowFailed 509 no fill", 1}}},
        {"interstitial", "show", 1.0f, {{"InterstitialAdOpened", 1}, {"InterstitialAdClosed", 181}}},
        {"interstitial", "fail", 1.0f, {{"InterstitialAdShowFail 509 no fill", 1}}},
        // The seconds are scaled game time, not frames.
        {"video", "reward", 2.0f,
         {{"RewardedVideoAdOpened", 1},
          {"RewardedVideoAdStarted", 1},
          {"RewardedVideoAdEnded", 151},
          {"RewardedVideoAdRewarded 1 reward", 151},
          {"RewardedVideoAdClosed", 151}}},
        {"interstitial", "show", 0.5f, {{"InterstitialAdOpened", 1}, {"InterstitialAdClosed", 361}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + c.policy + " at time scale " + std::to_string(c.timeScale));
        // A new world for each case, so that the policy, the time scale and the events of one do
        // not reach the next.
        AdWorld w;
        w.engine().SetTimeScale(c.timeScale);
        ASSERT_TRUE(w.ads().SetPolicy(c.kind, c.policy));
        // Moves the show call away from frame 0, so that an answer given in absolute frames would
        // not match. Here f is 7 and a rewarded video at normal speed ends in frame 308.
        w.Frames(7);
        const bool video = std::string(c.kind) == "video";
        const uint64_t f = w.InFrame([&] {
            if (video) {
                w.ads().mediation().ShowRewardedVideo();
            } else {
                w.ads().mediation().ShowInterstitial();
            }
        });
        // Well past the longest case, which closes after 361 frames, so that a late or repeated
        // event would also be in the list.
        w.Frames(800);
        std::vector<std::string> expected;
        for (const Step& s : c.expected) expected.push_back(At(s.event, f + s.after));
        // The whole list is compared, which checks the order within a frame too: ended, then
        // rewarded, then closed.
        EXPECT_EQ(w.events(), expected);
        EXPECT_FALSE(w.ads().Screen().fullScreenShowing());
    }
}

// The policy is fixed when the show is called, not when the ad opens a frame later. A policy that
// is refused returns false and leaves the one in force.
TEST(AdStandIns, AShowKeepsThePolicyOfItsCallAndBadPoliciesChangeNothing) {
    AdWorld w;
    // Each kind has its own words: "show" belongs to interstitials and "skip" to videos, and
    // "banner" is no kind that takes a policy. The words are also case-sensitive, as "Reward"
    // below shows.
    EXPECT_FALSE(w.ads().SetPolicy("video", "show"));
    EXPECT_FALSE(w.ads().SetPolicy("interstitial", "skip"));
    EXPECT_FALSE(w.ads().SetPolicy("banner", "fail"));
    EXPECT_FALSE(w.ads().SetVideoPolicy("Reward"));
    EXPECT_FALSE(w.ads().SetInterstitialPolicy(""));
    // Neither kind has had a policy accepted yet, so these two shows run under the defaults: a
    // rewarded video and an interstitial that is shown.
    const uint64_t f = w.InFrame([&] {
        w.ads().mediation().ShowRewardedVideo();
        w.ads().mediation().ShowInterstitial();
        // From now on both fail; the two shows above are not affected.
        EXPECT_TRUE(w.ads().SetPolicy("video", "fail"));
        EXPECT_TRUE(w.ads().SetPolicy("interstitial", "fail"));
    });
    // Called in frame f + 1, after the change, so it fails in f + 2 while the first video is still
    // playing.
    w.InFrame([&] { w.ads().mediation().ShowRewardedVideo(); });
    w.Frames(400);
    // Ordered by frame, and within f + 1 by the order of the calls: the video's two events come
    // before the interstitial's. The failed second video does not disturb the end of the first.
    const std::vector<std::string> expected = {
        At("RewardedVideoAdOpened", f + 1),
        At("RewardedVideoAdStarted", f + 1),
        At("InterstitialAdOpened", f + 1),
        At("RewardedVideoAdShowFailed 509 no fill", f + 2),
        At("InterstitialAdClosed", f + 181),
        At("RewardedVideoAdEnded", f + 301),
        At("RewardedVideoAdRewarded 1 reward", f + 301),
        At("RewardedVideoAdClosed", f + 301),
    };
    EXPECT_EQ(w.events(), expected);
}

TEST(AdStandIns, LoadsAnswerInTheNextFrameAndADestroyedBannerNeverLoads) {
    AdWorld w;
    sdk::MediationSdk& m = w.ads().mediation();
    const uint64_t f = w.InFrame([&] {
        m.LoadInterstitial();
        m.LoadBanner(sdk::BannerSize::Banner, sdk::BannerPosition::Bottom);
    });
    EXPECT_TRUE(w.ads().Screen().banners.empty()) << "not loaded before the next frame";
    w.Frames(1);
    EXPECT_EQ(w.events(), (std::vector<std::string>{At("InterstitialAdReady", f + 1), At("BannerAdLoaded", f + 1)}));
    // At the bottom of the 1080 x 1920 screen: 320 x 50 of its 360 x 640 units.
    const std::vector<sdk::OnScreenBanner> mediationBanner = {
        {"mediation", "", sdk::BannerSize::Banner, {60, 0, 960, 150}}};
    // The screen is 1080 / 360 = 3 pixels to a unit, so the banner is 960 x 150 and its left edge
    // is at (1080 - 960) / 2 = 60. The y of 0 is the bottom edge, as positions count upwards.
    EXPECT_EQ(w.ads().Screen().banners, mediationBanner);

    // The banner-click path: destroyed and loaded again in one frame.
    w.events().clear();
    // The destruction must cancel only what came before it: the old banner goes, and the load that
    // follows in the same frame still answers.
    const uint64_t g = w.InFrame([&] {
        m.DestroyBanner();
        m.LoadBanner(sdk::BannerSize::Banner, sdk::BannerPosition::Bottom);
    });
    // The old banner left the screen at once, while the new one waits for the next frame, so for
    // this moment there is none.
    EXPECT_TRUE(w.ads().Screen().banners.empty());
    w.Frames(3);
    // Three frames were run, yet there is one loaded event, in the first of them.
    EXPECT_EQ(w.events(), (std::vector<std::string>{At("BannerAdLoaded", g + 1)}));
    EXPECT_EQ(w.ads().Screen().banners, mediationBanner);

    // A load overtaken by a destruction gives nothing.
    w.events().clear();
    // The same two calls the other way round. The load is still waiting for its answer when the
    // destruction comes, so neither the event nor the banner appears.
    w.InFrame([&] {
        m.LoadBanner(sdk::BannerSize::Banner, sdk::BannerPosition::Bottom);
        m.DestroyBanner();
    });
    w.Frames(3);
    EXPECT_TRUE(w.events().empty());
    EXPECT_TRUE(w.ads().Screen().banners.empty());
}

TEST(AdStandIns, AListenerRemovedDuringADeliveryGetsNoMoreCalls) {
    AdWorld w;
    sdk::MediationSdk& m = w.ads().mediation();
    std::vector<std::string> remover;
    std::vector<std::string> removed;
    // Declared ahead of the callback because it needs ids that exist only after AddListener. It
    // captures them by reference and reads them at delivery, when both have been set.
    sdk::MediationSdk::ListenerId removerId = 0;
    sdk::MediationSdk::ListenerId removedId = 0;
    sdk::MediationEvents first;
    // Takes itself and the next subscriber off while the opened event is
    // being delivered.
    first.rewardedVideoAdOpened = [&] {
        // Noted before the removal, so the list shows that the callback ran exactly once.
        remover.push_back("opened");
        m.RemoveListener(removerId);
        m.RemoveListener(removedId);
    };
    first.rewardedVideoAdStarted = [&] { remover.push_back("started"); };
    // The order of these two calls matters: the remover has to be served before the listener it
    // removes, or that one would already have received the opened event.
    removerId = m.AddListener(first);
    removedId = m.AddListener(w.Recorder("", removed));
    w.InFrame([&] { m.ShowRewardedVideo(); });
    w.Frames(400);
    // The started event follows in the same frame as the opened one, so a removal that took effect
    // only in the next frame would leave "started" here.
    EXPECT_EQ(remover, std::vector<std::string>{"opened"});
    EXPECT_TRUE(removed.empty()) << "not even the event during which it was removed";
    // Opened, started, ended, rewarded and closed: removing later listeners in mid-delivery must
    // not cut short the delivery to the others or the video itself.
    EXPECT_EQ(w.events().size(), 5u) << "the subscriber added before them gets the whole video";
}

// ------------------------------------------------------------ traced calls

TEST(AdStandIns, EveryCallIsTracedWithTheContractsArguments) {
    AdWorld w;
    sdk::BannerSdk& banner = w.ads().banner();
    sdk::MediationSdk& m = w.ads().mediation();
    sdk::NetworkSdk& n = w.ads().network();
    const std::string bottomId = "unit-1234567890123456/1234567890";
    const std::string rectId = "unit-1234567890123456/0987654321";
    // Starts at -1, which is neither a valid handle nor the 0 of a refusal, so the checks below
    // cannot pass on a value that was never assigned.
    int inlineView = -1;
    int unregisteredView = -1;
    w.InFrame([&] {
        n.RegisterSpot("01234", "012345", "0123456");
        n.StartSpot("0123456");
        inlineView = n.ShowInline("0123456");
        n.SetVisible(inlineView, false);
        n.SetObserver("AdController");
        // The spot was never registered: the call returns 0 but is traced all the same, with that
        // 0 as its result.
        unregisteredView = n.ShowInline("7654321");
        n.ShowFullScreen("7654321");
        const sdk::BannerView bottom =
            banner.Create(bottomId, sdk::BannerSize::Banner, sdk::BannerPosition::Bottom);
        banner.Load(bottom, sdk::AdRequest{});
        banner.Hide(bottom);
        const sdk::BannerView rect =
            banner.Create(rectId, sdk::BannerSize::MediumRectangle, sdk::BannerPosition::Bottom);
        banner.Load(rect, sdk::AdRequest{});
        banner.Show(rect);
        // A handle the SDK did not make names nothing and is not traced.
        banner.Show(sdk::BannerView{});
        banner.Hide(sdk::BannerView{42});
        m.AppStarted();
        m.SetClientSideCallbacks(true);
        m.Init("0a1b2c3d");
        m.LoadInterstitial();
        m.ShowInterstitial();
        m.ShowRewardedVideo();
        m.LoadBanner(sdk::BannerSize::Banner, sdk::BannerPosition::Bottom);
        m.DestroyBanner();
        m.OnApplicationPause(true);
        m.OnApplicationPause(false);
    });
    EXPECT_GT(inlineView, 0);
    EXPECT_EQ(unregisteredView, 0);
    // In nlohmann::json a braced list becomes an object only when its elements are all two-item
    // lists that begin with a string. So the rows are objects, while {"banner", "bottom"} stays an
    // array. Calls without arguments have no "args" member, and of these calls only showInline has
    // a "result".
    const std::vector<json> expected = {
        {{"sdk", "network"}, {"call", "registerSpot"}, {"args", {"01234", "012345", "0123456"}}},
        {{"sdk", "network"}, {"call", "startSpot"}, {"args", {"0123456"}}},
        {{"sdk", "network"}, {"call", "showInline"}, {"args", {"0123456"}}, {"result", inlineView}},
        {{"sdk", "network"}, {"call", "setVisible"}, {"args", {inlineView, false}}},
        {{"sdk", "network"}, {"call", "setObserver"}, {"args", {"AdController"}}},
        {{"sdk", "network"}, {"call", "showInline"}, {"args", {"7654321"}}, {"result", 0}},
        {{"sdk", "network"}, {"call", "showFullScreen"}, {"args", {"7654321"}}},
        {{"sdk", "banner"}, {"call", "create"}, {"args", {bottomId, "banner", "bottom"}}},
        {{"sdk", "banner"}, {"call", "load"}, {"args", {bottomId, "banner"}}},
        {{"sdk", "banner"}, {"call", "hide"}, {"args", {bottomId, "banner"}}},
        {{"sdk", "banner"}, {"call", "create"}, {"args", {rectId, "medium-rectangle", "bottom"}}},
        {{"sdk", "banner"}, {"call", "load"}, {"args", {rectId, "medium-rectangle"}}},
        {{"sdk", "banner"}, {"call", "show"}, {"args", {rectId, "medium-rectangle"}}},
        {{"sdk", "mediation"}, {"call", "appStarted"}},
        {{"sdk", "mediation"}, {"call", "setClientSideCallbacks"}, {"args", {true}}},
        {{"sdk", "mediation"}, {"call", "init"}, {"args", {"0a1b2c3d"}}},
        {{"sdk", "mediation"}, {"call", "loadInterstitial"}},
        {{"sdk", "mediation"}, {"call", "showInterstitial"}},
        {{"sdk", "mediation"}, {"call", "showRewardedVideo"}},
        {{"sdk", "mediation"}, {"call", "loadBanner"}, {"args", {"banner", "bottom"}}},
        {{"sdk", "mediation"}, {"call", "destroyBanner"}},
        {{"sdk", "mediation"}, {"call", "onApplicationPause"}, {"args", {true}}},
        {{"sdk", "mediation"}, {"call", "onApplicationPause"}, {"args", {false}}},
    };
    const std::vector<json> calls = w.AdCalls();
    // Asserted before the loop, which indexes `expected` by the position in `calls`. The count
    // also shows that the two calls with foreign handles left no trace.
    ASSERT_EQ(calls.size(), expected.size());
    for (size_t i = 0; i < calls.size(); ++i) EXPECT_EQ(calls[i], expected[i]) << "call " << i;
    // The strings stay strings: leading zeros of the identifiers survive.
    EXPECT_TRUE(calls[0]["args"][0].is_string());
}

TEST(AdStandIns, ShareAndAnalyticsWriteTheirJournalEvents) {
    AdWorld w;
    // The text has Japanese characters and line ends, the last one trailing, and must reach the
    // journal unchanged.
    w.ads().share().Share("12問目\n#tag\n", "https://example.com/s", "/data/Image.png");
    sdk::AnalyticsService& analytics = w.ads().analytics();
    analytics.Event("HintFirst", json{{"stage", 12}});
    // Parameters left out and the null json() of the next event are both recorded as an empty
    // object, so a reader of the journal finds an object in either case.
    analytics.Event("Clear");
    analytics.Event("OnClickOtherApp", json());
    // Parameters have to be an object. An array is refused with an exception before anything is
    // written, which is why three events are counted below and not four.
    EXPECT_THROW(analytics.Event("Bad", json::array({1})), std::invalid_argument);

    const auto shares = w.journal().Of("share");
    ASSERT_EQ(shares.size(), 1u);
    EXPECT_EQ(shares[0].members, (json{{"text", "12問目\n#tag\n"}, {"url", "https://example.com/s"}, {"image", "/data/Image.png"}}));
    const auto events = w.journal().Of("analytics");
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].members, (json{{"event", "HintFirst"}, {"params", {{"stage", 12}}}}));
    EXPECT_EQ(events[1].members, (json{{"event", "Clear"}, {"params", json::object()}}));
    EXPECT_EQ(events[2].members, (json{{"event", "OnClickOtherApp"}, {"params", json::object()}}));
}

TEST(AdStandIns, InstalledServicesReachTheStandIns) {
    AdWorld w;
    // Installing an empty set takes away whatever was there, and from then on asking for a service
    // throws instead of returning something unusable.
    sdk::Install(sdk::Services{});
    EXPECT_THROW(sdk::Banner(), std::logic_error);
    EXPECT_THROW(sdk::Analytics(), std::logic_error);
    // The push service is not one of those AdStandIns supplies, so it is made and entered
    // separately.
    sdk::StandInPush push(w.engine());
    sdk::Services services;
    services.push = &push;
    // Fills in the advertisement, share and analytics entries and leaves the others alone: the
    // push entry set just before is still there in the check below.
    w.ads().AddTo(services);
    sdk::Install(services);
    EXPECT_EQ(&sdk::Push(), &push);
    EXPECT_EQ(&sdk::Banner(), &w.ads().banner());
    EXPECT_EQ(&sdk::Mediation(), &w.ads().mediation());
    EXPECT_EQ(&sdk::Network(), &w.ads().network());
    EXPECT_EQ(&sdk::Share(), &w.ads().share());
    EXPECT_EQ(&sdk::Analytics(), &w.ads().analytics());
    // The installed services are global and refer to `w` and `push`, which end with this scope.
    // Without the reset, later code would reach destroyed objects.
    sdk::Install(sdk::Services{});
}

// ------------------------------------------------------------ the network's ready callback

TEST(AdStandIns, AStartedSpotReportsReadyOnceTwoSecondsLaterToTheActiveObserver) {
    const std::string kSpot = "1234567";
    struct Case {
        const char* name;
        // Runs in the frame of the start call, with the receiver's object.
        std::function<void(sdk::NetworkSdk&, engine::GameObject&)> start;
        // Runs 60 frames later.
        std::function<void(sdk::NetworkSdk&, engine::GameObject&)> later;
        // Frames after the start call of each expected callback.
        std::vector<uint64_t> expected;
    };
    // The usual sequence, shared by several cases. `kSpot` is captured by value, so the lambda
    // carries its own copy.
    const auto registerAndStart = [kSpot](sdk::NetworkSdk& n, engine::GameObject&) {
        n.RegisterSpot("12345", "123456", kSpot);
        n.SetObserver("AdController");
        n.StartSpot(kSpot);
    };
    const auto nothing = [](sdk::NetworkSdk&, engine::GameObject&) {};
    // The wait is 2 s, or 120 frames at 60 a second. A second start 60 frames later begins the
    // wait anew, so there is a single callback at 60 + 120 = 180 and none at 120. The observer is
    // looked up when the callback is due: naming it 60 frames after the start is early enough.
    const std::vector<Case> cases = {
        {"ready at 2 s, once", registerAndStart, nothing, {120}},
        {"the observer is inactive then",
         [&](sdk::NetworkSdk& n, engine::GameObject& o) {
             registerAndStart(n, o);
             // Switched off in the frame of the start call and still off when the callback is due,
             // so the callback is lost.
             o.SetActive(false);
         },
         nothing,
         {}},
        {"the observer is named after the start",
         [kSpot](sdk::NetworkSdk& n, engine::GameObject&) {
             n.RegisterSpot("12345", "123456", kSpot);
             n.StartSpot(kSpot);
         },
         [](sdk::NetworkSdk& n, engine::GameObject&) { n.SetObserver("AdController"); },
         {120}},
        {"the observer names another object",
         [kSpot](sdk::NetworkSdk& n, engine::GameObject&) {
             n.RegisterSpot("12345", "123456", kSpot);
             // The object "Caller" exists in each AdWorld but has no SpotReadyReceiver. The
             // callback must not go to "AdController" instead, although that object could receive
             // it.
             n.SetObserver("Caller");
             n.StartSpot(kSpot);
         },
         nothing,
         {}},
        {"started again 1 s later",
         registerAndStart,
         [kSpot](sdk::NetworkSdk& n, engine::GameObject&) { n.StartSpot(kSpot); },
         {180}},
        {"the spot is shown inline",
         [&](sdk::NetworkSdk& n, engine::GameObject& o) {
             registerAndStart(n, o);
             // Showing the spot inline after its start means that no ready callback follows.
             n.ShowInline(kSpot);
         },
         nothing,
         {}},
        {"the spot is not registered",
         [kSpot](sdk::NetworkSdk& n, engine::GameObject&) {
             n.SetObserver("AdController");
             n.StartSpot(kSpot);
         },
         nothing,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AdWorld w;
        // The name is what ties the object to the SDK: SetObserver is given only this string,
        // never the object.
        engine::GameObject& observer = w.engine().CreateObject("AdController");
        Receiver& receiver = observer.AddComponent<Receiver>();
        w.Frames(5);
        const uint64_t f = w.InFrame([&] { c.start(w.ads().network(), observer); });
        // These are the frames f + 1 to f + 59, so `later` runs in f + 60, exactly one second
        // after the start.
        w.Frames(59);
        w.InFrame([&] { c.later(w.ads().network(), observer); });
        // Goes far beyond the latest expected callback, at f + 180, so that a second one would be
        // noticed.
        w.Frames(400);
        // Activated again long after: a lost callback does not come back.
        observer.SetActive(true);
        // Longer than the 120 frames of a complete wait, so a callback merely put off until the
        // observer became active would show up here.
        w.Frames(200);
        std::vector<std::string> expected;
        for (const uint64_t after : c.expected) expected.push_back(At(kSpot, f + after));
        EXPECT_EQ(receiver.calls, expected);
    }
}

TEST(AdStandIns, TheReadyCallbackCanShowTheFullScreenSpot) {
    AdWorld w;
    sdk::NetworkSdk& n = w.ads().network();
    w.engine().CreateObject("AdController").AddComponent<ShowsOnReady>();
    // Needed because ShowsOnReady finds the network through the installed services and not through
    // `w`.
    sdk::Services services;
    w.ads().AddTo(services);
    sdk::Install(services);
    w.InFrame([&] {
        n.RegisterSpot("12345", "123456", "7654321");
        n.SetObserver("AdController");
        n.StartSpot("7654321");
    });
    // Runs f + 1 to f + 119, the last frame before the callback. The single frame after the check
    // is f + 120, in which the spot becomes ready and is shown.
    w.Frames(119);
    EXPECT_FALSE(w.ads().Screen().fullScreenShowing());
    w.Frames(1);
    // Kept as a value, so that the checks below still describe this moment after further frames
    // have run.
    const sdk::AdScreen screen = w.ads().Screen();
    // Uninstalled before the assertions: a failing ASSERT leaves the function at once, and the
    // global services would then still refer to the destroyed world.
    sdk::Install(sdk::Services{});
    ASSERT_EQ(screen.fullScreen.size(), 1u);
    EXPECT_EQ(screen.fullScreen[0].kind, sdk::FullScreenKind::NetworkSpot);
    EXPECT_EQ(screen.fullScreen[0].spotId, "7654321");
    ASSERT_TRUE(screen.fullScreen[0].secondsLeft.has_value());
    // Shown in the frame just run; the clock has moved on by that frame.
    EXPECT_NEAR(*screen.fullScreen[0].secondsLeft, 3.0 - 1.0 / 60.0, 1e-6);
    // It closes by itself 3 s after it opened, as its player would close it.
    w.Frames(179);
    // The spot opened in f + 120 and is due to close 180 frames later, in f + 300. After 179 more
    // frames it is still there, and the next one takes it away.
    EXPECT_TRUE(w.ads().Screen().fullScreenShowing());
    w.Frames(1);
    EXPECT_FALSE(w.ads().Screen().fullScreenShowing());
}

// ------------------------------------------------------------ ad-event

TEST(AdStandIns, AdEventRaisesAtOnceWithParsedArgumentsOrSaysWhyNot) {
    struct Case {
        std::string name;
        std::vector<std::string> args;
        // Empty: refused.
        std::string raised;
    };
    // Names must match exactly, including case, and so must the number of arguments. An integer
    // may be negative but may not have a plus sign, a fraction or no digits, and 99999999999 is
    // refused as it exceeds the 32-bit range. An empty description is accepted, unlike an empty
    // code.
    const std::vector<Case> cases = {
        {"RewardedVideoAdOpened", {}, "RewardedVideoAdOpened"},
        {"RewardedVideoAdClosed", {}, "RewardedVideoAdClosed"},
        {"RewardedVideoAvailabilityChanged", {"true"}, "RewardedVideoAvailabilityChanged true"},
        {"RewardedVideoAvailabilityChanged", {"false"}, "RewardedVideoAvailabilityChanged false"},
        {"RewardedVideoAdStarted", {}, "RewardedVideoAdStarted"},
        {"RewardedVideoAdEnded", {}, "RewardedVideoAdEnded"},
        {"RewardedVideoAdRewarded", {"1", "coins"}, "RewardedVideoAdRewarded 1 coins"},
        {"RewardedVideoAdRewarded", {"-3", "two words"}, "RewardedVideoAdRewarded -3 two words"},
        {"RewardedVideoAdShowFailed", {"520", "timeout"}, "RewardedVideoAdShowFailed 520 timeout"},
        {"InterstitialAdReady", {}, "InterstitialAdReady"},
        {"InterstitialAdLoadFailed", {"0", ""}, "InterstitialAdLoadFailed 0 "},
        {"InterstitialAdShowSucceeded", {}, "InterstitialAdShowSucceeded"},
        {"InterstitialAdShowFail", {"509", "no fill"}, "InterstitialAdShowFail 509 no fill"},
        {"InterstitialAdClicked", {}, "InterstitialAdClicked"},
        {"InterstitialAdOpened", {}, "InterstitialAdOpened"},
        {"InterstitialAdClosed", {}, "InterstitialAdClosed"},
        {"InterstitialAdRewarded", {}, "InterstitialAdRewarded"},
        {"BannerAdLoaded", {}, "BannerAdLoaded"},
        {"BannerAdLoadFailed", {"606", "no network"}, "BannerAdLoadFailed 606 no network"},
        {"BannerAdClicked", {}, "BannerAdClicked"},
        {"BannerAdScreenPresented", {}, "BannerAdScreenPresented"},
        {"BannerAdScreenDismissed", {}, "BannerAdScreenDismissed"},
        {"BannerAdLeftApplication", {}, "BannerAdLeftApplication"},
        // Refusals.
        {"BannerAdClicked", {"1"}, ""},
        {"RewardedVideoAvailabilityChanged", {}, ""},
        {"RewardedVideoAvailabilityChanged", {"True"}, ""},
        {"RewardedVideoAvailabilityChanged", {"true", "false"}, ""},
        {"RewardedVideoAdRewarded", {"1"}, ""},
        {"RewardedVideoAdRewarded", {"coins", "1"}, ""},
        {"RewardedVideoAdRewarded", {"1.5", "coins"}, ""},
        {"RewardedVideoAdRewarded", {"+1", "coins"}, ""},
        {"RewardedVideoAdRewarded", {"99999999999", "coins"}, ""},
        {"InterstitialAdShowFail", {"509", "no", "fill"}, ""},
        {"InterstitialAdShowFail", {"", "no fill"}, ""},
        {"RewardedVideoAdOpenedEvent", {}, ""},
        {"rewardedVideoAdOpened", {}, ""},
        {"", {}, ""},
    };
    // One world serves all the cases, since raising an event runs no frame. The counter stays at
    // 3, the frame expected in each entry.
    AdWorld w;
    w.Frames(3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + " with " + std::to_string(c.args.size()) + " arguments");
        w.events().clear();
        // The result is the reason for a refusal, and an empty string means that the event was
        // raised.
        const std::string reason = w.ads().RaiseEvent(c.name, c.args);
        if (c.raised.empty()) {
            EXPECT_FALSE(reason.empty());
            // A refusal must happen before anything is delivered, so the subscriber hears nothing
            // of it.
            EXPECT_TRUE(w.events().empty());
        } else {
            EXPECT_EQ(reason, "");
            // No frame has run since the call, so finding the event here shows that it was
            // delivered inside RaiseEvent.
            EXPECT_EQ(w.events(), std::vector<std::string>{At(c.raised, 3)});
        }
    }
    EXPECT_EQ(w.engine().frame(), 3u) << "no frame runs";
}

// ------------------------------------------------------------ the screen and the close button

TEST(AdStandIns, TheScreenShowsLoadedVisibleBannersAndTheFullScreenAdsInFront) {
    AdWorld w;
    sdk::BannerSdk& banner = w.ads().banner();
    sdk::NetworkSdk& n = w.ads().network();
    sdk::BannerView bottom;
    sdk::BannerView rect;
    int view = 0;
    // `bottom` is created but not loaded, so it is missing from the first picture although nothing
    // has hidden it.
    w.InFrame([&] {
        bottom = banner.Create("bottom-unit", sdk::BannerSize::Banner, sdk::BannerPosition::Bottom);
        rect = banner.Create("rect-unit", sdk::BannerSize::MediumRectangle, sdk::BannerPosition::Bottom);
        banner.Load(rect, sdk::AdRequest{});
        n.RegisterSpot("12345", "123456", "1111111");
        view = n.ShowInline("1111111");
    });
    using Banners = std::vector<sdk::OnScreenBanner>;
    // The rectangle is 300 x 250 units, so 900 x 750 pixels with its left edge at (1080 - 900) / 2
    // = 90. Its y of 150 is the height of the inline banner it stands on. The list goes by SDK,
    // not by height: the rectangle comes first though it is the upper one.
    EXPECT_EQ(w.ads().Screen().banners, (Banners{{"banner", "rect-unit", sdk::BannerSize::MediumRectangle, {90, 150, 900, 750}},
                                                 {"network", "1111111", sdk::BannerSize::Banner, {60, 0, 960, 150}}}))
        << "a view shows once loaded and until hidden; the rectangle stands on the banner below it";
    // Called between frames and visible in the very next check: a load of this SDK takes effect at
    // once, whereas the mediation's banner waits for the next frame.
    banner.Load(bottom, sdk::AdRequest{});
    banner.Hide(rect);
    n.SetVisible(view, false);
    EXPECT_EQ(w.ads().Screen().banners, (Banners{{"banner", "bottom-unit", sdk::BannerSize::Banner, {60, 0, 960, 150}}}));
    // Back to the first picture by visibility alone: `rect` is not loaded again, so hiding a view
    // keeps its loaded state.
    banner.Hide(bottom);
    banner.Show(rect);
    n.SetVisible(view, true);
    EXPECT_EQ(w.ads().Screen().banners, (Banners{{"banner", "rect-unit", sdk::BannerSize::MediumRectangle, {90, 150, 900, 750}},
                                                 {"network", "1111111", sdk::BannerSize::Banner, {60, 0, 960, 150}}}));

    // Called in frame f, the interstitial opens in f + 1. The video, called in f + 1, opens in f +
    // 2, so the two have different times left.
    w.InFrame([&] { w.ads().mediation().ShowInterstitial(); });
    w.InFrame([&] { w.ads().mediation().ShowRewardedVideo(); });
    // Runs up to f + 60, so the frame to come is f + 61: 60 frames after the interstitial opened
    // and 59 after the video did. That leaves 3 - 1 = 2 s and 5 - 59 / 60, about 4.017 s.
    w.Frames(59);
    const sdk::AdScreen screen = w.ads().Screen();
    ASSERT_EQ(screen.fullScreen.size(), 2u);
    // The list runs from back to front in the order of opening, so the last entry is the ad the
    // player sees and the close button acts on.
    EXPECT_EQ(screen.fullScreen[0].kind, sdk::FullScreenKind::Interstitial);
    EXPECT_EQ(screen.fullScreen[1].kind, sdk::FullScreenKind::RewardedVideo);
    // Opened 60 and 59 frames before the next frame, whose time counts.
    ASSERT_TRUE(screen.fullScreen[0].secondsLeft.has_value());
    ASSERT_TRUE(screen.fullScreen[1].secondsLeft.has_value());
    EXPECT_NEAR(*screen.fullScreen[0].secondsLeft, 3.0 - 60.0 / 60.0, 1e-9);
    EXPECT_NEAR(*screen.fullScreen[1].secondsLeft, 5.0 - 59.0 / 60.0, 1e-9);
}

TEST(AdStandIns, TheCloseButtonClosesTheAdInFrontAtOnce) {
    AdWorld w;
    sdk::MediationSdk& m = w.ads().mediation();
    sdk::NetworkSdk& n = w.ads().network();
    EXPECT_FALSE(w.ads().CloseFullScreen()) << "nothing showing";

    // The network's spot appears in the frame of its call, while the video waits for the next one.
    // So just one ad is on screen after this frame.
    w.InFrame([&] {
        n.RegisterSpot("12345", "123456", "7654321");
        n.ShowFullScreen("7654321");
        n.ShowFullScreen("7654321");
        m.ShowRewardedVideo();
    });
    EXPECT_EQ(w.ads().Screen().fullScreen.size(), 1u) << "a spot already on screen is not shown twice";
    w.Frames(1);
    // The video opened in the frame before, which makes two ads now. The interstitial will be the
    // third and in front of both.
    w.InFrame([&] { m.ShowInterstitial(); });
    EXPECT_EQ(w.ads().Screen().fullScreen.size(), 2u) << "the interstitial opens in the next frame";
    // Long enough for the interstitial to open, yet short of the 180 frames after which the spot,
    // the first to open, would close by itself.
    w.Frames(60);
    ASSERT_EQ(w.ads().Screen().fullScreen.size(), 3u);

    // Drops the opened and started events, so the lists below hold only what closing raises.
    w.events().clear();
    // Closing happens between frames and runs none, so its events carry the number of the frame to
    // come.
    const uint64_t now = w.engine().frame();
    EXPECT_TRUE(w.ads().CloseFullScreen());
    // One press closes one ad: the video behind the interstitial raises nothing yet.
    EXPECT_EQ(w.events(), std::vector<std::string>{At("InterstitialAdClosed", now)});
    // The video before its end: closed, no ended, no reward.
    EXPECT_TRUE(w.ads().CloseFullScreen());
    EXPECT_EQ(w.events(), (std::vector<std::string>{At("InterstitialAdClosed", now), At("RewardedVideoAdClosed", now)}));
    ASSERT_EQ(w.ads().Screen().fullScreen.size(), 1u);
    EXPECT_EQ(w.ads().Screen().fullScreen[0].kind, sdk::FullScreenKind::NetworkSpot);
    // The spot belongs to the network and not to the mediation, so closing it adds nothing to the
    // mediation events, which still number two at the end.
    EXPECT_TRUE(w.ads().CloseFullScreen());
    EXPECT_FALSE(w.ads().CloseFullScreen());

    // Their own ends do not come any more.
    w.Frames(400);
    // In 400 frames the ends of all three ads would have come. A closing that left them pending
    // would add a second closed event or a reward here.
    EXPECT_EQ(w.events().size(), 2u);
    EXPECT_FALSE(w.ads().Screen().fullScreenShowing());
}

}  // namespace
