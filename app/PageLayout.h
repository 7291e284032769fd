#pragma once
// The browser page's canvas: its size in the page's units (CSS pixels), its
// pixels (that size times the device's pixel ratio, so that a 3x screen is
// drawn sharp), the game's screen letterboxed inside it, and the ways
// between the three. Page points have their origin top-left, as the page's
// events give them.

#include "engine/core/Math.h"
#include "engine/render/Geometry.h"

namespace app {

// A rectangle in page units, origin top-left.
struct PageRect {
    double x = 0.0;
    double y = 0.0;
    double w = 0.0;
    double h = 0.0;
    friend bool operator==(const PageRect&, const PageRect&) = default;
};

// What the page's edges keep from the game (a phone's notch, rounded
// corners, the home indicator: env(safe-area-inset-*)), in page units.
struct PageInsets {
    double top = 0.0;
    double right = 0.0;
    double bottom = 0.0;
    double left = 0.0;
};

class PageLayout {
public:
    PageLayout() = default;
    // A canvas of `cssW` x `cssH` page units on a screen of `pixelRatio`
    // device pixels a unit.
    PageLayout(double cssW, double cssH, double pixelRatio);

    int canvasWidth() const { return canvasW_; }
    int canvasHeight() const { return canvasH_; }
    // The game's screen on the canvas (pixels, origin top-left).
    engine::IntRect screen() const { return screen_; }

    // A page point to the canvas's pixel.
    engine::Vec2 ToCanvas(double x, double y) const;
    // A page point to the game's screen (pixels, origin top-left).
    engine::Vec2 ToScreen(double x, double y) const;
    // A rectangle of the game's screen (pixels, origin top-left) in page units.
    PageRect ToPage(engine::Rect screenTopLeft) const;
    // The part of the game's screen the insets leave free, in the screen's
    // pixels, origin bottom-left (the engine's safe area). Bars of the
    // letterbox that lie under an inset take it: in landscape the bars
    // beside the game keep it clear of a notch. Insets that would leave
    // nothing leave the whole screen.
    engine::Rect SafeArea(const PageInsets& insets) const;

private:
    double ScaleX() const { return cssW_ > 0.0 ? canvasW_ / cssW_ : 1.0; }
    double ScaleY() const { return cssH_ > 0.0 ? canvasH_ / cssH_ : 1.0; }

    double cssW_ = 0.0;
    double cssH_ = 0.0;
    int canvasW_ = 1;
    int canvasH_ = 1;
    engine::IntRect screen_{0, 0, 1, 1};
};

}  // namespace app
