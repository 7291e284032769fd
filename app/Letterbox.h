#pragma once
// Where the game's screen sits on a face's drawing target. The layout is
// made for portrait phones: the screen keeps an aspect between the widest
// and the narrowest below, centred, and the rest of the target is bars.

#include "engine/render/Geometry.h"

namespace app {

inline constexpr float kWidestAspect = 3.0f / 4.0f;
inline constexpr float kNarrowestAspect = 9.0f / 21.0f;

// The game's screen inside a target of `w` x `h` pixels.
engine::IntRect Letterbox(int w, int h);

}  // namespace app
