#pragma once
// A frame's picture as a list of drawing commands, and the rectangles where
// two such lists may draw different pixels. The renderer records each frame
// as a list and draws again only where it differs from the last one.

#include <array>
#include <cstdint>
#include <span>

#include "engine/render/Geometry.h"

namespace engine {

// One step of a frame's picture, in target pixels: a texture's region drawn
// into a rectangle (turned clockwise by `angle` degrees about its centre,
// mirrored, tinted by `color`), or a rectangle filled with `color` when
// `texture` is none.
struct DrawCommand {
    TextureId texture = kNoTexture;
    // Changes whenever the pixels of `texture` do (a text drawn again may get
    // the number of the texture it replaces).
    uint64_t serial = 0;
    IntRect src{};
    FloatRect dst{};
    double angle = 0.0;
    Flip flip = Flip::None;
    Rgba8 color{};
    // Every pixel it draws is drawn at full strength (an opaque picture,
    // unturned, untinted in alpha): a device may draw it without blending.
    bool opaque = false;
    // Target pixels it may draw in.
    IntRect clip{};
    // Target pixels it may touch: its rectangle (turned) within its clip.
    IntRect bounds{};

    // The same drawing: every field but `bounds`, which follows from them.
    bool operator==(const DrawCommand& o) const;
};

// The whole pixels a rectangle drawn as `dst`, turned by `angle` degrees
// about its centre (and mirrored by `flip`), may touch.
IntRect Covered(const FloatRect& dst, double angle, Flip flip);

// Rectangles to draw again, within an area: overlapping or adjacent ones are
// merged, and at most kMax are kept (a further one joins the rectangle it
// enlarges least). Together they always cover everything added.
class Damage {
public:
    static constexpr int kMax = 16;

    void Clear() { count_ = 0; }
    void Add(IntRect r, IntRect within);
    // One rectangle for everything.
    void SetWhole(IntRect r);
    std::span<const IntRect> rects() const { return {rects_.data(), static_cast<size_t>(count_)}; }
    bool empty() const { return count_ == 0; }
    long long area() const;

private:
    std::array<IntRect, kMax> rects_{};
    int count_ = 0;
};

// Adds to `damage` (within `area`) the bounds of every command of `last` and
// `current` that the two do not have in common, in the same order: wherever
// none of those touches, both lists draw the same pixels.
void CompareFrames(std::span<const DrawCommand> last, std::span<const DrawCommand> current, IntRect area,
                   Damage& damage);

}  // namespace engine
