// The advertising front: the start-up calls of the three SDKs, the banners'
// show and hide, the company spots, the pause count, the main-thread queue,
// and the receiver of the mediation SDK's events with its reward road.

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

#include "BuildSettings.h"
#include "app/Headless.h"
#include "ads/AdController.h"
#include "ads/VideoScript.h"
#include "data/UserData.h"
#include "engine/prefs/Prefs.h"
#include "sdk/standin/AdStandIns.h"
#include "sound/Sound.h"
#include "tests/game/GameTestSupport.h"

namespace {

using game::AdController;
using game::UserData;
using game_test::EventsSince;
using game_test::InFrame;
using game_test::TestWorld;
using nlohmann::json;

namespace bs = build_settings;

// One `ad` event reduced to what the journal format fixes (docs/automation.md).
struct AdCall {
    std::string sdk;
    std::string call;
    // Starts as an empty array, the same value the readers below use for an event without `args`,
    // so a call without arguments is expected as `json::array()`. In the expected lists a braced
    // value such as `{true}` becomes the one-element array `[true]`, not the bare value.
    json args = json::array();
    friend bool operator==(const AdCall&, const AdCall&) = default;
    // gtest finds this by argument lookup when a comparison fails and prints each call as, for
    // example, `mediation.init["..."]`. Without it the message would show raw bytes.
    friend void PrintTo(const AdCall& c, std::ostream* os) { *os << c.sdk << "." << c.call << c.args.dump(); }
};

// `from` is a journal length noted earlier, so what comes back is the calls written after that
// point, in order. Frame and result are dropped. An event lacking `sdk` or `call` throws from
// `at`, while missing `args` reads as an empty array.
std::vector<AdCall> AdCallsSince(const testing_support::MemoryJournal& j, size_t from) {
    std::vector<AdCall> out;
    for (const auto& e : EventsSince(j, "ad", from)) {
        out.push_back({e.members.at("sdk"), e.members.at("call"), e.members.value("args", json::array())});
    }
    return out;
}

std::vector<std::string> LogsSince(const testing_support::MemoryJournal& j, size_t from) {
    std::vector<std::string> out;
    for (const auto& e : EventsSince(j, "log", from)) out.push_back(e.members.at("text"));
    return out;
}

// The cast to a reference throws `std::bad_cast` if some other mediation is installed, so a test
// cannot go on against an SDK whose outcomes it does not control.
sdk::StandInMediation& Mediation() { return dynamic_cast<sdk::StandInMediation&>(sdk::Mediation()); }

// Looks the object up by name on each call, so the world must already hold it, through
// AddAdObjects or a boot. The checks are EXPECT because gtest's ASSERT macros compile only in
// functions that return void.
AdController& Controller(TestWorld& w) {
    engine::GameObject* o = w.engine().Find("AdController");
    EXPECT_NE(o, nullptr);
    AdController* c = o->GetComponent<AdController>();
    EXPECT_NE(c, nullptr);
    return *c;
}

// The two long-lived ad objects and the sound service, made as the start-up
// makes them, in a world without screens; the ad front's start-up sequence
// has run.
void AddAdObjects(TestWorld& w) {
    engine::Engine& e = w.engine();
    // The object names matter as much as the components: Controller and the destroyed receiver
    // test look them up with `Find`, and the company network is given the name "AdController" as
    // its observer.
    engine::GameObject& ad = e.CreateObject("AdController");
    ad.AddComponent<AdController>();
    e.DontDestroyOnLoad(ad);
    engine::GameObject& video = e.CreateObject("VideoScript");
    video.AddComponent<game::VideoScript>();
    e.DontDestroyOnLoad(video);
    game::Sound::Initialize();
}

class AdWorld : public ::testing::Test {
protected:
    // Runs the start-up calls before the test body begins and stops the test if none were
    // journaled. Tests can then note the journal length and see their own calls alone, without the
    // start-up's.
    void SetUp() override {
        AddAdObjects(w);
        w.Frames(1);
        ASSERT_FALSE(EventsSince(w.journal(), "ad").empty());
        w.Frames(1);
    }
    engine::Prefs& prefs() { return w.engine().prefs(); }
    // gtest builds a new fixture for each test, so each one gets its own world, stored values and
    // journal. Cases looped inside a single test share them and have to reset what they depend on.
    TestWorld w;
};

// ------------------------------------------------------------ start-up

TEST(AdStartUp, TheBootsAdFrontCallsEverySdkInOrderWithTheBuildSettingsInOneFrame) {
    TestWorld w;
    w.Boot();
    ASSERT_TRUE(w.RunUntil([&] { return !EventsSince(w.journal(), "ad").empty(); }, 30));
    w.Frames(1);
    const auto all = EventsSince(w.journal(), "ad");
    ASSERT_FALSE(all.empty());
    // The first ad event fixes the frame, and the loop below skips events of other frames. A
    // start-up call that slipped into a later frame would therefore be missing from `calls` and
    // fail the comparison.
    const uint64_t frame = all.front().f;
    std::vector<AdCall> calls;
    json inlineView;
    for (const auto& e : all) {
        if (e.f != frame) continue;
        calls.push_back({e.members.at("sdk"), e.members.at("call"), e.members.value("args", json::array())});
        // The view id is handed out at run time, so it is taken from the result of `showInline`
        // and then used in the expected `setVisible` call. If no such call was made, `inlineView`
        // stays null and the integer check below stops the test.
        if (calls.back().call == "showInline") inlineView = e.members.at("result");
    }
    ASSERT_TRUE(inlineView.is_number_integer());
    EXPECT_NE(inlineView.get<int>(), 0);
    EXPECT_EQ(AdController::adViewId, inlineView.get<int>());

    const std::string pub = bs::kCompanyPublisherId;
    const std::string media = bs::kCompanyMediaId;
    const std::string inl = bs::kCompanyInlineSpotId;
    const std::string full = bs::kCompanyFullScreenSpotId;
    const std::string bottom = bs::kBottomBannerUnitId;
    const std::string rect = bs::kRectangleBannerUnitId;
    // The order is part of the rule. The inline spot and both banners are hidden right after they
    // are made, so none stays on screen at start-up. The observer is set before the full-screen
    // spot starts, so its ready report has a receiver. The bottom banner is hidden once more after
    // the mediation's own banner load.
    const std::vector<AdCall> expected = {
        {"network", "registerSpot", {pub, media, inl}},
        {"network", "startSpot", {inl}},
        {"network", "showInline", {inl}},
        {"network", "setVisible", {inlineView, false}},
        {"network", "registerSpot", {pub, media, full}},
        {"network", "setObserver", {"AdController"}},
        {"network", "startSpot", {full}},
        {"banner", "create", {bottom, "banner", "bottom"}},
        {"banner", "load", {bottom, "banner"}},
        {"banner", "hide", {bottom, "banner"}},
        {"banner", "create", {rect, "medium-rectangle", "bottom"}},
        {"banner", "load", {rect, "medium-rectangle"}},
        {"banner", "hide", {rect, "medium-rectangle"}},
        {"mediation", "appStarted", json::array()},
        {"mediation", "setClientSideCallbacks", {true}},
        {"mediation", "init", {bs::kMediationAppKey}},
        {"mediation", "loadInterstitial", json::array()},
        {"mediation", "loadBanner", {"banner", "bottom"}},
        {"banner", "hide", {bottom, "banner"}},
    };
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(Controller(w).mediationAppKey, bs::kMediationAppKey);
    // The receiver of the mediation events announces itself once.
    const auto logs = w.journal().Logs();
    // Counts over the whole journal, not from an index, so a second receiver made anywhere during
    // the boot would raise the count to 2 and fail.
    EXPECT_EQ(std::count(logs.begin(), logs.end(), "Tester VideoStart"), 1);
}

// Checks lengths and differences, not the values themselves, so the settings can change as long as
// their form holds. The two banner ids must differ because the SDK calls tell the banners apart by
// id. Wrapping one side in `std::string` makes the comparison go by content even for plain
// character pointers.
TEST(AdForms, BuildSettingsHaveTheFormsTheSdksExpect) {
    EXPECT_EQ(std::string(bs::kBottomBannerUnitId).size(), 38u);
    EXPECT_EQ(std::string(bs::kRectangleBannerUnitId).size(), 38u);
    EXPECT_NE(std::string(bs::kBottomBannerUnitId), bs::kRectangleBannerUnitId);
    EXPECT_EQ(std::string(bs::kMediationAppKey).size(), 8u);
    EXPECT_EQ(std::string(bs::kCompanyPublisherId).size(), 5u);
    EXPECT_EQ(std::string(bs::kCompanyMediaId).size(), 6u);
    EXPECT_EQ(std::string(bs::kCompanyInlineSpotId).size(), 7u);
    EXPECT_EQ(std::string(bs::kCompanyFullScreenSpotId).size(), 7u);
    EXPECT_NE(std::string(bs::kCompanyInlineSpotId), bs::kCompanyFullScreenSpotId);
}

// ------------------------------------------------------------ show and hide

TEST_F(AdWorld, StaticOperationsMakeTheirSdkCalls) {
    const std::string bottom = bs::kBottomBannerUnitId;
    const std::string rect = bs::kRectangleBannerUnitId;
    const int view = AdController::adViewId;
    struct Case {
        const char* name;
        // A plain function pointer is enough because the operations are static, take nothing and
        // return nothing.
        void (*op)();
        std::vector<AdCall> calls;
    };
    const Case cases[] = {
        // Shown again even when already visible: hidden first, then shown.
        {"ShowBottomBanner", AdController::ShowBottomBanner,
         {{"banner", "hide", {bottom, "banner"}}, {"banner", "show", {bottom, "banner"}}}},
        {"HideBottomBanner", AdController::HideBottomBanner, {{"banner", "hide", {bottom, "banner"}}}},
        {"ShowRectangleBanner", AdController::ShowRectangleBanner,
         {{"banner", "show", {rect, "medium-rectangle"}}}},
        {"HideRectangleBanner", AdController::HideRectangleBanner,
         {{"banner", "hide", {rect, "medium-rectangle"}}}},
        {"ShowCompanyBanner", AdController::ShowCompanyBanner, {{"network", "setVisible", {view, true}}}},
        {"HideCompanyBanner", AdController::HideCompanyBanner, {{"network", "setVisible", {view, false}}}},
        {"ShowCompanyAd", AdController::ShowCompanyAd, {{"network", "showFullScreen", {bs::kCompanyFullScreenSpotId}}}},
        {"ShowMovieAd", AdController::ShowMovieAd, {{"mediation", "showRewardedVideo", json::array()}}},
        {"ShowInterstitial", AdController::ShowInterstitial, {{"mediation", "showInterstitial", json::array()}}},
    };
    for (const Case& c : cases) {
        std::vector<AdCall> calls;
        InFrame(w, [&] {
            // The index is taken and the calls are read inside the same callback, around the
            // operation itself. Calls that other objects make in that frame, or that a video or
            // interstitial started by an earlier case makes later, stay out of the comparison.
            const size_t from = w.journal().events.size();
            c.op();
            calls = AdCallsSince(w.journal(), from);
        });
        EXPECT_EQ(calls, c.calls) << c.name;
    }
}

TEST_F(AdWorld, ShowingTheBottomBannerTwiceAndHidingItTwiceEndsHidden) {
    std::vector<AdCall> calls;
    InFrame(w, [&] {
        const size_t from = w.journal().events.size();
        AdController::ShowBottomBanner();
        AdController::ShowBottomBanner();
        AdController::HideBottomBanner();
        AdController::HideBottomBanner();
        calls = AdCallsSince(w.journal(), from);
    });
    std::vector<std::string> seq;
    for (const AdCall& c : calls) seq.push_back(c.call);
    // Each show gives a hide and a show, and each hide gives one call, so the four operations give
    // 2 + 2 + 1 + 1 = 6 calls. Shows and hides are not paired off against each other: a single
    // hide after two shows already hides the banner, and the second is still passed on.
    EXPECT_EQ(seq, (std::vector<std::string>{"hide", "show", "hide", "show", "hide", "hide"}));
}

TEST_F(AdWorld, AnInterstitialResetsTheResumeCountEvenWhenItCannotShow) {
    for (auto outcome : {sdk::StandInMediation::InterstitialOutcome::Show, sdk::StandInMediation::InterstitialOutcome::Fail}) {
        Mediation().SetInterstitialOutcome(outcome);
        prefs().SetInt("PausedCount", 4);
        InFrame(w, [] { AdController::ShowInterstitial(); });
        // The default of -99 can't be mistaken for a result, so a key that was removed instead of
        // set to 0 would fail here. The same default guards the other PausedCount checks.
        EXPECT_EQ(prefs().GetInt("PausedCount", -99), 0);
    }
}

TEST(AdBeforeStartUp, StaticOperationsWithoutViewsCallNoSdkAndDoNotFail) {
    // No ad objects are added and no frame runs, so the operations meet the state before any
    // banner or inline view exists. The list holds just the operations that act on those views.
    TestWorld w;
    for (auto op : {AdController::ShowBottomBanner, AdController::HideBottomBanner, AdController::ShowRectangleBanner,
                    AdController::HideRectangleBanner, AdController::ShowCompanyBanner,
                    AdController::HideCompanyBanner}) {
        op();
    }
    EXPECT_TRUE(EventsSince(w.journal(), "ad").empty());
}

// ------------------------------------------------------------ company spots

TEST_F(AdWorld, OnlyTheFullScreenSpotIdShowsTheCompanyAd) {
    struct Case {
        std::string spot;
        bool shows;
    };
    // The last entry has seven characters, the length AdForms demands of a spot id, so a
    // controller that checked the form of the id instead of comparing it would fail.
    const Case cases[] = {{bs::kCompanyFullScreenSpotId, true}, {bs::kCompanyInlineSpotId, false}, {"", false},
                          {"0000000", false}};
    for (const Case& c : cases) {
        std::vector<AdCall> calls;
        InFrame(w, [&] {
            const size_t from = w.journal().events.size();
            Controller(w).SpotDidReady(c.spot);
            calls = AdCallsSince(w.journal(), from);
        });
        const std::vector<AdCall> expected =
            c.shows ? std::vector<AdCall>{{"network", "showFullScreen", {c.spot}}} : std::vector<AdCall>{};
        EXPECT_EQ(calls, expected) << "spot '" << c.spot << "'";
    }
}

TEST(AdCompanySpot, TheNetworksReadyCallbackByNameShowsTheFullScreenAdTwoSecondsAfterItsStart) {
    TestWorld w;
    AddAdObjects(w);
    const std::string full = bs::kCompanyFullScreenSpotId;
    ASSERT_TRUE(w.RunUntil([&] {
        for (const auto& e : EventsSince(w.journal(), "ad")) {
            if (e.members.at("call") == "showFullScreen") return true;
        }
        return false;
    }, 300));
    uint64_t started = 0;
    uint64_t shown = 0;
    int shows = 0;
    for (const auto& e : EventsSince(w.journal(), "ad")) {
        const AdCall c{e.members.at("sdk"), e.members.at("call"), e.members.value("args", json::array())};
        // Compares the whole call including the spot id, because the inline spot is started with
        // `startSpot` too and its frame must not be taken for this one.
        if (c == AdCall{"network", "startSpot", {full}}) started = e.f;
        if (c.call == "showFullScreen") {
            EXPECT_EQ(c.args, json::array({full}));
            shown = e.f;
            ++shows;
        }
    }
    EXPECT_EQ(shows, 1);
    // Game time runs at 60 frames a second, so two seconds are 120 frames between the start and
    // the ad.
    EXPECT_EQ(shown - started, 120u);
}

// ------------------------------------------------------------ pause and resume

TEST_F(AdWorld, PauseMarksAndResumeCountsUnlessComingBackFromAShare) {
    struct Case {
        const char* name;
        int twitter;
        int pausedBefore;
        int pausedAfter;
        int twitterAfter;
        bool logsResume;
    };
    // Twetter marks a trip out to share. At 1 the resume uses the mark up: the flag goes back to
    // 0, the count stays at 2 and nothing is logged. With any other value here the count goes up
    // by one, so -1 becomes 0 and 5 becomes 6, and a flag of 2 is left as it was.
    const Case cases[] = {
        {"counted", 0, 2, 3, 0, true},
        {"after a banner click", 0, -1, 0, 0, true},
        {"back from a share", 1, 2, 2, 0, false},
        // Only exactly 1 reads true.
        {"flag other than 1", 2, 5, 6, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prefs().SetInt("Twetter", c.twitter);
        prefs().SetInt("PausedCount", c.pausedBefore);
        // Cleared for each case, since the resume does not clear it. Otherwise the 1 left by the
        // previous case would satisfy the check after Pause even if this pause wrote nothing.
        prefs().SetInt("pause", 0);
        w.Frames(1);
        const size_t from = w.journal().events.size();
        // Pause and Resume do their work inside the call, so the stored values and logs are
        // checked right away with no frame in between.
        w.engine().Pause();
        EXPECT_EQ(prefs().GetInt("pause", 0), 1);
        EXPECT_EQ(LogsSince(w.journal(), from), (std::vector<std::string>{"<color=red>onPause</color>"}));
        const size_t resumed = w.journal().events.size();
        w.engine().Resume();
        EXPECT_EQ(prefs().GetInt("PausedCount", -99), c.pausedAfter);
        EXPECT_EQ(prefs().GetInt("Twetter", -1), c.twitterAfter);
        // The new count follows the closing tag directly, with no space: the first case ends in
        // `</color>3`.
        const std::vector<std::string> resumeLogs =
            c.logsResume ? std::vector<std::string>{"<color=red>Tester onResume</color>" + std::to_string(c.pausedAfter)}
                         : std::vector<std::string>{};
        EXPECT_EQ(LogsSince(w.journal(), resumed), resumeLogs);
        // Reads from before the pause, so it covers both steps: the mediation is told `true` on
        // pausing and `false` on resuming. This holds for the share case as well, where the count
        // is skipped.
        std::vector<AdCall> pauseCalls = AdCallsSince(w.journal(), from);
        EXPECT_EQ(pauseCalls, (std::vector<AdCall>{{"mediation", "onApplicationPause", {true}},
                                                   {"mediation", "onApplicationPause", {false}}}));
        w.Frames(1);
    }
}

TEST(AdPause, AFirstResumeOnAnEmptyStoreCountsOne) {
    TestWorld w;
    AddAdObjects(w);
    w.Frames(3);
    // Shows that start-up itself doesn't store the count, so the 1 below comes from a missing key
    // read as 0 plus this resume. Twetter must stay absent too: a resume that finds no share mark
    // does not write one.
    ASSERT_FALSE(w.engine().prefs().HasKey("PausedCount"));
    w.engine().Pause();
    w.engine().Resume();
    EXPECT_EQ(w.engine().prefs().GetInt("PausedCount", -99), 1);
    EXPECT_FALSE(w.engine().prefs().HasKey("Twetter"));
}

// The same rule driven by the runner's script, as outside suites drive it.
TEST(AdPause, TheRunnersPauseAndResumeKeepTheCountAndABannerClickTakesOneBack) {
    testing_support::TempDir dir;
    app::Options o = TestWorld::DefaultOptions();
    o.script = (dir.path() / "s.txt").string();
    o.journal = (dir.path() / "j.jsonl").string();
    o.dataDir = dir.path() / "data";
    // The stream is a temporary, destroyed at the end of this statement, which flushes and closes
    // the script before the runner opens it.
    std::ofstream(o.script) << "until-scene TitleScene\n"
                               "pause\nresume\n"
                               "pause\nresume\n"
                               "ad-event BannerAdClicked\n"
                               "pause\nresume\n"
                               "prefs\n";
    std::ostringstream err;
    ASSERT_EQ(app::RunHeadless(o, err), 0) << err.str();
    std::ifstream in(o.journal);
    std::vector<json> counts;
    std::vector<json> pauseArgs;
    std::vector<std::string> resumeLogs;
    json last;
    for (std::string line; std::getline(in, line);) {
        // Each journal line is one JSON object, and a broken line throws here. Because `e` is
        // const, reading a key it lacks is not allowed, so the conditions below test `ev` first
        // and touch `key`, `call` or `text` only for events that carry them.
        const json e = json::parse(line);
        if (e["ev"] == "pref" && e["key"] == "PausedCount") counts.push_back(e["value"]);
        if (e["ev"] == "ad" && e["call"] == "onApplicationPause") pauseArgs.push_back(e["args"]);
        if (e["ev"] == "log" && e["text"].get<std::string>().rfind("<color=red>Tester onResume</color>", 0) == 0) {
            resumeLogs.push_back(e["text"]);
        }
        last = e;
    }
    // Two resumes give 1 and 2, the banner click takes one back to 1, and the last resume returns
    // to 2. The click logs no resume line, so the logs below read 1, 2, 2.
    EXPECT_EQ(counts, (std::vector<json>{1, 2, 1, 2}));
    EXPECT_EQ(pauseArgs, (std::vector<json>{{true}, {false}, {true}, {false}, {true}, {false}}));
    EXPECT_EQ(resumeLogs, (std::vector<std::string>{"<color=red>Tester onResume</color>1",
                                                    "<color=red>Tester onResume</color>2",
                                                    "<color=red>Tester onResume</color>2"}));
    // `prefs` is the script's last command, and its dump must also be the last line of the
    // journal. In it `pause` is still 1 after the final resume, since it is a reward that sets it
    // back to 0.
    ASSERT_EQ(last["ev"], "prefs");
    EXPECT_EQ(last["values"]["PausedCount"], 2);
    EXPECT_EQ(last["values"]["pause"], 1);
}

// ------------------------------------------------------------ main-thread queue

TEST_F(AdWorld, TheQueueRunsEveryActionOfTheFrameInOrderIncludingThoseAddedWhileDraining) {
    AdController& ad = Controller(w);
    std::vector<std::pair<int, uint64_t>> ran;
    engine::Engine& e = w.engine();
    // `i` is captured by value because the actions run after the loop has ended. The vector and
    // the engine are captured by reference and outlive the frames that use them.
    for (int i = 1; i <= 3; ++i) ad.Enqueue([&ran, &e, i] { ran.emplace_back(i, e.frame()); });
    ad.Enqueue([&ran, &e, &ad] {
        ran.emplace_back(4, e.frame());
        // Adds to the queue while it is being drained. Enqueue must neither block here nor put the
        // action off to the next frame, which is why 5 is expected with the same frame number as 1
        // to 4.
        ad.Enqueue([&ran, &e] { ran.emplace_back(5, e.frame()); });
    });
    // Before a frame runs, `frame()` already gives the number that the actions will see inside it.
    const uint64_t frame = e.frame();
    w.Frames(1);
    const std::vector<std::pair<int, uint64_t>> expected = {{1, frame}, {2, frame}, {3, frame}, {4, frame}, {5, frame}};
    EXPECT_EQ(ran, expected);
    w.Frames(1);
    // A further frame must add nothing, so an action is gone from the queue once it has run.
    EXPECT_EQ(ran.size(), 5u);
}

TEST_F(AdWorld, ActionsHandedOverFromAnotherThreadAllRunOnTheMainThreadInOrder) {
    AdController& ad = Controller(w);
    constexpr int kCount = 2000;
    std::vector<int> ran;
    const std::thread::id main = std::this_thread::get_id();
    // Atomic because, if the rule were broken, the write would come from the producer thread.
    // `ran` can be a plain vector as long as the actions do run on the main thread.
    std::atomic<bool> offMain{false};
    std::thread producer([&] {
        for (int i = 0; i < kCount; ++i) {
            ad.Enqueue([&ran, &offMain, main, i] {
                if (std::this_thread::get_id() != main) offMain = true;
                ran.push_back(i);
            });
        }
    });
    while (ran.size() < static_cast<size_t>(kCount) && w.engine().frame() < 100000) w.Frames(1);
    // Joined before the locals go out of scope, since the producer holds references to them. The
    // frame after it drains anything queued late, so an action that ran twice would push the size
    // past kCount.
    producer.join();
    w.Frames(1);
    ASSERT_EQ(ran.size(), static_cast<size_t>(kCount));
    for (int i = 0; i < kCount; ++i) ASSERT_EQ(ran[i], i);
    EXPECT_FALSE(offMain);
}

// ------------------------------------------------------------ mediation events

TEST_F(AdWorld, EveryMediationEventWritesItsLogLine) {
    struct Case {
        const char* event;
        std::vector<std::string> args;
        // Empty: the handler writes nothing.
        const char* log;
    };
    // The order matters: the lines for ended and closed print watchMovie as False or True, so the
    // same events appear once before the reward and once after it. Arguments go in as text, and
    // "true" comes out as `True` in the log line.
    const Case cases[] = {
        {"RewardedVideoAdOpened", {}, "Tester 開いた"},
        {"RewardedVideoAdClosed", {}, "Tester 閉じたFalse"},
        {"RewardedVideoAvailabilityChanged", {"true"}, "Tester 広告在庫の有無, value = True"},
        {"RewardedVideoAvailabilityChanged", {"false"}, "Tester 広告在庫の有無, value = False"},
        {"RewardedVideoAdStarted", {}, "Tester 開始"},
        {"RewardedVideoAdEnded", {}, "Tester 終了False"},
        {"RewardedVideoAdShowFailed", {"509", "no fill"}, "Tester 失敗509, description : no fill"},
        {"InterstitialAdReady", {}, "Tester インステ表示可能"},
        {"InterstitialAdLoadFailed", {"520", "timeout"}, ""},
        {"InterstitialAdShowSucceeded", {}, ""},
        {"InterstitialAdShowFail", {"509", "no fill"}, "Tester インステ表示失敗, code :  509, description : no fill"},
        {"InterstitialAdClicked", {}, ""},
        {"InterstitialAdOpened", {}, "Tester インステ表示"},
        {"InterstitialAdClosed", {}, ""},
        {"InterstitialAdRewarded", {}, ""},
        {"BannerAdLoaded", {}, ""},
        {"BannerAdLoadFailed", {"606", "no ad"}, ""},
        {"BannerAdClicked", {}, ""},
        {"BannerAdScreenPresented", {}, ""},
        {"BannerAdScreenDismissed", {}, ""},
        {"BannerAdLeftApplication", {}, ""},
        // The reward last: it raises watchMovie for the lines above.
        {"RewardedVideoAdRewarded", {"1", "coins"}, "Tester 報酬を受ける1 name = coins"},
        {"RewardedVideoAdEnded", {}, "Tester 終了True"},
        {"RewardedVideoAdClosed", {}, "Tester 閉じたTrue"},
    };
    for (const Case& c : cases) {
        const size_t from = w.journal().events.size();
        // Raise returns an empty string when it accepts the event and its arguments. The handler
        // has run by the time it returns, so the log is read without running a frame.
        ASSERT_EQ(Mediation().Raise(c.event, c.args), "") << c.event;
        const std::vector<std::string> expected =
            std::string(c.log).empty() ? std::vector<std::string>{} : std::vector<std::string>{c.log};
        EXPECT_EQ(LogsSince(w.journal(), from), expected) << c.event;
    }
}

TEST_F(AdWorld, HandlersWithoutEffectsTouchNothing) {
    const char* quiet[] = {"InterstitialAdShowSucceeded", "InterstitialAdClicked", "InterstitialAdRewarded",
                           "BannerAdLoaded", "BannerAdScreenPresented", "BannerAdScreenDismissed",
                           "BannerAdLeftApplication"};
    const size_t from = w.journal().events.size();
    for (const char* name : quiet) ASSERT_EQ(Mediation().Raise(name, {}), "") << name;
    ASSERT_EQ(Mediation().Raise("InterstitialAdLoadFailed", {"520", "timeout"}), "");
    ASSERT_EQ(Mediation().Raise("BannerAdLoadFailed", {"606", "no ad"}), "");
    // Compares the length of the whole journal, so an SDK call, a journaled stored value or a
    // sound would fail as well as a log line. BannerAdClicked and InterstitialAdClosed also write
    // no log line but are not in this list, because they do have effects.
    EXPECT_EQ(w.journal().events.size(), from);
    EXPECT_FALSE(AdController::watchMovie);
}

TEST_F(AdWorld, ARewardRaisesWatchMovieAndClearsPauseAndTheHintCountWhateverTheyWere) {
    // 0 starts with everything already clear, while 1 and 7 start with watchMovie and `pause`
    // raised and a hint count to wipe. With 7, the count must go to 0 rather than down by one.
    for (int before : {0, 1, 7}) {
        AdController::watchMovie = before != 0;
        prefs().SetInt("pause", before == 0 ? 0 : 1);
        prefs().SetInt("showHintCount", before);
        ASSERT_EQ(Mediation().Raise("RewardedVideoAdRewarded", {"1", "reward"}), "");
        EXPECT_TRUE(AdController::watchMovie) << before;
        EXPECT_EQ(prefs().GetInt("pause", -1), 0) << before;
        EXPECT_EQ(prefs().GetInt("showHintCount", -1), 0) << before;
    }
}

TEST_F(AdWorld, ABannerClickLowersTheResumeCountAndReloadsTheSdksBanner) {
    prefs().SetInt("PausedCount", 0);
    const size_t from = w.journal().events.size();
    ASSERT_EQ(Mediation().Raise("BannerAdClicked", {}), "");
    // The count is allowed below zero: 0 becomes -1. Stopping it at 0 would make the following
    // resume count 1 for a trip that the ad itself caused.
    EXPECT_EQ(prefs().GetInt("PausedCount", -99), -1);
    EXPECT_EQ(AdCallsSince(w.journal(), from),
              (std::vector<AdCall>{{"mediation", "destroyBanner", json::array()},
                                   {"mediation", "loadBanner", {"banner", "bottom"}}}));
    // The click took the player out of the game: the resume brings it back to 0.
    w.engine().Pause();
    w.engine().Resume();
    EXPECT_EQ(prefs().GetInt("PausedCount", -99), 0);
}

TEST_F(AdWorld, FullScreenAdsStopTheMusicAndBringTheMusicBackOnClose) {
    // Before any music was asked for, an interstitial's close plays "game".
    size_t from = w.journal().events.size();
    ASSERT_EQ(Mediation().Raise("InterstitialAdClosed", {}), "");
    auto bgm = EventsSince(w.journal(), "bgm", from);
    ASSERT_EQ(bgm.size(), 1u);
    EXPECT_EQ(bgm[0].members.at("name"), "game");

    // Interstitial: opened stops every sound; closed plays the music last
    // asked for, the music of the screen that is up, and loads the next, every time.
    InFrame(w, [] { game::Sound::PlayBGM("Map", 1.0f); });
    from = w.journal().events.size();
    ASSERT_EQ(Mediation().Raise("InterstitialAdOpened", {}), "");
    // One stop event is expected because one piece, "Map", is playing when the ad opens.
    const auto stops = EventsSince(w.journal(), "sound-stop", from);
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_EQ(stops[0].members.at("name"), "Map");
    for (int round = 0; round < 2; ++round) {
        // A close starts music only if none is playing, as the check after the loop shows, so it
        // is silenced first and given 40 frames. The second round shows that "Map" is still
        // remembered after being stopped and started again.
        InFrame(w, [] { game::Sound::StopAllSound(); });
        w.Frames(40);
        from = w.journal().events.size();
        ASSERT_EQ(Mediation().Raise("InterstitialAdClosed", {}), "");
        bgm = EventsSince(w.journal(), "bgm", from);
        ASSERT_EQ(bgm.size(), 1u) << round;
        EXPECT_EQ(bgm[0].members.at("name"), "Map");
        EXPECT_EQ(bgm[0].members.at("volume"), 1.0);
        EXPECT_EQ(AdCallsSince(w.journal(), from),
                  (std::vector<AdCall>{{"mediation", "loadInterstitial", json::array()}}));
    }
    // Music that plays on is not restarted.
    from = w.journal().events.size();
    ASSERT_EQ(Mediation().Raise("InterstitialAdClosed", {}), "");
    EXPECT_TRUE(EventsSince(w.journal(), "bgm", from).empty());

    // Rewarded video: closed plays "game".
    InFrame(w, [] { game::Sound::StopAllSound(); });
    w.Frames(40);
    from = w.journal().events.size();
    // "Map" was the last music asked for, yet this handler plays "game": unlike the interstitial's
    // close, it does not bring back the earlier music.
    ASSERT_EQ(Mediation().Raise("RewardedVideoAdClosed", {}), "");
    bgm = EventsSince(w.journal(), "bgm", from);
    ASSERT_EQ(bgm.size(), 1u);
    EXPECT_EQ(bgm[0].members.at("name"), "game");
}

// The road of a video from the show call: the stand-in answers by its policy.
TEST_F(AdWorld, AVideoWatchedToItsEndPaysOnceAndASkippedOrFailedOneNever) {
    using Outcome = sdk::StandInMediation::VideoOutcome;
    struct Case {
        const char* name;
        Outcome outcome;
        bool rewards;
        // Log lines of the video, in order.
        std::vector<std::string> logs;
        bool music;
    };
    const Case cases[] = {
        {"reward", Outcome::Reward, true,
         {"Tester 開いた", "Tester 開始", "Tester 終了False", "Tester 報酬を受ける1 name = reward", "Tester 閉じたTrue"},
         true},
        {"skip", Outcome::Skip, false, {"Tester 開いた", "Tester 開始", "Tester 閉じたFalse"}, true},
        {"fail", Outcome::Fail, false, {"Tester 失敗509, description : no fill"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one world, and the reward case leaves watchMovie true and both stored
        // values at 0. Setting them again makes the skip and fail cases prove that nothing was
        // paid.
        AdController::watchMovie = false;
        prefs().SetInt("showHintCount", 3);
        prefs().SetInt("pause", 1);
        Mediation().SetVideoOutcome(c.outcome);
        InFrame(w, [] { game::Sound::StopAllSound(); });
        w.Frames(40);
        const size_t from = w.journal().events.size();
        const uint64_t shown = InFrame(w, [] { AdController::ShowMovieAd(); });
        // Opened in the frame after the call; the reward 5 s of game time after that.
        const uint64_t rewardFrame = shown + 1 + 300;
        // Stops with the reward frame next to run, so watchMovie must still be false. The single
        // frame after it pays, and the 200 more leave time for the close and for any second
        // payment to show up in the logs.
        game_test::RunUntilNext(w, rewardFrame);
        EXPECT_FALSE(AdController::watchMovie);
        w.Frames(1);
        w.Frames(200);
        EXPECT_EQ(AdController::watchMovie, c.rewards);
        EXPECT_EQ(prefs().GetInt("showHintCount", -1), c.rewards ? 0 : 3);
        EXPECT_EQ(prefs().GetInt("pause", -1), c.rewards ? 0 : 1);
        std::vector<std::string> logs;
        for (const auto& e : EventsSince(w.journal(), "log", from)) {
            const std::string t = e.members.at("text");
            // Keeps just the receiver's own lines, so other log text written in these frames does
            // not disturb the comparison. The ended line says False and the closed line True
            // because the reward comes between them.
            if (t.rfind("Tester ", 0) == 0) logs.push_back(t);
        }
        EXPECT_EQ(logs, c.logs);
        for (const auto& e : EventsSince(w.journal(), "log", from)) {
            if (e.members.at("text") == "Tester 報酬を受ける1 name = reward") {
                EXPECT_EQ(e.f, rewardFrame);
            }
        }
        const auto bgm = EventsSince(w.journal(), "bgm", from);
        // A failed video is neither opened nor closed, so no music starts for it. A skipped one is
        // closed and brings "game" back just as a rewarded one does.
        EXPECT_EQ(bgm.size(), c.music ? 1u : 0u);
        if (!bgm.empty()) {
            EXPECT_EQ(bgm[0].members.at("name"), "game");
        }
    }
}

TEST(AdEventReceiver, ADestroyedReceiverIsNoLongerCalled) {
    TestWorld w;
    AddAdObjects(w);
    w.Frames(5);
    engine::GameObject* receiver = w.engine().Find("VideoScript");
    ASSERT_NE(receiver, nullptr);
    // The frame after Destroy lets the removal take effect before the event is raised.
    w.engine().Destroy(*receiver);
    w.Frames(1);
    const size_t from = w.journal().events.size();
    // The mediation still accepts the event with the receiver gone. An unchanged watchMovie and an
    // empty log show that the handler was detached along with its object.
    ASSERT_EQ(Mediation().Raise("RewardedVideoAdRewarded", {"1", "reward"}), "");
    EXPECT_FALSE(AdController::watchMovie);
    EXPECT_TRUE(LogsSince(w.journal(), from).empty());
}

}  // namespace
