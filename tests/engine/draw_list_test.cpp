// Where two frames' drawing lists may draw different pixels: every pixel
// outside the damage must be drawn alike by both lists, and what did not
// change must stay out of it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/render/DrawList.h"

namespace {

using engine::Damage;
using engine::DrawCommand;

using engine::IntRect;

constexpr IntRect kScreen{0, 0, 400, 400};

// A filled square of `size` at (x, y) in colour `shade`.
DrawCommand Square(float x, float y, float size = 20.0f, uint8_t shade = 100) {
    DrawCommand c;
    c.dst = {x, y, size, size};
    c.color = {shade, shade, shade, 255};
    c.clip = kScreen;
    c.bounds = engine::Intersection(engine::Covered(c.dst, 0.0, engine::Flip::None), kScreen);
    return c;
}

bool Covers(const Damage& d, IntRect r) {
    // Every pixel of r lies in some rectangle of d.
    for (int y = r.y; y < r.y + r.h; ++y) {
        for (int x = r.x; x < r.x + r.w; ++x) {
            bool in = false;
            for (const IntRect& q : d.rects()) in = in || q.Contains(x, y);
            if (!in) return false;
        }
    }
    return true;
}

bool Touches(const Damage& d, IntRect r) {
    for (const IntRect& q : d.rects()) {
        if (engine::Overlap(q, r)) return true;
    }
    return false;
}

TEST(DrawList, DamageCoversWhatChangedAndLeavesWhatDidNot) {
    const DrawCommand a = Square(10, 10);
    const DrawCommand b = Square(100, 100);
    const DrawCommand c = Square(200, 200);
    const DrawCommand moved = Square(120, 100);
    const DrawCommand recoloured = Square(100, 100, 20.0f, 30);
    const DrawCommand overB = Square(105, 105);
    struct Case {
        const char* what;
        std::vector<DrawCommand> last;
        std::vector<DrawCommand> now;
        std::vector<IntRect> covered;   // must lie in the damage
        std::vector<IntRect> untouched;  // must lie outside it
    };
    const Case cases[] = {
        {"the same frame", {a, b, c}, {a, b, c}, {}, {a.bounds, b.bounds, c.bounds}},
        {"one moved", {a, b, c}, {a, moved, c}, {b.bounds, moved.bounds}, {a.bounds, c.bounds}},
        {"one recoloured", {a, b, c}, {a, recoloured, c}, {b.bounds}, {a.bounds, c.bounds}},
        {"one added in the middle", {a, c}, {a, b, c}, {b.bounds}, {a.bounds, c.bounds}},
        {"one added first", {b, c}, {a, b, c}, {a.bounds}, {b.bounds, c.bounds}},
        {"one removed", {a, b, c}, {a, c}, {b.bounds}, {a.bounds, c.bounds}},
        {"the last removed", {a, b, c}, {a, b}, {c.bounds}, {a.bounds, b.bounds}},
        // Two overlapping squares change order: the overlap shows the other.
        {"two swapped", {a, b, overB, c}, {a, overB, b, c}, {IntRect{105, 105, 15, 15}}, {a.bounds, c.bounds}},
        {"all gone", {a, b, c}, {}, {a.bounds, b.bounds, c.bounds}, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Damage d;
        engine::CompareFrames(k.last, k.now, kScreen, d);
        for (const IntRect& r : k.covered) EXPECT_TRUE(Covers(d, r)) << r.x << "," << r.y;
        for (const IntRect& r : k.untouched) EXPECT_FALSE(Touches(d, r)) << r.x << "," << r.y;
        if (k.covered.empty()) {
            EXPECT_TRUE(d.empty());
        }
    }
}

TEST(DrawList, DamageKeepsAFewRectanglesThatStillCoverEverything) {
    Damage d;
    std::vector<IntRect> added;
    // Forty scattered squares, more than the damage keeps apart.
    for (int i = 0; i < 40; ++i) {
        const IntRect r{(i * 97) % 380, (i * 53) % 380, 12, 12};
        added.push_back(r);
        d.Add(r, kScreen);
    }
    EXPECT_LE(d.rects().size(), static_cast<size_t>(Damage::kMax));
    for (const IntRect& r : added) EXPECT_TRUE(Covers(d, r)) << r.x << "," << r.y;
    // Adjacent rectangles become one; what lies outside the area is dropped.
    Damage e;
    e.Add({0, 0, 10, 10}, kScreen);
    e.Add({10, 0, 10, 10}, kScreen);
    e.Add({500, 500, 10, 10}, kScreen);
    ASSERT_EQ(e.rects().size(), 1u);
    EXPECT_EQ(e.area(), 200);
}

TEST(DrawList, TurnedAndMirroredPicturesCoverTheirWholeTurn) {
    const engine::FloatRect dst{100.0f, 100.0f, 100.0f, 20.0f};
    const IntRect upright = engine::Covered(dst, 0.0, engine::Flip::None);
    EXPECT_LE(upright.x, 100);
    EXPECT_GE(upright.x + upright.w, 200);
    // A quarter turn about the centre stands the bar upright: 100 high.
    const IntRect turned = engine::Covered(dst, 90.0, engine::Flip::None);
    EXPECT_LE(turned.y, 60);
    EXPECT_GE(turned.y + turned.h, 160);
    EXPECT_LE(turned.x, 140);
    EXPECT_GE(turned.x + turned.w, 160);
    const IntRect mirrored = engine::Covered(dst, 0.0, engine::Flip::Horizontal);
    EXPECT_TRUE(engine::Overlap(mirrored, upright) && mirrored.w >= upright.w);
}

}  // namespace
