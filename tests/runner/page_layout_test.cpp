// The browser page's canvas: page units to the canvas's pixels and the
// game's letterboxed screen and back, and the safe area the page's insets
// leave, as the engine takes it (origin bottom-left).

#include "app/PageLayout.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Checks app::PageLayout, which is built from a page size in page units and a pixel ratio, first
// for its canvas and screen, then for points and rectangles sent both ways, then for the safe area
// and a page of no size. Points and page rectangles count y from the top, the safe area from the
// bottom, so a bottom inset raises y while a top one only shortens the height. ExpectRect compares
// side by side within float rounding, so a failure names the side that is off.
void ExpectRect(engine::Rect r, engine::Rect want) {
    EXPECT_FLOAT_EQ(r.x, want.x);
    EXPECT_FLOAT_EQ(r.y, want.y);
    EXPECT_FLOAT_EQ(r.w, want.w);
    EXPECT_FLOAT_EQ(r.h, want.h);
}

TEST(PageLayout, PagePointsReachTheGamesScreenAndItsRectanglesComeBack) {
    struct Case {
        double cssW, cssH, ratio;
        int canvasW, canvasH;
        engine::IntRect screen;
        double x, y;
        engine::Vec2 onScreen;
        const char* what;
    };
    // In landscape the 877-pixel screen leaves 1655 of 2532, so it starts at 827, and x = 422
    // lands at 422 * 3 - 827 = 439. In the last row 412 * 2.625 = 1081.5 becomes 1082 pixels. Its
    // point at 915 must reach 2402, the rounded height, not 915 * 2.625 = 2401.875, so the scale
    // comes from the canvas and not from the ratio.
    const Case cases[] = {
        {390, 844, 3, 1170, 2532, {0, 0, 1170, 2532}, 195, 422, {585, 1266}, "a phone at 3x: sharp, the screen fills the canvas"},
        {844, 390, 3, 2532, 1170, {827, 0, 877, 1170}, 422, 195, {439, 585}, "turned to landscape: bars beside the game"},
        {412, 915, 2.625, 1082, 2402, {0, 0, 1082, 2402}, 0, 915, {0, 2402}, "a ratio of no whole number: pixels rounded"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const app::PageLayout page(c.cssW, c.cssH, c.ratio);
        EXPECT_EQ(page.canvasWidth(), c.canvasW);
        EXPECT_EQ(page.canvasHeight(), c.canvasH);
        EXPECT_EQ(page.screen(), c.screen);
        const engine::Vec2 at = page.ToScreen(c.x, c.y);
        EXPECT_NEAR(at.x, c.onScreen.x, 1e-3);
        EXPECT_NEAR(at.y, c.onScreen.y, 1e-3);
        // The game's whole screen in page units: within the page, its
        // corner where the screen begins.
        const app::PageRect whole = page.ToPage(engine::Rect{0.0f, 0.0f, static_cast<float>(c.screen.w),
                                                             static_cast<float>(c.screen.h)});
        EXPECT_LE(whole.x + whole.w, c.cssW + 1e-9);
        EXPECT_LE(whole.y + whole.h, c.cssH + 1e-9);
        const engine::Vec2 corner = page.ToScreen(whole.x, whole.y);
        EXPECT_NEAR(corner.x, 0.0, 1e-3);
        EXPECT_NEAR(corner.y, 0.0, 1e-3);
        // A rectangle at the point comes back to it.
        const app::PageRect r = page.ToPage(engine::Rect{at.x, at.y, 30.0f, 60.0f});
        // The corner went through float screen coordinates, hence the wider tolerance than for the
        // sizes below.
        EXPECT_NEAR(r.x, c.x, 1e-3);
        EXPECT_NEAR(r.y, c.y, 1e-3);
        // Sizes take the scale without the bars' offset: with the third row 30 * 412 / 1082 is
        // about 11.42.
        EXPECT_NEAR(r.w, 30.0 * c.cssW / page.canvasWidth(), 1e-9);
        EXPECT_NEAR(r.h, 60.0 * c.cssH / page.canvasHeight(), 1e-9);
    }
}

TEST(PageLayout, TheSafeAreaIsWhatTheInsetsLeaveOfTheGamesScreen) {
    struct Case {
        double cssW, cssH, ratio;
        // The first inset is the top and the third the bottom; the second and fourth are the
        // sides.
        app::PageInsets insets;
        engine::Rect safe;
        const char* what;
    };
    // Insets are in page units. The notch row gives y = 34 * 3 = 102 and a height of 2532 - 141 -
    // 102 = 2289. At 300 x 900 the bar above is 200 pixels: an inset of 50 (100 pixels) stays
    // inside it, while 150 (300 pixels) takes 100 off 1400. In the last row 200 + 200 exceeds the
    // width of 390.
    const Case cases[] = {
        {390, 844, 3, {}, {0, 0, 1170, 2532}, "no insets: the whole screen"},
        {390, 844, 3, {47, 0, 34, 0}, {0, 102, 1170, 2289}, "a notch above, the home bar below"},
        {844, 390, 3, {0, 47, 21, 47}, {0, 63, 877, 1107}, "landscape: the bars beside the game take the notch"},
        {300, 900, 2, {50, 0, 0, 0}, {0, 0, 600, 1400}, "an inset within the bar above leaves it all"},
        {300, 900, 2, {150, 0, 0, 0}, {0, 0, 600, 1300}, "one deeper than the bar cuts into the screen"},
        {390, 844, 3, {-20, 0, -20, 0}, {0, 0, 1170, 2532}, "insets below nothing are none"},
        {390, 844, 3, {0, 200, 0, 200}, {0, 0, 1170, 2532}, "insets that leave nothing: the whole screen"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectRect(app::PageLayout(c.cssW, c.cssH, c.ratio).SafeArea(c.insets), c.safe);
    }
}

TEST(PageLayout, AnEmptyCanvasStillHasAPixel) {
    // Zero times the ratio would give no pixels, so each side is held at one. Pixels per page unit
    // mean nothing on such a page, so the point is only required to be finite.
    const app::PageLayout page(0.0, 0.0, 3.0);
    EXPECT_EQ(page.canvasWidth(), 1);
    EXPECT_EQ(page.canvasHeight(), 1);
    const engine::Vec2 at = page.ToScreen(10.0, 10.0);
    EXPECT_TRUE(std::isfinite(at.x) && std::isfinite(at.y));
}

}  // namespace
