// The decorative animations: the story characters, the title art and the
// small looping pieces of scenery, checked on the game's own scenes at exact
// frame times (every frame is 1/60 s; a sequence built in a component's first
// run has advanced by n/60 s after n frames).

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "anim/CharactorAnimationController.h"
#include "anim/LoopAnimations.h"
#include "anim/TitleAnimations.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Ui.h"
#include "tests/game/GameTestSupport.h"

namespace {

using game_test::TestWorld;

// Plays animations in a TestWorld and compares positions, angles, scales and image alpha with the
// values their schedules predict. Scene tests load through the SceneAnimation fixture; tables of
// Sample rows go to Check, which steps the world with RunTo and fetches each value with Read. Time
// only runs forward and elapsed is the fixture's clock, so rows must be in time order. Schedules
// with drawn times are compared with the formulas MoleY and ToolZ, once one frame has let the
// components draw. Tests that need other settings build their own objects inactive and switch them
// on last.
constexpr float kTolerance = 0.02f;

// The default ease of every step.
float OutQuad(float u) { return u * (2.0f - u); }

// Rounds instead of truncating, because a product such as 4.15 * 60 may land a hair below 249 and
// would then lose a whole frame.
int FramesOf(double seconds) { return static_cast<int>(std::lround(seconds * 60.0)); }

// A new enumerator needs a case in both ValueName and Read; without one they fall through to "?"
// and 0.
enum class Value { X, Y, RotY, RotZ, ScaleX, ScaleY, Alpha };

const char* ValueName(Value v) {
    switch (v) {
        case Value::X: return "x";
        case Value::Y: return "y";
        case Value::RotY: return "rotation y";
        case Value::RotZ: return "rotation z";
        case Value::ScaleX: return "scale x";
        case Value::ScaleY: return "scale y";
        case Value::Alpha: return "alpha";
    }
    return "?";
}

// Positions, angles and scales are the local ones, so expected values are relative to the object's
// parent.
float Read(engine::GameObject& o, Value v) {
    const engine::Transform& t = o.transform();
    switch (v) {
        case Value::X: return t.localPosition.x;
        case Value::Y: return t.localPosition.y;
        case Value::RotY: return t.localEulerAngles.y;
        case Value::RotZ: return t.localEulerAngles.z;
        case Value::ScaleX: return t.localScale.x;
        case Value::ScaleY: return t.localScale.y;
        case Value::Alpha: {
            const engine::Image* image = o.GetComponent<engine::Image>();
            // An alpha of -1 lies outside the 0 to 1 that the tables expect, so an object without
            // an Image fails its check instead of passing as invisible.
            return image != nullptr ? image->color.a : -1.0f;
        }
    }
    return 0.0f;
}

// One expected value of one object at one moment after the first run.
struct Sample {
    // Counted from the scene load, not from the previous row; RunTo turns it into a frame number.
    double seconds;
    const char* object;
    Value value;
    float expected;
};

// A booted world in which a scene of the game has just been loaded; its
// components run first in the next frame.
class SceneAnimation : public ::testing::Test {
protected:
    // The seed has to be in the options before the world is built, so it goes through Options in
    // the initializer list and cannot be set later in SetUp.
    explicit SceneAnimation(uint64_t seed = TestWorld::DefaultOptions().seed) : w(Options(seed)) {}
    static app::Options Options(uint64_t seed) {
        app::Options o = TestWorld::DefaultOptions();
        o.seed = seed;
        return o;
    }

    // The scene is loaded afresh after the boot, even when it is the title itself, so that frame 0
    // of elapsed is a new load and not some frame of the boot.
    void Load(const std::string& scene) {
        game_test::BootToTitle(w);
        w.engine().LoadSceneNow(scene);
        elapsed = 0;
    }
    // Runs frames until `seconds` of animation time have passed.
    void RunTo(double seconds) {
        // The target is a frame number since the load and only the difference is run. Rows with
        // the same time therefore read the same frame: after 4.15 s (frame 249) a second row at
        // 4.15 s runs 0 frames.
        const int target = FramesOf(seconds);
        ASSERT_GE(target, elapsed) << "samples must be in time order";
        w.Frames(target - elapsed);
        elapsed = target;
    }
    engine::GameObject& Object(const std::string& name) {
        engine::GameObject* o = w.engine().Find(name);
        EXPECT_NE(o, nullptr) << name;
        return *o;
    }
    void Check(const std::vector<Sample>& samples) {
        for (const Sample& s : samples) {
            RunTo(s.seconds);
            EXPECT_NEAR(Read(Object(s.object), s.value), s.expected, kTolerance)
                << s.object << " " << ValueName(s.value) << " at " << s.seconds << " s";
        }
    }
    TestWorld w;
    // Frames run since Load. Only Load and RunTo keep it up to date, so a test that calls w.Frames
    // itself must either correct it, as MapScenery::SetUp does, or not use RunTo afterwards.
    int elapsed = 0;
};

// ----- the clear screen's characters

class CharacterAnimation : public SceneAnimation {
protected:
    void SetUp() override { Load("ClearScene"); }
};

TEST_F(CharacterAnimation, BlackCatsStepAsideInTurnAndComeBackInReverse) {
    // Half the time of an OutQuad step covers 0.5 * 1.5 = 0.75 of the way, so a linear ease would
    // be caught at each midpoint.
    const float half = OutQuad(0.5f);
    // Each move lasts 0.3 s and is sampled at its midpoint. BlackCat1 leaves at 4.0 s, so at 4.15
    // s it stands at 417 - 75 = 342. The way back ends at 7.8 s, which is the length of a pass:
    // 7.8 + 4.15 gives the last row's 11.95 s.
    Check({
        {3.9, "BlackCat1", Value::X, 417.0f},
        {4.15, "BlackCat1", Value::X, 417.0f - 100.0f * half},
        {4.15, "BlackCat2", Value::X, 430.0f},
        {4.3, "BlackCat1", Value::X, 317.0f},
        {4.45, "BlackCat2", Value::X, 430.0f - 100.0f * half},
        {4.75, "BlackCat3", Value::X, 445.0f - 100.0f * half},
        {4.9, "BlackCat3", Value::X, 345.0f},
        {6.85, "BlackCat3", Value::X, 345.0f},
        {7.05, "BlackCat3", Value::X, 345.0f + 100.0f * half},
        {7.05, "BlackCat1", Value::X, 317.0f},
        {7.45, "BlackCat1", Value::X, 317.0f},
        {7.65, "BlackCat1", Value::X, 317.0f + 100.0f * half},
        {7.8, "BlackCat1", Value::X, 417.0f},
        {7.8, "BlackCat1", Value::Y, -650.0f},
        // The second pass repeats the first, delay included.
        {11.95, "BlackCat1", Value::X, 417.0f - 100.0f * half},
    });
}

TEST_F(CharacterAnimation, SeagullBossWhiteCatAndHeartFollowTheirTables) {
    const float q = OutQuad(0.5f);
    // Four objects run side by side, so the rows are sorted by time and not by object. The
    // seagull's pass takes 4 s, which puts the last row at 4 * 4 + 3.15 = 19.15 s, the same point
    // as its first row; an error that grew with each pass would show there.
    Check({
        {1.25, "Boss", Value::X, 290.0f - 90.0f * q},
        {2.0, "Boss", Value::X, 200.0f},
        {3.15, "Seagull", Value::RotZ, 15.0f * q},
        {3.4, "Seagull", Value::RotZ, 15.0f - 5.0f * q},
        {3.55, "Boss", Value::RotY, 180.0f},
        {4.0, "Seagull", Value::RotZ, 0.0f},
        {4.95, "Heart", Value::Alpha, 0.0f},
        {5.05, "Heart", Value::Alpha, q},
        {5.1, "Heart", Value::Alpha, 1.0f},
        {5.35, "WhiteCat", Value::RotZ, 20.0f * q},
        {6.55, "Heart", Value::Y, -875.0f - 10.0f * q},
        {6.85, "Heart", Value::Y, -885.0f + 10.0f * q},
        {7.05, "Boss", Value::X, 290.0f},
        {7.05, "Boss", Value::RotY, 0.0f},
        {7.95, "WhiteCat", Value::RotZ, 20.0f - 20.0f * q},
        {8.2, "WhiteCat", Value::RotZ, 0.0f},
        {9.05, "Heart", Value::X, 20.0f + 20.0f * q},
        {9.05, "Heart", Value::Y, -885.0f + 60.0f * q},
        {9.05, "Heart", Value::Alpha, 1.0f - q},
        {9.8, "Heart", Value::Alpha, 0.0f},
        // A new pass: the heart waits, invisible, where it started.
        {10.0, "Heart", Value::Y, -875.0f},
        {10.0, "Heart", Value::Alpha, 0.0f},
        // The fifth pass of the seagull begins at 16 s.
        {19.15, "Seagull", Value::RotZ, 15.0f * q},
    });
}

TEST_F(CharacterAnimation, LoopsJoinWithoutAJump) {
    // The largest honest step is the first frame of a 0.3 s, 100-unit move
    // (about 11 units); a loop that restarted from a value other than its
    // rest would jump by the whole distance.
    struct Case {
        const char* object;
        Value value;
        float limit;
    };
    // Each limit sits above the object's steepest regular frame and below a full jump. The heart's
    // 0.1 s fade has 6 frames, and its first covers 1/6 * (2 - 1/6), about 0.31 of the alpha,
    // which stays under 0.5.
    const std::vector<Case> cases = {
        {"BlackCat1", Value::X, 15.0f}, {"BlackCat3", Value::X, 15.0f}, {"Boss", Value::X, 5.0f},
        {"Seagull", Value::RotZ, 3.0f}, {"WhiteCat", Value::RotZ, 3.0f}, {"Heart", Value::Alpha, 0.5f},
    };
    // Two passes of the longest sequence cover every loop end at least once.
    std::vector<float> largest(cases.size(), 0.0f);
    std::vector<float> last;
    // Read before the components have run for the first time, so a first run that moved an object
    // away from its scene value would count as a step too.
    for (const Case& c : cases) last.push_back(Read(Object(c.object), c.value));
    // The heart's pass of 9.8 s is the longest, so 19.6 s is two of them, or 1176 frames.
    for (int i = 0; i < FramesOf(19.6); ++i) {
        // Single frames are needed here: over a longer stride, ordinary movement would add up and
        // hide or imitate a jump.
        w.Frames(1);
        for (size_t k = 0; k < cases.size(); ++k) {
            const float now = Read(Object(cases[k].object), cases[k].value);
            largest[k] = std::max(largest[k], std::fabs(now - last[k]));
            last[k] = now;
        }
    }
    for (size_t k = 0; k < cases.size(); ++k) {
        EXPECT_LE(largest[k], cases[k].limit) << cases[k].object << " " << ValueName(cases[k].value);
        // An object that stands still would meet the upper limit, so it must also have moved at
        // least once.
        EXPECT_GT(largest[k], 0.0f) << cases[k].object << " never moved";
    }
}

TEST_F(CharacterAnimation, DestroyingTheirObjectDropsTheSequences) {
    // The sequences are built in the components' first run, so some frames must pass before they
    // can be counted.
    RunTo(1.0);
    engine::Tweens& tweens = w.engine().tweens();
    const size_t running = tweens.ActiveCount();
    // One character gone: the others keep their schedule.
    w.engine().Destroy(Object("BlackCat1"));
    // BlackCat1's own step, from 4.0 to 4.3 s, has come and gone by now. BlackCat2 must still move
    // on time, halfway through its step from 4.3 to 4.6 s.
    RunTo(4.45);
    EXPECT_NEAR(Read(Object("BlackCat2"), Value::X), 430.0f - 100.0f * OutQuad(0.5f), kTolerance);
    // The count is unchanged because the sequences belong to the holder and not to the cat they
    // move.
    EXPECT_EQ(tweens.ActiveCount(), running);
    // The holder gone: its five sequences go with it.
    w.engine().Destroy(Object("ClearCat"));
    RunTo(4.5);
    EXPECT_EQ(tweens.ActiveCount(), running - 5);
    // Nothing is compared here. The run goes past 7.8 s, where the cats' next pass would start, so
    // that a leftover step on a destroyed object has the chance to show itself.
    RunTo(12.0);
}

// ----- the title art

class TitleArtAnimation : public SceneAnimation {
protected:
    void SetUp() override { Load("TitleScene"); }
};

TEST_F(TitleArtAnimation, BossCatMouseAndShineFollowTheirTables) {
    const float q = OutQuad(0.5f);
    // The mouse falls in 0.4 s but its shadow takes 0.5 s, both from 2.6 s. At 2.8 s the mouse is
    // halfway and the shadow only at 0.4 of its time, or 0.64 of its way: -20 + 12.8 = -7.2. The
    // tail repeats after 2.8 s (2.1 and 4.9 s), the boss after 9.5 s (3.25 and 12.75 s).
    Check({
        {2.05, "Mouse", Value::ScaleY, 120.0f - 10.0f * q},
        {2.1, "Tail", Value::RotZ, -20.0f * q},
        {2.35, "Mouse", Value::Y, -317.0f + 100.0f * q},
        {2.35, "Mouse", Value::ScaleY, 110.0f + 10.0f * q},
        {2.35, "MouseShadow", Value::Y, -20.0f * q},
        {2.6, "Mouse", Value::Y, -217.0f},
        {2.8, "Mouse", Value::Y, -217.0f - 100.0f * q},
        {2.8, "MouseShadow", Value::Y, -20.0f + 20.0f * OutQuad(0.4f)},
        {2.8, "Tail", Value::RotZ, 0.0f},
        // Landed at 3.0 s; the squash waits for the shadow until 3.1 s.
        {3.05, "Mouse", Value::Y, -317.0f},
        {3.05, "Mouse", Value::ScaleY, 120.0f},
        {3.15, "Mouse", Value::ScaleY, 120.0f - 10.0f * q},
        {3.25, "Boss", Value::RotZ, 20.0f * q},
        {3.3, "Mouse", Value::ScaleY, 120.0f},
        {3.5, "Hand", Value::ScaleX, 120.0f + 10.0f * OutQuad(0.5f)},
        {4.0, "Hand", Value::ScaleY, 130.0f},
        {4.9, "Tail", Value::RotZ, -20.0f * q},
        {5.0, "Boss", Value::RotZ, 0.0f},
        {5.0, "Hand", Value::ScaleX, 120.0f},
        {5.5, "BossCart", Value::X, 175.0f},
        {5.75, "BossCart", Value::X, 175.0f - 175.0f * q},
        {6.0, "BossCart", Value::X, 0.0f},
        {8.95, "BossCart", Value::X, 0.0f},
        {9.25, "BossCart", Value::X, 175.0f * q},
        {9.5, "BossCart", Value::X, 175.0f},
        {12.75, "Boss", Value::RotZ, 20.0f * q},
    });
}

TEST_F(TitleArtAnimation, ShineWaitsItsTimeInTheDarkEveryPass) {
    const auto* shine = Object("TitleShine").GetComponent<TitleShineAnimationController>();
    ASSERT_NE(shine, nullptr);
    // Taken from the scene's component, so the table below follows the scene when its wait is
    // changed.
    const double wait = shine->waitTime;
    // The first row lies 0.1 s before the end of the wait, a time that would be negative without a
    // wait.
    ASSERT_GT(wait, 0.0);
    const float q = OutQuad(0.5f);
    // A pass is the wait, one second up and one second down, so the second pass starts at wait + 2
    // and stays dark until 2 * wait + 2. The last two rows lie on either side of that moment.
    Check({
        {wait - 0.1, "TitleShine", Value::Alpha, 0.0f},
        {wait + 0.5, "TitleShine", Value::Alpha, q},
        {wait + 1.0, "TitleShine", Value::Alpha, 1.0f},
        {wait + 1.5, "TitleShine", Value::Alpha, 1.0f - q},
        {wait + 2.0, "TitleShine", Value::Alpha, 0.0f},
        {2.0 * wait + 1.9, "TitleShine", Value::Alpha, 0.0f},
        {2.0 * wait + 2.5, "TitleShine", Value::Alpha, q},
    });
}

// A shine with no wait pulses without pause; built on its own, since the
// title's shine has its wait set in the scene.
TEST(TitleShine, WithoutWaitPulsesUpAndDownWithoutPause) {
    TestWorld w;
    game_test::BootToTitle(w);
    engine::Image* image = nullptr;
    game_test::InFrame(w, [&] {
        engine::GameObject& o = w.engine().CreateObject("LoneShine");
        w.engine().DontDestroyOnLoad(o);
        // Inactive while it is put together, so that the start alpha and the zero wait are in
        // place before the controller first runs.
        o.SetActive(false);
        image = &o.AddComponent<engine::Image>();
        image->color.a = 0.0f;
        o.AddComponent<TitleShineAnimationController>().waitTime = 0.0f;
        o.SetActive(true);
    });
    const float q = OutQuad(0.5f);
    // One pass is 120 frames. Frame 150 is the middle of the second rise, where a pause between
    // passes would leave the alpha too low.
    const std::vector<std::pair<int, float>> samples = {{30, q}, {60, 1.0f}, {90, 1.0f - q}, {120, 0.0f}, {150, q}};
    int at = 0;
    for (const auto& [frame, alpha] : samples) {
        w.Frames(frame - at);
        at = frame;
        EXPECT_NEAR(image->color.a, alpha, kTolerance) << "frame " << frame;
    }
}

// ----- the scenery of the stage map

// The expected local y of a mole risen `rise` units, `seconds` after its
// first run, for its drawn times.
float MoleY(float rest, double seconds, double wait, double stay) {
    // The 1.0 is half a second of rising plus half a second of sinking.
    const double pass = wait + stay + 1.0;
    // With a wait of 4 s and a stay of 2 s a pass is 7 s. At 11.25 s t is 4.25, halfway through
    // the rise, so the mole is 0.75 * 60 = 45 units above its rest.
    const double t = std::fmod(seconds, pass);
    if (t < wait) return rest;
    if (t < wait + 0.5) return rest + 60.0f * OutQuad(static_cast<float>((t - wait) / 0.5));
    if (t < wait + 0.5 + stay) return rest + 60.0f;
    return rest + 60.0f - 60.0f * OutQuad(static_cast<float>((t - wait - 0.5 - stay) / 0.5));
}

// The tool rests for its wait and then makes four swings of 0.2 s, between 0 and 10 degrees. With
// a wait of 3 s, t = 3.5 is 0.5 s in: step 2, half done, which gives 7.5 degrees.
float ToolZ(double seconds, double wait) {
    const double t = std::fmod(seconds, wait + 0.8);
    if (t < wait) return 0.0f;
    const double into = t - wait;
    const int step = static_cast<int>(into / 0.2);
    const float u = OutQuad(static_cast<float>((into - 0.2 * step) / 0.2));
    // Even steps tilt away from zero and odd ones return, so the fourth ends at 0, where the next
    // wait begins.
    return (step % 2 == 0) ? 10.0f * u : 10.0f - 10.0f * u;
}

class MapScenery : public SceneAnimation {
protected:
    explicit MapScenery(uint64_t seed = TestWorld::DefaultOptions().seed) : SceneAnimation(seed) {}
    void SetUp() override {
        Load("MapScene");
        // The components draw their times in their first run, so one frame must pass before a test
        // may read them. Setting elapsed to 1 keeps that frame in the clock.
        w.Frames(1);
        elapsed = 1;
    }
    // The times drawn by the scenery's components, in scene order.
    std::vector<float> DrawnTimes() {
        std::vector<float> out;
        for (const char* name : {"Mole1", "Mole2"}) {
            const auto* m = Object(name).GetComponent<MoleAnimationController>();
            out.push_back(m->waitTime);
            out.push_back(m->stayTime);
        }
        // The order is wait and stay of each mole, then the tool's wait. The replay test builds
        // its lists in the same order, which its comparisons rely on.
        out.push_back(Object("Tool1").GetComponent<ToolAnimationController>()->waitTime);
        return out;
    }
};

TEST_F(MapScenery, MolesAndToolKeepToTheirDrawnTimesPassAfterPass) {
    auto* mole1 = Object("Mole1").GetComponent<MoleAnimationController>();
    auto* mole2 = Object("Mole2").GetComponent<MoleAnimationController>();
    auto* tool = Object("Tool1").GetComponent<ToolAnimationController>();
    ASSERT_TRUE(mole1 != nullptr && mole2 != nullptr && tool != nullptr);
    for (const auto* m : {mole1, mole2}) {
        EXPECT_GE(m->waitTime, 3.0f);
        EXPECT_LE(m->waitTime, 11.0f);
        EXPECT_GE(m->stayTime, 1.0f);
        EXPECT_LE(m->stayTime, 4.0f);
    }
    EXPECT_GE(tool->waitTime, 3.0f);
    EXPECT_LE(tool->waitTime, 8.0f);
    // Each mole draws its own times.
    EXPECT_NE(mole1->waitTime, mole2->waitTime);
    const float rest1 = 708.0f;
    const float rest2 = 1488.0f;
    // Two passes of the longest mole, every frame.
    const double span = 2.0 * (std::max(mole1->waitTime + mole1->stayTime, mole2->waitTime + mole2->stayTime) + 1.0);
    // Holds the first frame that is off schedule, or -1. The loop stops there, so one late mole
    // gives one failure and not hundreds.
    int worst = -1;
    for (int f = elapsed; f <= FramesOf(span); ++f) {
        RunTo(f / 60.0);
        const double t = f / 60.0;
        // A mole covers almost 4 units in the first frame of its rise and the tool more than 1.5
        // degrees in the first of a swing, so a margin of 0.5 still catches a shift of a single
        // frame.
        const bool ok = std::fabs(Object("Mole1").transform().localPosition.y -
                                  MoleY(rest1, t, mole1->waitTime, mole1->stayTime)) < 0.5f &&
                        std::fabs(Object("Mole2").transform().localPosition.y -
                                  MoleY(rest2, t, mole2->waitTime, mole2->stayTime)) < 0.5f &&
                        std::fabs(Object("Tool1").transform().localEulerAngles.z - ToolZ(t, tool->waitTime)) < 0.5f;
        if (!ok) {
            worst = f;
            break;
        }
    }
    EXPECT_EQ(worst, -1) << "off schedule at frame " << worst;
}

TEST_F(MapScenery, FootprintsAppearAndFadeInTurn) {
    const float q = OutQuad(0.5f);
    // Each print fades in over 0.1 s, and they fade out in the same order. The last is gone at
    // 11.8 s, the length of a pass, so the first print's midpoint at 4.05 s returns at 15.85 s.
    Check({
        {3.95, "Footprint1", Value::Alpha, 0.0f},
        {4.05, "Footprint1", Value::Alpha, q},
        {4.1, "Footprint1", Value::Alpha, 1.0f},
        {5.1, "Footprint2", Value::Alpha, 0.0f},
        {5.2, "Footprint2", Value::Alpha, 1.0f},
        {6.3, "Footprint3", Value::Alpha, 1.0f},
        {8.3, "Footprint1", Value::Alpha, 1.0f},
        {8.55, "Footprint1", Value::Alpha, 1.0f - q},
        {8.8, "Footprint1", Value::Alpha, 0.0f},
        {8.8, "Footprint2", Value::Alpha, 1.0f},
        {10.3, "Footprint2", Value::Alpha, 0.0f},
        {10.3, "Footprint3", Value::Alpha, 1.0f},
        {11.8, "Footprint3", Value::Alpha, 0.0f},
        // The next pass starts invisible and waits its 4 s again.
        {15.75, "Footprint1", Value::Alpha, 0.0f},
        {15.85, "Footprint1", Value::Alpha, q},
    });
}

class MapSceneryOtherSeed : public MapScenery {
protected:
    // One more than the default differs from it whatever the default is.
    MapSceneryOtherSeed() : MapScenery(TestWorld::DefaultOptions().seed + 1) {}
};

TEST_F(MapSceneryOtherSeed, ASeedReplaysTheSameTimesAndAnotherSeedDrawsOthers) {
    // Copied out before the other worlds are built; the fixture's own world is not run again after
    // this.
    const std::vector<float> other = DrawnTimes();
    // The default seed, twice.
    std::vector<std::vector<float>> runs;
    for (int i = 0; i < 2; ++i) {
        TestWorld again;
        game_test::BootToTitle(again);
        again.engine().LoadSceneNow("MapScene");
        again.Frames(1);
        std::vector<float> times;
        for (const char* name : {"Mole1", "Mole2"}) {
            const auto* m = again.engine().Find(name)->GetComponent<MoleAnimationController>();
            times.push_back(m->waitTime);
            times.push_back(m->stayTime);
        }
        times.push_back(again.engine().Find("Tool1")->GetComponent<ToolAnimationController>()->waitTime);
        runs.push_back(times);
    }
    // Exact equality is intended: the same seed must give the same floats bit for bit. Against the
    // other seed, one differing time is enough.
    EXPECT_EQ(runs[0], runs[1]);
    EXPECT_NE(runs[0], other);
}

// ----- footprints of another kind

TEST(FootprintKinds, OnlyKindOneAnimates) {
    struct Case {
        int actionType;
        bool animates;
    };
    // Every kind gets a world of its own, so the frame count starts anew and no prints are left
    // from the kind before.
    for (const Case c : {Case{1, true}, Case{0, false}, Case{2, false}}) {
        TestWorld w;
        game_test::BootToTitle(w);
        std::vector<engine::Image*> prints;
        game_test::InFrame(w, [&] {
            engine::GameObject& holder = w.engine().CreateObject("Prints");
            w.engine().DontDestroyOnLoad(holder);
            // The kind and the three children must be set before the component first runs, so the
            // holder is activated only at the end.
            holder.SetActive(false);
            auto& f = holder.AddComponent<FootprintAnimationController>();
            f.actionType = c.actionType;
            for (int i = 0; i < 3; ++i) {
                engine::GameObject& p = w.engine().CreateObject("Print" + std::to_string(i));
                p.SetParent(&holder);
                engine::Image& image = p.AddComponent<engine::Image>();
                image.color.a = 0.0f;
                prints.push_back(&image);
                f.childObject.push_back(&p);
            }
            holder.SetActive(true);
        });
        // At 4.1 s the first print of kind 1 has just finished its fade, while the second would
        // not start before 5.1 s. So prints[0] tells the kinds apart and prints[1] must be dark in
        // all of them.
        w.Frames(FramesOf(4.1));
        EXPECT_NEAR(prints[0]->color.a, c.animates ? 1.0f : 0.0f, kTolerance) << "kind " << c.actionType;
        EXPECT_NEAR(prints[1]->color.a, 0.0f, kTolerance) << "kind " << c.actionType;
    }
}

}  // namespace
