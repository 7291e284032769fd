// Tweens, sequences and eases, stepped by hand on a Tweens of their own; the
// engine is here only because objects belong to one (and for the test of its
// destroy wiring).

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/core/Engine.h"
#include "engine/core/Object.h"
#include "engine/platform/Platform.h"
#include "engine/tween/Ease.h"
#include "engine/tween/Tween.h"

namespace engine {
namespace {

// For values partway through a tween, where float rounding shows. End values are mostly compared
// with EXPECT_EQ instead, because a tween writes its end value as given.
constexpr float kTol = 1e-4f;

// The least an Engine needs to be built here: log text and links are dropped, and audio goes to a
// headless backend that the platform owns.
class QuietPlatform final : public Platform {
public:
    void Log(std::string_view) override {}
    void OpenURL(const std::string&) override {}
    AudioBackend& audio() override { return audio_; }

private:
    HeadlessAudio audio_;
};

// A colour target with no drawing behind it. Its four channels start at different values, so a
// write to the wrong channel changes a number a test can see.
class Swatch final : public ColorTarget {
public:
    Color GetColor() const override { return color; }
    void SetColor(Color c) override { color = c; }
    Color color{0.2f, 0.4f, 0.6f, 1.0f};
};

// Angular distance in degrees, ignoring whole turns.
float AngleApart(float a, float b) {
    // For 350 and 10 the difference is 340, and the smaller of 340 and 20 is 20. For 355 and -5 it
    // is 360, which fmod brings to 0.
    const float d = std::fmod(std::fabs(a - b), 360.0f);
    return std::fmin(d, 360.0f - d);
}

// Tests make tweens on the fixture's own Tweens and move time only through Step, so each moment is
// chosen exactly. That object is separate from engine.tweens(), which only the last test uses.
// Refusals arrive as log lines in a list, where tests count them.
class TweenTest : public ::testing::Test {
protected:
    TweenTest() {
        tweens.SetLog([this](std::string_view text) { logged.emplace_back(text); });
    }

    GameObject& Make(const char* name) { return engine.CreateObject(name); }

    // Steps `count` equal frames.
    void Frames(int count, float dt) {
        for (int i = 0; i < count; ++i) tweens.Step(dt);
    }

    // The platform comes before the engine, which is built with it, and so is also destroyed after
    // it.
    QuietPlatform platform;
    Engine engine{EngineConfig{}, platform};
    Tweens tweens;
    std::vector<std::string> logged;
};

// ------------------------------------------------------------ eases

TEST(Ease, EveryCurveStartsAtZeroAndEndsAtOne) {
    // The cast relies on the eases being numbered from 0 without gaps up to the count.
    for (int i = 0; i < kEaseCount; ++i) {
        const Ease e = static_cast<Ease>(i);
        EXPECT_NEAR(Evaluate(e, 0.0f), 0.0f, 1e-6f) << EaseName(e);
        EXPECT_NEAR(Evaluate(e, 1.0f), 1.0f, 1e-6f) << EaseName(e);
    }
}

// Values worked out apart from the code, which pin the shape of a curve between its fixed ends.
// InOutQuad at 0.25 is 2 * 0.25 * 0.25 = 0.125. The three OutBounce samples fall on three
// different arcs of the curve, so a wrong arc border or offset shows.
TEST(Ease, KnownValues) {
    struct Case {
        Ease ease;
        float t;
        float expected;
    };
    const Case cases[] = {
        {Ease::Linear, 0.3f, 0.3f},
        {Ease::InQuad, 0.5f, 0.25f},
        {Ease::OutQuad, 0.5f, 0.75f},
        {Ease::InOutQuad, 0.25f, 0.125f},
        {Ease::InOutQuad, 0.75f, 0.875f},
        {Ease::InCubic, 0.5f, 0.125f},
        {Ease::OutCubic, 0.5f, 0.875f},
        {Ease::InOutCubic, 0.25f, 0.0625f},
        {Ease::InSine, 0.5f, 1.0f - std::sqrt(0.5f)},
        {Ease::OutSine, 0.5f, std::sqrt(0.5f)},
        {Ease::InOutSine, 0.25f, 0.5f - 0.5f * std::sqrt(0.5f)},
        // Back curves pass the end by about a tenth before settling.
        {Ease::OutBack, 0.5f, 1.0876975f},
        {Ease::InBack, 0.5f, -0.0876975f},
        {Ease::OutBounce, 0.25f, 0.47265625f},
        {Ease::OutBounce, 0.5f, 0.765625f},
        {Ease::OutBounce, 0.9f, 0.988125f},
        {Ease::OutExpo, 0.5f, 1.0f - 1.0f / 32.0f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(Evaluate(c.ease, c.t), c.expected, 1e-5f) << EaseName(c.ease) << " at " << c.t;
    }
}

// Out is In mirrored, and InOut is symmetric about the middle; for most
// families the first half of InOut is In at double speed. A wrong sign or a
// misplaced half shows up here.
TEST(Ease, FamiliesAreMirrorImages) {
    struct Family {
        Ease in;
        Ease out;
        Ease inOut;
        // Back and Elastic use other constants for their InOut curves.
        bool inOutHalvesIn;
    };
    const Family families[] = {
        {Ease::InQuad, Ease::OutQuad, Ease::InOutQuad, true},
        {Ease::InCubic, Ease::OutCubic, Ease::InOutCubic, true},
        {Ease::InQuart, Ease::OutQuart, Ease::InOutQuart, true},
        {Ease::InSine, Ease::OutSine, Ease::InOutSine, true},
        {Ease::InExpo, Ease::OutExpo, Ease::InOutExpo, true},
        {Ease::InCirc, Ease::OutCirc, Ease::InOutCirc, true},
        {Ease::InBack, Ease::OutBack, Ease::InOutBack, false},
        {Ease::InElastic, Ease::OutElastic, Ease::InOutElastic, false},
        {Ease::InBounce, Ease::OutBounce, Ease::InOutBounce, true},
    };
    for (const Family& f : families) {
        // Runs t from 0.05 to 0.95; both ends are covered by the test of all curves.
        for (int i = 1; i < 20; ++i) {
            const float t = static_cast<float>(i) / 20.0f;
            // With quad at t = 0.25: Out gives 0.4375, and In at 0.75 gives 0.5625, which together
            // make 1.
            EXPECT_NEAR(Evaluate(f.out, t), 1.0f - Evaluate(f.in, 1.0f - t), 1e-5f) << EaseName(f.out) << " at " << t;
            EXPECT_NEAR(Evaluate(f.inOut, t) + Evaluate(f.inOut, 1.0f - t), 1.0f, 1e-5f)
                << EaseName(f.inOut) << " at " << t;
            if (f.inOutHalvesIn) {
                // With quad at t = 0.5: InOut at 0.25 gives 0.125, half of the 0.25 that In gives
                // at 0.5.
                EXPECT_NEAR(Evaluate(f.inOut, t * 0.5f), 0.5f * Evaluate(f.in, t), 1e-5f)
                    << EaseName(f.inOut) << " at " << t;
            }
        }
    }
}

// ------------------------------------------------------------ single tweens

TEST_F(TweenTest, LinearLocalMoveAtExactMoments) {
    Transform& t = Make("mover").transform();
    t.localPosition = {1.0f, 2.0f, 3.0f};
    int completed = 0;
    bool activeInCallback = true;
    // Declared before the chain so that the callback can capture it by reference. The callback
    // runs only inside a later Step, when the handle has long been assigned.
    Tween tw;
    tw = tweens.LocalMove(t, {5.0f, -2.0f, 3.0f}, 1.0f).SetEase(Ease::Linear).OnComplete([&] {
        ++completed;
        activeInCallback = tw.IsActive();
    });

    struct Case {
        float dt;
        float x;
        float y;
        bool active;
    };
    // The move covers 4 units on x and -4 on y in one second, so 0.25 s gives x = 1 + 1 = 2 and y
    // = 2 - 1 = 1. The steps add up to exactly 1 s, and the last one must already end the tween.
    const Case cases[] = {
        {0.25f, 2.0f, 1.0f, true},
        {0.25f, 3.0f, 0.0f, true},
        {0.5f, 5.0f, -2.0f, false},
    };
    for (const Case& c : cases) {
        tweens.Step(c.dt);
        EXPECT_NEAR(t.localPosition.x, c.x, kTol);
        EXPECT_NEAR(t.localPosition.y, c.y, kTol);
        EXPECT_EQ(t.localPosition.z, 3.0f);
        EXPECT_EQ(tw.IsActive(), c.active);
    }
    EXPECT_EQ(completed, 1);
    // Over before its completion callback runs.
    EXPECT_FALSE(activeInCallback);
    // The end value is written exactly, and nothing moves after the end.
    EXPECT_EQ(t.localPosition.x, 5.0f);
    tweens.Step(0.5f);
    EXPECT_EQ(t.localPosition.x, 5.0f);
    EXPECT_EQ(completed, 1);
}

// No ease is set here, so any change of the default shows in the halfway value: Linear would give
// 2 and not 2.5.
TEST_F(TweenTest, DefaultEaseIsOutQuad) {
    Transform& t = Make("mover").transform();
    tweens.LocalScale(t, {3.0f, 3.0f, 1.0f}, 1.0f);
    tweens.Step(0.5f);
    // 0.75 of the way from 1 to 3.
    EXPECT_NEAR(t.localScale.x, 2.5f, kTol);
    // Start and end are both 1 on this axis, so the ease has nothing to scale.
    EXPECT_NEAR(t.localScale.z, 1.0f, kTol);
}

// 1/60 has no exact float form, so sixty of them need not sum to exactly 1. The tween must still
// be running after 59 frames and over after 60, not one frame later because of rounding.
TEST_F(TweenTest, SixtyFramesEndAOneSecondTweenOnTheSixtieth) {
    Transform& t = Make("mover").transform();
    Tween tw = tweens.LocalMove(t, {1.0f, 0.0f, 0.0f}, 1.0f);
    Frames(59, 1.0f / 60.0f);
    EXPECT_TRUE(tw.IsActive());
    tweens.Step(1.0f / 60.0f);
    EXPECT_FALSE(tw.IsActive());
    EXPECT_EQ(t.localPosition.x, 1.0f);
}

// The end value is a world position, while what gets stored is local to the parent. The parent
// stands at x = 10, so halfway from world 10 to world 20 is world 15, which is local 5.
TEST_F(TweenTest, MoveWorksInWorldSpace) {
    GameObject& parent = Make("parent");
    GameObject& child = Make("child");
    child.SetParent(&parent);
    parent.transform().localPosition = {10.0f, 0.0f, 0.0f};
    child.transform().localPosition = {0.0f, 0.0f, 0.0f};

    tweens.Move(child.transform(), {20.0f, 4.0f, 0.0f}, 1.0f).SetEase(Ease::Linear);
    tweens.Step(0.5f);
    EXPECT_NEAR(child.transform().position().x, 15.0f, kTol);
    EXPECT_NEAR(child.transform().localPosition.x, 5.0f, kTol);
    tweens.Step(0.5f);
    EXPECT_NEAR(child.transform().position().x, 20.0f, kTol);
    EXPECT_NEAR(child.transform().position().y, 4.0f, kTol);
    EXPECT_NEAR(child.transform().localPosition.x, 10.0f, kTol);
}

// The difference on an axis is brought to at most half a turn before it is interpolated. From 350
// to 10 is +20 and not -340, so a quarter gives 355. From 720 to 10 is +10 once whole turns are
// dropped, giving 722.5. The last case turns three axes by +80, +30 and -60, which shows that they
// are handled separately.
TEST_F(TweenTest, RotationTakesTheShortWayOnEachAxis) {
    struct Case {
        Vec3 from;
        Vec3 to;
        // Linear, at a quarter of the way.
        Vec3 quarter;
    };
    const Case cases[] = {
        {{0.0f, 0.0f, 350.0f}, {0.0f, 0.0f, 10.0f}, {0.0f, 0.0f, 355.0f}},
        {{0.0f, 0.0f, 10.0f}, {0.0f, 0.0f, 350.0f}, {0.0f, 0.0f, 5.0f}},
        {{-170.0f, 0.0f, 0.0f}, {170.0f, 0.0f, 0.0f}, {-175.0f, 0.0f, 0.0f}},
        {{0.0f, 720.0f, 0.0f}, {0.0f, 10.0f, 0.0f}, {0.0f, 722.5f, 0.0f}},
        {{30.0f, 350.0f, 0.0f}, {110.0f, 20.0f, 300.0f}, {50.0f, 357.5f, 345.0f}},
    };
    for (const Case& c : cases) {
        Transform& t = Make("spinner").transform();
        t.localEulerAngles = c.from;
        tweens.LocalRotate(t, c.to, 1.0f).SetEase(Ease::Linear);
        tweens.Step(0.25f);
        // Compared as directions, so a tween may store 345 or -15 for the same angle.
        EXPECT_LT(AngleApart(t.localEulerAngles.x, c.quarter.x), kTol) << c.from.x << " to " << c.to.x;
        EXPECT_LT(AngleApart(t.localEulerAngles.y, c.quarter.y), kTol) << c.from.y << " to " << c.to.y;
        EXPECT_LT(AngleApart(t.localEulerAngles.z, c.quarter.z), kTol) << c.from.z << " to " << c.to.z;
        tweens.Step(0.75f);
        // The end is the angle asked for, as given.
        EXPECT_EQ(t.localEulerAngles, c.to);
    }
}

// A relative rotation must skip the short-way rule, which would reduce 720 degrees to no turn at
// all. From 10 the end is 10 + 720 = 730, and halfway is 370.
TEST_F(TweenTest, RelativeRotationTurnsByTheWholeAmount) {
    Transform& t = Make("spinner").transform();
    t.localEulerAngles = {0.0f, 0.0f, 10.0f};
    tweens.LocalRotate(t, {0.0f, 0.0f, 720.0f}, 1.0f).SetEase(Ease::Linear).SetRelative();
    tweens.Step(0.5f);
    EXPECT_NEAR(t.localEulerAngles.z, 370.0f, kTol);
    tweens.Step(0.5f);
    EXPECT_NEAR(t.localEulerAngles.z, 730.0f, kTol);
}

// The tween must not take its start value when it is made. Had it kept 0, the last check would
// find 6 * 0.25 = 1.5; read at the end of the delay, the start is 2 and the result 2 + 4 * 0.25 =
// 3.
TEST_F(TweenTest, StartValueIsReadWhenTheDelayEnds) {
    Transform& t = Make("mover").transform();
    tweens.LocalMove(t, {6.0f, 0.0f, 0.0f}, 1.0f).SetEase(Ease::Linear).SetDelay(0.5f);
    tweens.Step(0.25f);
    EXPECT_EQ(t.localPosition.x, 0.0f);
    // Moved by someone else while the tween waits.
    t.localPosition.x = 2.0f;
    // 0.25 s finishes the delay, the other 0.25 s runs the tween.
    tweens.Step(0.5f);
    EXPECT_NEAR(t.localPosition.x, 3.0f, kTol);
}

// Covers both forms of From. Without a flag the value is written during the call, even though a
// delay follows, so a popup does not show at full size while it waits. With false the value is
// held back until the tween starts.
TEST_F(TweenTest, ExplicitStartValueIsWrittenAtOnceOrWhenTheTweenStarts) {
    Transform& t = Make("popup").transform();
    tweens.LocalScale(t, {1.0f, 1.0f, 1.0f}, 1.0f).SetEase(Ease::Linear).From(Vec3{0.0f, 0.0f, 0.0f}).SetDelay(1.0f);
    EXPECT_EQ(t.localScale.x, 0.0f);

    float volume = 3.0f;
    tweens.To([&] { return volume; }, [&](float v) { volume = v; }, 0.0f, 1.0f)
        .SetEase(Ease::Linear)
        .From(10.0f, false);
    EXPECT_EQ(volume, 3.0f);

    // The volume has no delay and is halfway from 10 to 0, while the scale is still waiting.
    tweens.Step(0.5f);
    EXPECT_NEAR(volume, 5.0f, kTol);
    // At 1.5 s in all, the scale's 1 s delay is over and half of its own second has run.
    tweens.Step(1.0f);
    EXPECT_NEAR(t.localScale.x, 0.5f, kTol);
}

// Both tweens work through GetColor and SetColor, which carry a whole colour. A fade therefore has
// to write the other channels back unchanged, hence the exact comparison of red and blue.
TEST_F(TweenTest, FadeChangesOnlyAlphaAndColorToChangesAll) {
    GameObject& go = Make("image");
    Swatch swatch;
    tweens.Fade(go, swatch, 0.0f, 1.0f).SetEase(Ease::Linear);
    tweens.Step(0.25f);
    EXPECT_NEAR(swatch.color.a, 0.75f, kTol);
    EXPECT_EQ(swatch.color.r, 0.2f);
    EXPECT_EQ(swatch.color.b, 0.6f);

    Swatch other;
    tweens.ColorTo(go, other, Color{1.0f, 0.0f, 0.6f, 0.0f}, 1.0f).SetEase(Ease::Linear);
    tweens.Step(0.5f);
    EXPECT_NEAR(other.color.r, 0.6f, kTol);
    EXPECT_NEAR(other.color.g, 0.2f, kTol);
    EXPECT_NEAR(other.color.b, 0.6f, kTol);
    EXPECT_NEAR(other.color.a, 0.5f, kTol);
}

// The variable changes after the tween is made but before the first step. Halfway from 0.4 to 0 is
// 0.2; a start value read too early would give 0.4.
TEST_F(TweenTest, FloatTweenReadsThroughGetterAndWritesThroughSetter) {
    float volume = 0.8f;
    tweens.To([&] { return volume; }, [&](float v) { volume = v; }, 0.0f, 2.0f).SetEase(Ease::Linear);
    volume = 0.4f;
    tweens.Step(1.0f);
    EXPECT_NEAR(volume, 0.2f, kTol);
}

// ------------------------------------------------------------ loops

TEST_F(TweenTest, LoopsCarryLeftOverTimeIntoTheNextPass) {
    struct Case {
        LoopType type;
        // x after 0.7, 1.4, 2.1 and 2.8 s of a 0 -> 1 move of 1 s.
        float x[4];
    };
    // After 1.4 s the second pass is 0.4 s old. Restart begins again from 0 and shows 0.4, while
    // Yoyo runs back from 1 and shows 0.6. The third pass runs forward in both, so 2.1 s gives
    // 0.1. Dropping the time left over at a pass end would make the later values lag.
    const Case cases[] = {
        {LoopType::Restart, {0.7f, 0.4f, 0.1f, 0.8f}},
        {LoopType::Yoyo, {0.7f, 0.6f, 0.1f, 0.8f}},
    };
    for (const Case& c : cases) {
        Transform& t = Make("looper").transform();
        tweens.LocalMove(t, {1.0f, 0.0f, 0.0f}, 1.0f).SetEase(Ease::Linear).SetLoops(-1, c.type);
        for (float expected : c.x) {
            tweens.Step(0.7f);
            EXPECT_NEAR(t.localPosition.x, expected, kTol) << static_cast<int>(c.type);
        }
    }
}

// Three Yoyo passes go out, back and out again, so the tween ends at 1; an even count would end at
// the start value.
TEST_F(TweenTest, FiniteLoopsEndOnTheLastPassEnd) {
    Transform& t = Make("looper").transform();
    int completed = 0;
    Tween tw = tweens.LocalMove(t, {1.0f, 0.0f, 0.0f}, 1.0f)
                   .SetEase(Ease::Linear)
                   .SetLoops(3, LoopType::Yoyo)
                   .OnComplete([&] { ++completed; });
    // At 1.5 s the second pass is halfway back, and at 2.5 s the third is halfway out, so both
    // samples read 0.5.
    tweens.Step(1.5f);
    EXPECT_NEAR(t.localPosition.x, 0.5f, kTol);
    tweens.Step(1.0f);
    EXPECT_NEAR(t.localPosition.x, 0.5f, kTol);
    EXPECT_TRUE(tw.IsActive());
    // This step runs to 3.5 s. The half second beyond the end must neither move the object on nor
    // complete the tween twice.
    tweens.Step(1.0f);
    EXPECT_EQ(t.localPosition.x, 1.0f);
    EXPECT_FALSE(tw.IsActive());
    EXPECT_EQ(completed, 1);
}

// A new pass has to put back the start values of its children, not read them afresh. Otherwise the
// second pass would move from 1 to 1 and scale from 2 to 2, and nothing would be seen to happen.
TEST_F(TweenTest, EndlessRestartSequenceAfterTwoAndAHalfPasses) {
    GameObject& go = Make("looper");
    Transform& t = go.transform();
    Sequence seq = tweens.CreateSequence();
    seq.Append(tweens.LocalMove(t, {1.0f, 0.0f, 0.0f}, 1.0f).SetEase(Ease::Linear))
        .Append(tweens.LocalScale(t, {2.0f, 2.0f, 2.0f}, 1.0f).SetEase(Ease::Linear))
        .SetLoops(-1);
    // 2.5 passes of 2 s in frames of 1/60 s.
    Frames(300, 1.0f / 60.0f);
    EXPECT_TRUE(seq.IsActive());
    EXPECT_NEAR(t.localPosition.x, 1.0f, kTol);
    // Half a pass in: the scale tween is at its start.
    EXPECT_NEAR(t.localScale.x, 1.0f, kTol);
    // Now at 5.5 s, half of the scale tween of the third pass.
    Frames(30, 1.0f / 60.0f);
    EXPECT_NEAR(t.localScale.x, 1.5f, 1e-3f);
    // Into the fourth pass: the move restarted from its start value and the
    // scale jumped back to its start value with it.
    Frames(60, 1.0f / 60.0f);
    EXPECT_NEAR(t.localPosition.x, 0.5f, 1e-3f);
    EXPECT_NEAR(t.localScale.x, 1.0f, kTol);
}

// Endless passes of no length would never use up the time of a step, so the step could not return.
// Both the sequence and the single tween run one pass and end, with one log line each.
TEST_F(TweenTest, EndlessLoopOfZeroDurationIsRefused) {
    int calls = 0;
    Sequence seq = tweens.CreateSequence();
    seq.AppendCallback([&] { ++calls; }).SetLoops(-1);
    Transform& t = Make("still").transform();
    Tween tw = tweens.LocalMove(t, {3.0f, 0.0f, 0.0f}, 0.0f).SetLoops(-1);

    tweens.Step(1.0f / 60.0f);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(seq.IsActive());
    EXPECT_EQ(t.localPosition.x, 3.0f);
    EXPECT_FALSE(tw.IsActive());
    EXPECT_EQ(logged.size(), 2u);
}

// ------------------------------------------------------------ sequences

TEST_F(TweenTest, SequenceLaysOutAppendJoinInsertAndIntervals) {
    Transform& a = Make("a").transform();
    Transform& b = Make("b").transform();
    Transform& c = Make("c").transform();
    Transform& d = Make("d").transform();
    Transform& e = Make("e").transform();
    const Vec3 one{1.0f, 0.0f, 0.0f};
    // The calls build the layout in order. Append puts a at 0, and PrependInterval shifts it to
    // 0.5. Join starts d together with a, the item appended last. The interval moves the end from
    // 1.5 to 2, where b is appended and c joins it. Insert takes an absolute time and does not
    // move the end.
    Sequence seq = tweens.CreateSequence();
    // a: [0.5, 1.5]   d: [0.5, 1]   b: [2, 3]   c: [2, 2.5]   e: [0.25, 0.75]
    seq.Append(tweens.LocalMove(a, one, 1.0f).SetEase(Ease::Linear))
        .PrependInterval(0.5f)
        .Join(tweens.LocalMove(d, one, 0.5f).SetEase(Ease::Linear))
        .AppendInterval(0.5f)
        .Append(tweens.LocalMove(b, one, 1.0f).SetEase(Ease::Linear))
        .Join(tweens.LocalMove(c, one, 0.5f).SetEase(Ease::Linear))
        .Insert(0.25f, tweens.LocalMove(e, one, 0.5f).SetEase(Ease::Linear));
    EXPECT_FLOAT_EQ(seq.Duration(), 3.0f);

    struct Case {
        float time;
        float a, b, c, d, e;
    };
    const Case cases[] = {
        {0.25f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},  {0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 0.5f},
        {1.0f, 0.5f, 0.0f, 0.0f, 1.0f, 1.0f},   {1.25f, 0.75f, 0.0f, 0.0f, 1.0f, 1.0f},
        {2.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f},   {2.25f, 1.0f, 0.25f, 0.5f, 1.0f, 1.0f},
        {2.5f, 1.0f, 0.5f, 1.0f, 1.0f, 1.0f},   {3.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f},
    };
    float now = 0.0f;
    for (const Case& k : cases) {
        // The table holds absolute times, so each step covers only the gap since the row before.
        tweens.Step(k.time - now);
        now = k.time;
        EXPECT_NEAR(a.localPosition.x, k.a, kTol) << "at " << k.time;
        EXPECT_NEAR(b.localPosition.x, k.b, kTol) << "at " << k.time;
        EXPECT_NEAR(c.localPosition.x, k.c, kTol) << "at " << k.time;
        EXPECT_NEAR(d.localPosition.x, k.d, kTol) << "at " << k.time;
        EXPECT_NEAR(e.localPosition.x, k.e, kTol) << "at " << k.time;
    }
    EXPECT_FALSE(seq.IsActive());
}

// One long frame must give the same values as many short ones. The second step goes from 0.1 s to
// 1.0 s: the first move has to reach 1 before the second reads its start there, and the second is
// then halfway from 1 to 3, at 2.
TEST_F(TweenTest, FrameThatJumpsPastAChildRunsItToItsEndFirst) {
    GameObject& go = Make("jumper");
    Transform& t = go.transform();
    std::vector<std::string> events;
    Sequence seq = tweens.CreateSequence();
    seq.Append(tweens.LocalMove(t, {1.0f, 0.0f, 0.0f}, 0.5f).SetEase(Ease::Linear).OnComplete([&] {
           events.push_back("first ends at " + std::to_string(t.localPosition.x));
       }))
        .InsertCallback(0.4f, [&] { events.push_back("callback"); })
        // Starts from where the first one left the object.
        .Append(tweens.LocalMove(t, {3.0f, 0.0f, 0.0f}, 1.0f).SetEase(Ease::Linear))
        .AppendCallback([&] { events.push_back("end"); })
        .OnComplete([&] { events.push_back("sequence done"); });

    tweens.Step(0.1f);
    tweens.Step(0.9f);
    EXPECT_NEAR(t.localPosition.x, 2.0f, kTol);
    // The callback is set at 0.4 s and the first move ends at 0.5 s, yet the move's completion
    // comes first. Within one frame the move, which started earlier, is run as far as the frame
    // reaches before the callback is called.
    const std::vector<std::string> expected = {"first ends at 1.000000", "callback"};
    EXPECT_EQ(events, expected);

    // One frame far past the end.
    tweens.Step(10.0f);
    const std::vector<std::string> all = {"first ends at 1.000000", "callback", "end", "sequence done"};
    EXPECT_EQ(events, all);
    EXPECT_EQ(t.localPosition.x, 3.0f);
}

// Five passes of 0.25 s last 1.25 s. A step of 1.1 s holds four whole passes and part of a fifth,
// so both counters stand at 4. The next step finishes the fifth pass and then adds 100 for the
// completion, once for the whole sequence and not per pass.
TEST_F(TweenTest, LoopingSequenceRunsEveryPassOfALongFrame) {
    int calls = 0;
    int ends = 0;
    Transform& t = Make("looper").transform();
    Sequence seq = tweens.CreateSequence();
    seq.Append(tweens.LocalMove(t, {1.0f, 0.0f, 0.0f}, 0.25f).OnComplete([&] { ++ends; }))
        .AppendCallback([&] { ++calls; })
        .SetLoops(5)
        .OnComplete([&] { calls += 100; });
    tweens.Step(1.1f);
    EXPECT_EQ(calls, 4);
    EXPECT_EQ(ends, 4);
    tweens.Step(1.0f);
    EXPECT_EQ(calls, 105);
    EXPECT_EQ(ends, 5);
}

// The two passes of the inner sequence count towards the outer length: 0.5 + 2 * 0.5 = 1.5. At
// 0.75 s the first inner pass is halfway, and at 1.25 s the second is, so both read 0.5.
TEST_F(TweenTest, NestedSequenceLoopsInsideItsParent) {
    Transform& t = Make("nested").transform();
    Sequence inner = tweens.CreateSequence();
    inner.Append(tweens.LocalMove(t, {1.0f, 0.0f, 0.0f}, 0.5f).SetEase(Ease::Linear)).SetLoops(2);
    Sequence outer = tweens.CreateSequence();
    outer.AppendInterval(0.5f).Append(inner);
    EXPECT_FLOAT_EQ(outer.Duration(), 1.5f);

    tweens.Step(0.75f);
    EXPECT_NEAR(t.localPosition.x, 0.5f, kTol);
    tweens.Step(0.5f);
    EXPECT_NEAR(t.localPosition.x, 0.5f, kTol);
    tweens.Step(0.25f);
    EXPECT_EQ(t.localPosition.x, 1.0f);
    EXPECT_FALSE(outer.IsActive());
}

// Two rules are held here. A tween inside a sequence can no longer be killed or delayed through
// its own handle, and a sequence that has begun to run takes no more items. The four refused calls
// leave four log lines, and the length stays 1 s.
TEST_F(TweenTest, SequenceRefusesChangesOnceItRuns) {
    Transform& t = Make("t").transform();
    Sequence seq = tweens.CreateSequence();
    Tween move = tweens.LocalMove(t, {1.0f, 0.0f, 0.0f}, 1.0f);
    seq.Append(move);
    // A child is driven by its sequence only.
    move.Kill();
    move.SetDelay(3.0f);
    EXPECT_TRUE(move.IsActive());
    tweens.Step(0.1f);
    seq.AppendInterval(5.0f);
    seq.Append(tweens.LocalMove(t, {9.0f, 0.0f, 0.0f}, 1.0f));
    EXPECT_FLOAT_EQ(seq.Duration(), 1.0f);
    EXPECT_EQ(logged.size(), 4u);
}

// ------------------------------------------------------------ control

TEST_F(TweenTest, KillWithAndWithoutCompleting) {
    Transform& t = Make("t").transform();
    int completed = 0;
    // Killed a quarter of the way to 4, the tween leaves the object at 1 and does not call its
    // completion.
    Tween plain = tweens.LocalMove(t, {4.0f, 0.0f, 0.0f}, 1.0f).SetEase(Ease::Linear).OnComplete([&] { ++completed; });
    tweens.Step(0.25f);
    plain.Kill();
    EXPECT_FALSE(plain.IsActive());
    tweens.Step(1.0f);
    EXPECT_NEAR(t.localPosition.x, 1.0f, kTol);
    EXPECT_EQ(completed, 0);

    // Completing an endless sequence runs the rest of its current pass.
    std::vector<std::string> events;
    // The step of 1.5 s ends one pass and half of the next. Kill(true) runs the other half, which
    // brings the second "pass end", and then completes once and does not begin a third pass.
    Sequence seq = tweens.CreateSequence();
    seq.Append(tweens.LocalMove(t, {8.0f, 0.0f, 0.0f}, 1.0f))
        .AppendCallback([&] { events.push_back("pass end"); })
        .SetLoops(-1)
        .OnComplete([&] { events.push_back("done"); });
    tweens.Step(1.5f);
    seq.Kill(true);
    EXPECT_EQ(t.localPosition.x, 8.0f);
    const std::vector<std::string> expected = {"pass end", "pass end", "done"};
    EXPECT_EQ(events, expected);
    EXPECT_FALSE(seq.IsActive());
}

// Completing needs no step: the 5 s delay is skipped, and the end value and the callback both come
// within the call to Kill.
TEST_F(TweenTest, CompletingATweenThatNeverRanReadsItsStartThenEnds) {
    Transform& t = Make("t").transform();
    int completed = 0;
    Tween tw = tweens.LocalMove(t, {2.0f, 0.0f, 0.0f}, 1.0f).SetDelay(5.0f).OnComplete([&] { ++completed; });
    tw.Kill(true);
    EXPECT_EQ(t.localPosition.x, 2.0f);
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(tweens.ActiveCount(), 0u);
}

// Slots are used again, so an index alone cannot tell an ended tween from the one that took its
// place; the handle has to carry more than that.
TEST_F(TweenTest, OldHandleDoesNotReachTheTweenThatReusedItsSlot) {
    Transform& t = Make("t").transform();
    Tween first = tweens.LocalMove(t, {1.0f, 0.0f, 0.0f}, 0.1f);
    tweens.Step(0.2f);
    EXPECT_FALSE(first.IsActive());
    Tween second = tweens.LocalMove(t, {5.0f, 0.0f, 0.0f}, 1.0f).SetEase(Ease::Linear);
    // Makes sure the slot really was used again; without that the calls below would prove nothing.
    EXPECT_EQ(second.id().index, first.id().index);
    // Had one of these calls reached the second tween, it would be gone, stand still or never end,
    // and the checks below would fail.
    first.Kill();
    first.Pause();
    first.SetLoops(-1);
    EXPECT_TRUE(second.IsActive());
    tweens.Step(1.0f);
    EXPECT_EQ(t.localPosition.x, 5.0f);
    EXPECT_FALSE(second.IsActive());
    // A handle that never named anything is as harmless.
    Tween none;
    none.Kill(true);
    EXPECT_FALSE(none.IsActive());
}

// The callback ends the very sequence that is being stepped, so the step has to notice this before
// it goes on to the next child. The move has zero duration and would finish within the same step,
// so x still at 0 shows that nothing ran after the kill.
TEST_F(TweenTest, CallbackThatKillsItsSequenceStopsItThere) {
    Transform& t = Make("t").transform();
    bool laterRan = false;
    Sequence seq = tweens.CreateSequence();
    seq.AppendCallback([&] { seq.Kill(); })
        .Append(tweens.LocalMove(t, {1.0f, 0.0f, 0.0f}, 0.0f))
        .AppendCallback([&] { laterRan = true; });
    tweens.Step(0.1f);
    EXPECT_FALSE(seq.IsActive());
    EXPECT_FALSE(laterRan);
    EXPECT_EQ(t.localPosition.x, 0.0f);
}

// Completing from inside a callback runs the rest of the sequence while a step of it is still
// under way. The 1 s move reaches its end although the step is only 0.1 s long, and the completion
// is still called just once.
TEST_F(TweenTest, SequenceCompletedFromItsOwnCallbackRunsToItsEnd) {
    Transform& t = Make("t").transform();
    int completed = 0;
    Sequence seq = tweens.CreateSequence();
    seq.AppendCallback([&] { seq.Kill(true); })
        .Append(tweens.LocalMove(t, {1.0f, 0.0f, 0.0f}, 1.0f))
        .OnComplete([&] { ++completed; });
    tweens.Step(0.1f);
    EXPECT_EQ(t.localPosition.x, 1.0f);
    EXPECT_EQ(completed, 1);
    EXPECT_FALSE(seq.IsActive());
}

TEST_F(TweenTest, TweensMadeInACallbackStartWithTheNextStep) {
    Transform& t = Make("t").transform();
    // Enough to grow every pool while the step is running.
    std::vector<float> values(300, 0.0f);
    tweens.LocalMove(t, {1.0f, 0.0f, 0.0f}, 0.5f).OnComplete([&] {
        // The lambdas keep references to the elements, which stay valid because the vector is
        // never resized.
        for (float& v : values) {
            tweens.To([&v] { return v; }, [&v](float x) { v = x; }, 1.0f, 1.0f).SetEase(Ease::Linear);
        }
    });
    tweens.Step(0.5f);
    // The finished move is no longer counted, so only the new tweens remain. Their values are
    // still 0, as they got no share of the step that made them.
    EXPECT_EQ(tweens.ActiveCount(), values.size());
    for (float v : values) EXPECT_EQ(v, 0.0f);
    tweens.Step(0.5f);
    for (float v : values) EXPECT_NEAR(v, 0.5f, kTol);
}

// A paused tween is still active but not playing, and the time that passes meanwhile is not made
// up later: 0.25 s before the pause and 0.5 s after it give 0.75.
TEST_F(TweenTest, PausedTweenHoldsItsPlace) {
    Transform& t = Make("t").transform();
    Tween tw = tweens.LocalMove(t, {1.0f, 0.0f, 0.0f}, 1.0f).SetEase(Ease::Linear);
    tweens.Step(0.25f);
    tw.Pause();
    EXPECT_FALSE(tw.IsPlaying());
    EXPECT_TRUE(tw.IsActive());
    tweens.Step(0.5f);
    EXPECT_NEAR(t.localPosition.x, 0.25f, kTol);
    tw.Play();
    tweens.Step(0.5f);
    EXPECT_NEAR(t.localPosition.x, 0.75f, kTol);
}

// ------------------------------------------------------------ lost targets

TEST_F(TweenTest, TweensOfAKilledTargetAreDroppedOrSkipped) {
    GameObject& gone = Make("gone");
    GameObject& kept = Make("kept");
    // Each callback adds a different amount, so the final 10 shows that the sequence alone
    // completed, and neither of the two tweens on the lost object.
    int completed = 0;
    Tween alone = tweens.LocalMove(gone.transform(), {1.0f, 0.0f, 0.0f}, 1.0f).OnComplete([&] { ++completed; });
    Sequence seq = tweens.CreateSequence();
    seq.Append(tweens.LocalMove(gone.transform(), {5.0f, 0.0f, 0.0f}, 1.0f).SetEase(Ease::Linear).OnComplete([&] {
           completed += 100;
       }))
        .Join(tweens.LocalMove(kept.transform(), {5.0f, 0.0f, 0.0f}, 1.0f).SetEase(Ease::Linear))
        .OnComplete([&] { completed += 10; });
    tweens.Step(0.5f);
    const float goneX = gone.transform().localPosition.x;

    // Counts the tween of its own and the one inside the sequence. The first is dropped. The
    // second is only skipped, since its sequence must go on to move the other object and complete
    // on time.
    EXPECT_EQ(tweens.KillTarget(&gone), 2u);
    EXPECT_FALSE(alone.IsActive());
    EXPECT_TRUE(seq.IsActive());
    tweens.Step(0.5f);
    EXPECT_EQ(gone.transform().localPosition.x, goneX);
    EXPECT_EQ(kept.transform().localPosition.x, 5.0f);
    EXPECT_EQ(completed, 10);
}

// A fade can be stopped through the colour target it writes, not only through its object. This
// matters when the target goes away before the object does, as the tween would otherwise write to
// it on the next step.
TEST_F(TweenTest, KilledColorTargetIsNoLongerWritten) {
    GameObject& go = Make("image");
    Swatch swatch;
    Tween fade = tweens.Fade(go, swatch, 0.0f, 1.0f);
    tweens.Step(0.5f);
    const float alpha = swatch.color.a;
    // The cast gives the address of the ColorTarget part, which is how Fade was handed the swatch.
    EXPECT_EQ(tweens.KillTarget(static_cast<const ColorTarget*>(&swatch)), 1u);
    tweens.Step(0.5f);
    EXPECT_EQ(swatch.color.a, alpha);
    EXPECT_FALSE(fade.IsActive());
}

// Uses the engine's own Tweens, which RunFrame steps. Only the parent is destroyed, yet the
// child's tween must go too, since the child goes with it.
TEST_F(TweenTest, EngineDropsTheTweensOfADestroyedObjectAndItsChildren) {
    GameObject& parent = Make("parent");
    GameObject& child = Make("child");
    child.SetParent(&parent);
    Tween onParent = engine.tweens().LocalMove(parent.transform(), {1.0f, 0.0f, 0.0f}, 1.0f);
    Tween onChild = engine.tweens().LocalMove(child.transform(), {1.0f, 0.0f, 0.0f}, 1.0f);
    engine.RunFrame();
    EXPECT_TRUE(onParent.IsActive());
    engine.Destroy(parent);
    // The destroy request is followed by a whole frame before the handles are checked, so the test
    // does not depend on the tweens ending inside the call to Destroy.
    engine.RunFrame();
    EXPECT_FALSE(onParent.IsActive());
    EXPECT_FALSE(onChild.IsActive());
    EXPECT_EQ(engine.tweens().ActiveCount(), 0u);
}

}  // namespace
}  // namespace engine
