/*
 * Converts between page units, canvas pixels and the game's screen, from sizes settled once in the
 * constructor. Points go from page to canvas to screen, rectangles the other way. Both use scales
 * taken from the rounded canvas size, not from the pixel ratio, so they agree with each other.
 */
#include "app/PageLayout.h"

#include <algorithm>
#include <cmath>

#include "app/Letterbox.h"

namespace app {

// Members initialise in the header's order, which matters: the canvas reads the clamped page size,
// the letterbox reads the canvas.
PageLayout::PageLayout(double cssW, double cssH, double pixelRatio)
    : cssW_(std::max(cssW, 0.0)),
      cssH_(std::max(cssH, 0.0)),
      canvasW_(std::max(1, static_cast<int>(std::lround(cssW_ * pixelRatio)))),
      canvasH_(std::max(1, static_cast<int>(std::lround(cssH_ * pixelRatio)))),
      screen_(Letterbox(canvasW_, canvasH_)) {}

engine::Vec2 PageLayout::ToCanvas(double x, double y) const {
    return {static_cast<float>(x * ScaleX()), static_cast<float>(y * ScaleY())};
}

// Not clamped: a point in a bar left of or above the screen comes out negative.
engine::Vec2 PageLayout::ToScreen(double x, double y) const {
    const engine::Vec2 c = ToCanvas(x, y);
    return {c.x - static_cast<float>(screen_.x), c.y - static_cast<float>(screen_.y)};
}

PageRect PageLayout::ToPage(engine::Rect r) const {
    const double sx = ScaleX();
    const double sy = ScaleY();
    return {(r.x + screen_.x) / sx, (r.y + screen_.y) / sy, r.w / sx, r.h / sy};
}

engine::Rect PageLayout::SafeArea(const PageInsets& in) const {
    const double sx = ScaleX();
    const double sy = ScaleY();
    // The free part of the canvas, then of the game's screen (origin top-left).
    const double left = std::max(std::max(in.left, 0.0) * sx, static_cast<double>(screen_.x));
    const double right = std::min(canvasW_ - std::max(in.right, 0.0) * sx, static_cast<double>(screen_.x + screen_.w));
    const double top = std::max(std::max(in.top, 0.0) * sy, static_cast<double>(screen_.y));
    const double bottom =
        std::min(canvasH_ - std::max(in.bottom, 0.0) * sy, static_cast<double>(screen_.y + screen_.h));
    const auto w = static_cast<float>(screen_.w);
    const auto h = static_cast<float>(screen_.h);
    if (right <= left || bottom <= top) return {0.0f, 0.0f, w, h};
    // y counts up from the screen's bottom edge: at scale 3, with the screen reaching the canvas's
    // end, a bottom inset of 34 gives y = 102.
    return {static_cast<float>(left - screen_.x), static_cast<float>(screen_.y + screen_.h - bottom),
            static_cast<float>(right - left), static_cast<float>(bottom - top)};
}

}  // namespace app
