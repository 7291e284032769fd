#pragma once
// How the stand-in advertisements look in the window: banners as boxes
// marked as advertisement space where their views sit, full-screen ads as an
// overlay with a countdown and a close button. They say plainly that they
// are stand-ins.

#include <string>

#include "engine/render/Painter.h"
#include "engine/render/TextRaster.h"
#include "sdk/standin/AdStandIns.h"

namespace app {

class AdOverlay {
public:
    // Draws over the game's `viewport` (target pixels).
    void Draw(engine::Painter& painter, const sdk::AdScreen& screen, engine::IntRect viewport);
    // Has `text` draw ahead the banner labels Draw would draw now.
    void RenderAhead(engine::TextRaster& text, const sdk::AdScreen& screen, engine::IntRect viewport);
    // A press at target pixel (x, y) while a full-screen ad shows: true when
    // it hit the close button. Every press is the overlay's then.
    bool HitsClose(int x, int y) const;

private:
    // The label of banner `b` into text_.
    void BannerLabel(const sdk::OnScreenBanner& b);

    engine::IntRect close_{0, 0, 0, 0};
    std::string text_;
};

}  // namespace app
