#pragma once
// Easing curves: stateless maps of normalised time t in [0, 1] to progress.
//
// Every curve gives 0 at t = 0 and 1 at t = 1; Back and Elastic curves leave
// [0, 1] in between. A tween takes its curve as an `Ease` value or as a plain
// function pointer for a curve of its own.

#include <cstdint>

namespace engine {

using EaseFunction = float (*)(float t);

enum class Ease : uint8_t {
    Linear,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InQuart,
    OutQuart,
    InOutQuart,
    InSine,
    OutSine,
    InOutSine,
    InExpo,
    OutExpo,
    InOutExpo,
    InCirc,
    OutCirc,
    InOutCirc,
    InBack,
    OutBack,
    InOutBack,
    InElastic,
    OutElastic,
    InOutElastic,
    InBounce,
    OutBounce,
    InOutBounce,
};

// Number of values of `Ease`, for tables that list every curve.
inline constexpr int kEaseCount = static_cast<int>(Ease::InOutBounce) + 1;

// The curve's function; never null.
EaseFunction EaseFunctionOf(Ease ease);
// Progress of `ease` at t (t is not clamped).
float Evaluate(Ease ease, float t);
const char* EaseName(Ease ease);

}  // namespace engine
