// The black-out fader, frame by frame: darkening, lightening, the forced
// stop, and the scene change that runs both over a scene load.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "boot/BlackOutController.h"
#include "boot/LayoutController.h"
#include "engine/ui/Ui.h"
#include "tests/game/GameTestSupport.h"

namespace {

using game::BlackOutController;
using game_test::InFrame;
using game_test::TestWorld;

struct FaderState {
    bool active = false;
    float alpha = 0.0f;
    bool busy = false;
};

FaderState Fader() {
    FaderState s;
    s.active = BlackOutController::GO && BlackOutController::GO->activeSelf();
    s.alpha = BlackOutController::SR != nullptr ? BlackOutController::SR->color.a : -1.0f;
    s.busy = BlackOutController::isBlackOuting;
    return s;
}

class FaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        game_test::BootToTitle(w);
        ASSERT_TRUE(BlackOutController::GO);
        ASSERT_NE(BlackOutController::SR, nullptr);
    }
    TestWorld w;
};

TEST_F(FaderTest, StartsHidden) {
    const FaderState s = Fader();
    EXPECT_FALSE(s.active);
    EXPECT_FALSE(s.busy);
}

TEST_F(FaderTest, ToBlackRisesOneFourteenthPerFrameAndFinishesOnceInThe14thFrameAfter) {
    std::vector<uint64_t> finished;
    const uint64_t c = InFrame(w, [&] { BlackOutController::ToBlack([&] { finished.push_back(w.engine().frame()); }); });
    // Sampled at the end of frames c, c + 1, ..., c + 13.
    for (int k = 0; k <= 13; ++k) {
        const FaderState s = Fader();
        EXPECT_TRUE(s.active) << "frame c+" << k;
        EXPECT_TRUE(s.busy) << "frame c+" << k;
        EXPECT_FLOAT_EQ(s.alpha, static_cast<float>(k + 1) / 14.0f) << "frame c+" << k;
        EXPECT_TRUE(finished.empty()) << "finish action ran early, frame c+" << k;
        w.Frames(1);
    }
    ASSERT_EQ(finished, std::vector<uint64_t>{c + 14});
    // Fully black and busy until something lightens it; the action never runs again.
    w.Frames(40);
    EXPECT_EQ(finished.size(), 1u);
    const FaderState s = Fader();
    EXPECT_TRUE(s.active);
    EXPECT_TRUE(s.busy);
    EXPECT_FLOAT_EQ(s.alpha, 1.0f);
}

TEST_F(FaderTest, FromBlackHoldsThreeFramesLightensAndHidesInThe17thFrameAfter) {
    InFrame(w, [] {
        BlackOutController::DirectBlack();
        BlackOutController::FromBlack();
    });
    // k counts frames after the call: sampled at the end of frame c + k.
    for (int k = 0; k <= 16; ++k) {
        const float expected = k < 3 ? 1.0f : 1.0f - static_cast<float>(k - 2) / 14.0f;
        const FaderState s = Fader();
        EXPECT_TRUE(s.active) << "frame c+" << k;
        EXPECT_TRUE(s.busy) << "frame c+" << k;
        EXPECT_FLOAT_EQ(s.alpha, expected) << "frame c+" << k;
        w.Frames(1);
    }
    const FaderState end = Fader();
    EXPECT_FALSE(end.active);
    EXPECT_FALSE(end.busy);
    // Nothing shows it again.
    w.Frames(20);
    EXPECT_FALSE(Fader().active);
}

// ForceDisable k frames after ToBlack (0: in the same frame; 13: the first
// fully black frame, one before the finish action is due).
class ForceDisableDuringDarkening : public FaderTest, public ::testing::WithParamInterface<int> {};

TEST_P(ForceDisableDuringDarkening, FinishActionNeverRunsAndTheFaderIsHidden) {
    const int k = GetParam();
    int finished = 0;
    auto darken = [&] { BlackOutController::ToBlack([&] { ++finished; }); };
    if (k == 0) {
        InFrame(w, [&] {
            darken();
            BlackOutController::ForceDisable();
        });
    } else {
        const uint64_t c = InFrame(w, darken);
        game_test::RunUntilNext(w, c + static_cast<uint64_t>(k));
        ASSERT_TRUE(Fader().busy);
        InFrame(w, [] { BlackOutController::ForceDisable(); });
    }
    EXPECT_FALSE(Fader().active);
    EXPECT_FALSE(Fader().busy);
    w.Frames(40);
    EXPECT_EQ(finished, 0);
    EXPECT_FALSE(Fader().active);
    EXPECT_FALSE(Fader().busy);
}

INSTANTIATE_TEST_SUITE_P(Frames, ForceDisableDuringDarkening, ::testing::Values(0, 1, 7, 13));

TEST_F(FaderTest, ForceDisableDuringLighteningHidesForGood) {
    const uint64_t c = InFrame(w, [] { game::LayoutController::ChangeScene("TitleScene"); });
    game_test::RunUntilNext(w, c + 20);
    ASSERT_TRUE(Fader().active);
    InFrame(w, [] { BlackOutController::ForceDisable(); });
    EXPECT_FALSE(Fader().active);
    EXPECT_FALSE(Fader().busy);
    w.Frames(30);
    EXPECT_FALSE(Fader().active);
    EXPECT_FALSE(Fader().busy);
}

TEST_F(FaderTest, ChangeSceneLoadsIn14thFrameAndStaysBusyFor31Frames) {
    const size_t mark = w.journal().events.size();
    const uint64_t c = InFrame(w, [] { game::LayoutController::ChangeScene("TitleScene"); });
    // k counts frames after the call: sampled at the end of frame c + k.
    for (int k = 0; k <= 30; ++k) {
        float expected = 1.0f;
        if (k <= 13) expected = static_cast<float>(k + 1) / 14.0f;
        if (k >= 17) expected = 1.0f - static_cast<float>(k - 16) / 14.0f;
        const FaderState s = Fader();
        EXPECT_TRUE(s.busy) << "frame c+" << k;
        EXPECT_TRUE(s.active) << "frame c+" << k;
        EXPECT_FLOAT_EQ(s.alpha, expected) << "frame c+" << k;
        w.Frames(1);
    }
    EXPECT_FALSE(Fader().busy);
    EXPECT_FALSE(Fader().active);
    const auto scenes = game_test::EventsSince(w.journal(), "scene", mark);
    ASSERT_EQ(scenes.size(), 1u);
    EXPECT_EQ(scenes[0].members["name"], "TitleScene");
    EXPECT_EQ(scenes[0].f, c + 14);
    EXPECT_EQ(w.engine().sceneName(), "TitleScene");
}

// ------------------------------------------------------------ one change at a time

// A second ChangeScene k frames after the first (0: in the same frame). The
// first loads in c + 14; the fader holds black in c + 15 .. c + 17 (a request
// in c + 17 comes before that frame's first lightening step) and lightens
// in c + 18 .. c + 31.
struct SecondChange {
    friend void PrintTo(const SecondChange& c, std::ostream* os) { *os << c.name; }
    const char* name = "";
    int k = 0;
    // Frames after c of the second load; 0: there is none.
    int secondLoad = 0;
};

class SecondChangeTest : public FaderTest, public ::testing::WithParamInterface<SecondChange> {};

TEST_P(SecondChangeTest, IgnoredWhileDarkeningDarkensOnFromTheAlphaShownWhileLightening) {
    const SecondChange c = GetParam();
    const size_t mark = w.journal().events.size();
    auto change = [] { game::LayoutController::ChangeScene("TitleScene"); };
    uint64_t first = 0;
    if (c.k == 0) {
        first = InFrame(w, [&] {
            change();
            change();
        });
    } else {
        first = InFrame(w, change);
        game_test::RunUntilNext(w, first + static_cast<uint64_t>(c.k));
        const float shown = Fader().alpha;
        InFrame(w, change);
        // The darkening goes on from what the screen shows, never from clear.
        EXPECT_GE(Fader().alpha, shown);
    }
    // From the second request on the alpha only rises until the load, and
    // the fader stays busy until the lightening after the last load.
    const uint64_t lastLoad = first + static_cast<uint64_t>(c.secondLoad != 0 ? c.secondLoad : 14);
    float previous = Fader().alpha;
    while (w.engine().frame() <= lastLoad) {
        w.Frames(1);
        const FaderState s = Fader();
        EXPECT_TRUE(s.busy) << "frame " << w.engine().frame() - 1;
        if (c.secondLoad != 0) {
            EXPECT_GE(s.alpha, previous) << "frame " << w.engine().frame() - 1;
        }
        previous = s.alpha;
    }
    game_test::RunUntilNext(w, lastLoad + 17);
    EXPECT_TRUE(Fader().busy);
    w.Frames(1);
    EXPECT_FALSE(Fader().busy);
    EXPECT_FALSE(Fader().active);

    std::vector<uint64_t> loads;
    for (const auto& e : game_test::EventsSince(w.journal(), "scene", mark)) loads.push_back(e.f - first);
    std::vector<uint64_t> expected{14};
    if (c.secondLoad != 0) expected.push_back(static_cast<uint64_t>(c.secondLoad));
    EXPECT_EQ(loads, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, SecondChangeTest,
    ::testing::Values(SecondChange{"SameFrame", 0, 0}, SecondChange{"Darkening1", 1, 0},
                      SecondChange{"Darkening7", 7, 0}, SecondChange{"FullyBlack13", 13, 0},
                      // The finish action runs later in that frame.
                      SecondChange{"FrameOfTheLoad", 14, 0},
                      // Black: the darkening starts at 14/14 and loads in the next frame.
                      SecondChange{"Holding15", 15, 16}, SecondChange{"Holding17", 17, 18},
                      // 13/14 shown: one step to black, then the load.
                      SecondChange{"FirstLightened", 18, 19},
                      // 7/14 shown (c + 23): seven steps to black, the load one frame later.
                      SecondChange{"HalfLightened", 24, 31},
                      // Clear shown, the lightening's last step not yet run: a whole darkening.
                      SecondChange{"ClearButNotYetHidden", 31, 45},
                      // The fader is idle again: a change of its own.
                      SecondChange{"Idle", 32, 46}),
    [](const ::testing::TestParamInfo<SecondChange>& i) { return std::string(i.param.name); });

// Whether the screen is covered, as a tap in frame c + k sees it.
TEST_F(FaderTest, CoversFromTheRequestUntilTheLighteningBegins) {
    const uint64_t c = InFrame(w, [] { game::LayoutController::ChangeScene("TitleScene"); });
    for (uint64_t k = 1; k <= 33; ++k) {
        bool covering = false;
        bool busy = false;
        InFrame(w, [&] {
            covering = BlackOutController::IsCovering();
            busy = BlackOutController::isBlackOuting;
        });
        EXPECT_EQ(covering, k <= 17) << "frame c+" << k;
        EXPECT_EQ(busy, k <= 31) << "frame c+" << k;
        ASSERT_EQ(w.engine().frame(), c + k + 1);
    }
    // Black without a fade covers until it is taken away.
    InFrame(w, [] { BlackOutController::DirectBlack(); });
    EXPECT_TRUE(BlackOutController::IsCovering());
    InFrame(w, [] { BlackOutController::ForceDisable(); });
    EXPECT_FALSE(BlackOutController::IsCovering());
}

}  // namespace

namespace {

// Without its template there is no fader: a scene change still happens, at
// once and uncovered, instead of failing on the missing fader.
TEST(FaderMissing, SceneChangeStillHappens) {
    testing_support::TempDir assets;
    game_test::CopyBuildScenes(assets.path());
    std::filesystem::remove(assets.path() / "Prefabs/BlackOut.json");
    game_test::TestWorld w(game_test::OptionsWithAssets(assets.path()));
    w.Boot();
    ASSERT_TRUE(w.RunUntil([&] { return w.engine().sceneName() == "TitleScene"; }));
    EXPECT_EQ(game::BlackOutController::blackOutController, nullptr);
    const uint64_t call = InFrame(w, [] { game::LayoutController::ChangeScene("BootScene"); });
    const auto scenes = w.journal().Of("scene");
    ASSERT_FALSE(scenes.empty());
    EXPECT_EQ(scenes.back().members["name"], "BootScene");
    EXPECT_EQ(scenes.back().f, call);
    EXPECT_FALSE(BlackOutController::isBlackOuting);
}

}  // namespace
