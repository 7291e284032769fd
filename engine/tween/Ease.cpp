/*
 * Holds the easing curves as plain functions and a table that pairs each one with its name in enum
 * order. The three public functions go through EntryOf, which turns an enum value into a table
 * row. In curves speed up from 0, Out curves slow down towards 1, and InOut curves join a
 * half-size copy of each at t = 0.5. The functions keep no state, so calls may come in any order.
 */
#include "engine/tween/Ease.h"

#include <cmath>

#include "engine/core/Math.h"

namespace engine {

namespace {

// Overshoot of the Back curves (about a tenth past the end).
constexpr float kBack = 1.70158f;
// Larger than kBack because each half of InOutBack is scaled by 0.5, which would otherwise shrink
// the overshoot.
constexpr float kBackInOut = kBack * 1.525f;
// Angular frequencies of the Elastic curves.
constexpr float kElastic = 2.0f * kPi / 3.0f;
constexpr float kElasticInOut = 2.0f * kPi / 4.5f;

float Linear(float t) { return t; }

float InQuad(float t) { return t * t; }
float OutQuad(float t) { return t * (2.0f - t); }
float InOutQuad(float t) {
    if (t < 0.5f) return 2.0f * t * t;
    // u runs from 1 down to 0 over the second half, so the curve mirrors the first half: t = 0.75
    // gives u = 0.5 and 1 - 0.125 = 0.875. The cubic and quartic versions work the same way.
    const float u = 2.0f - 2.0f * t;
    return 1.0f - u * u * 0.5f;
}

float InCubic(float t) { return t * t * t; }
float OutCubic(float t) {
    const float u = 1.0f - t;
    return 1.0f - u * u * u;
}
float InOutCubic(float t) {
    if (t < 0.5f) return 4.0f * t * t * t;
    const float u = 2.0f - 2.0f * t;
    return 1.0f - u * u * u * 0.5f;
}

float InQuart(float t) { return t * t * t * t; }
float OutQuart(float t) {
    const float u = 1.0f - t;
    return 1.0f - u * u * u * u;
}
float InOutQuart(float t) {
    if (t < 0.5f) return 8.0f * t * t * t * t;
    const float u = 2.0f - 2.0f * t;
    return 1.0f - u * u * u * u * 0.5f;
}

float InSine(float t) { return 1.0f - std::cos(t * kPi * 0.5f); }
float OutSine(float t) { return std::sin(t * kPi * 0.5f); }
float InOutSine(float t) { return 0.5f - 0.5f * std::cos(t * kPi); }

// The exponential alone gives 2^-10, about 0.001, at t = 0; the test makes the start exactly 0.
// OutExpo needs the same care at its end, and InOutExpo at both.
float InExpo(float t) { return t <= 0.0f ? 0.0f : std::exp2(10.0f * t - 10.0f); }
float OutExpo(float t) { return t >= 1.0f ? 1.0f : 1.0f - std::exp2(-10.0f * t); }
float InOutExpo(float t) {
    if (t <= 0.0f) return 0.0f;
    if (t >= 1.0f) return 1.0f;
    if (t < 0.5f) return std::exp2(20.0f * t - 10.0f) * 0.5f;
    return 1.0f - std::exp2(10.0f - 20.0f * t) * 0.5f;
}

// The fmax keeps the root's argument from going negative, and the result from becoming NaN, when t
// lies slightly outside [0, 1].
float InCirc(float t) { return 1.0f - std::sqrt(std::fmax(0.0f, 1.0f - t * t)); }
float OutCirc(float t) {
    const float u = t - 1.0f;
    return std::sqrt(std::fmax(0.0f, 1.0f - u * u));
}
float InOutCirc(float t) {
    if (t < 0.5f) return 0.5f * InCirc(2.0f * t);
    return 0.5f + 0.5f * OutCirc(2.0f * t - 1.0f);
}

// Negative until t = kBack / (kBack + 1), about 0.63, which is the pull backwards: t = 0.5 gives
// about -0.088.
float InBack(float t) { return t * t * ((kBack + 1.0f) * t - kBack); }
float OutBack(float t) {
    const float u = t - 1.0f;
    return 1.0f + u * u * ((kBack + 1.0f) * u + kBack);
}
float InOutBack(float t) {
    if (t < 0.5f) {
        const float u = 2.0f * t;
        return 0.5f * u * u * ((kBackInOut + 1.0f) * u - kBackInOut);
    }
    const float u = 2.0f * t - 2.0f;
    return 1.0f + 0.5f * u * u * ((kBackInOut + 1.0f) * u + kBackInOut);
}

// The exponential sets the size of the swing and the sine its sign. The two tests pin the ends,
// where the formula would leave small residues.
float InElastic(float t) {
    if (t <= 0.0f) return 0.0f;
    if (t >= 1.0f) return 1.0f;
    return -std::exp2(10.0f * t - 10.0f) * std::sin((10.0f * t - 10.75f) * kElastic);
}
float OutElastic(float t) {
    if (t <= 0.0f) return 0.0f;
    if (t >= 1.0f) return 1.0f;
    return std::exp2(-10.0f * t) * std::sin((10.0f * t - 0.75f) * kElastic) + 1.0f;
}
float InOutElastic(float t) {
    if (t <= 0.0f) return 0.0f;
    if (t >= 1.0f) return 1.0f;
    const float s = std::sin((20.0f * t - 11.125f) * kElasticInOut);
    if (t < 0.5f) return -0.5f * std::exp2(20.0f * t - 10.0f) * s;
    return 0.5f * std::exp2(10.0f - 20.0f * t) * s + 1.0f;
}

// Four parabolic arcs of decreasing height, the last one ending at 1.
float OutBounce(float t) {
    // n is d squared, so the first arc reaches exactly 1 at t = 1 / d. Each later arc is the same
    // parabola moved to its own centre and raised: t = 0.5 falls in the second arc, u is about
    // -0.045, and the result is 0.0156 + 0.75 = 0.7656.
    constexpr float n = 7.5625f;
    constexpr float d = 2.75f;
    if (t < 1.0f / d) return n * t * t;
    if (t < 2.0f / d) {
        const float u = t - 1.5f / d;
        return n * u * u + 0.75f;
    }
    if (t < 2.5f / d) {
        const float u = t - 2.25f / d;
        return n * u * u + 0.9375f;
    }
    const float u = t - 2.625f / d;
    return n * u * u + 0.984375f;
}
float InBounce(float t) { return 1.0f - OutBounce(1.0f - t); }
float InOutBounce(float t) {
    // Maps each half of the time onto a full bounce curve at half height: t = 0.25 gives 0.5 * (1
    // - 0.7656), about 0.117.
    if (t < 0.5f) return 0.5f * (1.0f - OutBounce(1.0f - 2.0f * t));
    return 0.5f * (1.0f + OutBounce(2.0f * t - 1.0f));
}

struct EaseEntry {
    EaseFunction function = nullptr;
    const char* name = nullptr;
};

// In the order of the enum.
constexpr EaseEntry kEases[kEaseCount] = {
    {Linear, "Linear"},
    {InQuad, "InQuad"},
    {OutQuad, "OutQuad"},
    {InOutQuad, "InOutQuad"},
    {InCubic, "InCubic"},
    {OutCubic, "OutCubic"},
    {InOutCubic, "InOutCubic"},
    {InQuart, "InQuart"},
    {OutQuart, "OutQuart"},
    {InOutQuart, "InOutQuart"},
    {InSine, "InSine"},
    {OutSine, "OutSine"},
    {InOutSine, "InOutSine"},
    {InExpo, "InExpo"},
    {OutExpo, "OutExpo"},
    {InOutExpo, "InOutExpo"},
    {InCirc, "InCirc"},
    {OutCirc, "OutCirc"},
    {InOutCirc, "InOutCirc"},
    {InBack, "InBack"},
    {OutBack, "OutBack"},
    {InOutBack, "InOutBack"},
    {InElastic, "InElastic"},
    {OutElastic, "OutElastic"},
    {InOutElastic, "InOutElastic"},
    {InBounce, "InBounce"},
    {OutBounce, "OutBounce"},
    {InOutBounce, "InOutBounce"},
};

// A value outside the enum, such as one cast from a stored number, falls back to Linear, so
// callers get a row with a function and a name. The table must keep one row per enum value: a
// missing row would hold null pointers.
const EaseEntry& EntryOf(Ease ease) {
    const int i = static_cast<int>(ease);
    return (i >= 0 && i < kEaseCount) ? kEases[i] : kEases[0];
}

}  // namespace

EaseFunction EaseFunctionOf(Ease ease) { return EntryOf(ease).function; }

float Evaluate(Ease ease, float t) { return EntryOf(ease).function(t); }

const char* EaseName(Ease ease) { return EntryOf(ease).name; }

}  // namespace engine
