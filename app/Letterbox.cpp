/*
 * Fits the game's screen into a target, cutting the width or the height when the aspect leaves the
 * allowed range.
 */
#include "app/Letterbox.h"

#include <algorithm>

namespace app {

engine::IntRect Letterbox(int w, int h) {
    engine::IntRect v{0, 0, w, h};
    const float aspect = static_cast<float>(w) / static_cast<float>(std::max(h, 1));
    if (aspect > kWidestAspect) {
        // A 1000x1000 target gives 750 wide at x 125.
        v.w = static_cast<int>(static_cast<float>(h) * kWidestAspect);
        v.x = (w - v.w) / 2;
    } else if (aspect < kNarrowestAspect) {
        v.h = static_cast<int>(static_cast<float>(w) / kNarrowestAspect);
        v.y = (h - v.h) / 2;
    }
    return v;
}

}  // namespace app
