#pragma once
// How the stand-in advertisements look in the window: banners as boxes
// marked as advertisement space where their views sit, full-screen ads as an
// overlay with a countdown and a close button. They say plainly that they
// are stand-ins.

#include <SDL2/SDL.h>

#include <string>

#include "engine/platform/sdl/Renderer.h"
#include "sdk/standin/AdStandIns.h"

namespace app {

class AdOverlay {
public:
    // Draws over the game's `viewport` (target pixels).
    void Draw(engine::Renderer& renderer, const sdk::AdScreen& screen, SDL_Rect viewport);
    // A press at target pixel (x, y) while a full-screen ad shows: true when
    // it hit the close button. Every press is the overlay's then.
    bool HitsClose(int x, int y) const;

private:
    SDL_Rect close_{0, 0, 0, 0};
    std::string text_;
};

}  // namespace app
