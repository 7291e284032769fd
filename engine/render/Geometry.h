#pragma once
// The value types of a drawing in target pixels (origin top-left, y grows
// downwards): rectangles, colours, mirroring and texture handles. They belong
// to the engine, not to a graphics library, so that any renderer can draw a
// recorded frame.

#include <algorithm>
#include <cstdint>

namespace engine {

// Whole pixels: x, y is the top-left corner. Empty when w or h is not above 0.
struct IntRect {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    bool empty() const { return w <= 0 || h <= 0; }
    bool Contains(int px, int py) const { return px >= x && px < x + w && py >= y && py < y + h; }
    friend bool operator==(const IntRect&, const IntRect&) = default;
};

// The part both cover; empty (w and h 0) when they do not overlap.
inline IntRect Intersection(const IntRect& a, const IntRect& b) {
    const int x = std::max(a.x, b.x);
    const int y = std::max(a.y, b.y);
    // An empty rectangle ends where it begins or before: nothing of it is left.
    const int w = std::max(0, std::min(a.x + a.w, b.x + b.w) - x);
    const int h = std::max(0, std::min(a.y + a.h, b.y + b.h) - y);
    return {x, y, w, h};
}

inline bool Overlap(const IntRect& a, const IntRect& b) { return !Intersection(a, b).empty(); }

// The smallest rectangle holding both; an empty one adds nothing.
inline IntRect Union(const IntRect& a, const IntRect& b) {
    if (a.empty()) return b.empty() ? IntRect{} : b;
    if (b.empty()) return a;
    const int x = std::min(a.x, b.x);
    const int y = std::min(a.y, b.y);
    return {x, y, std::max(a.x + a.w, b.x + b.w) - x, std::max(a.y + a.h, b.y + b.h) - y};
}

// A rectangle in fractions of pixels: x, y is the top-left corner.
struct FloatRect {
    float x = 0.0f;
    float y = 0.0f;
    float w = 0.0f;
    float h = 0.0f;
    friend bool operator==(const FloatRect&, const FloatRect&) = default;
};

// A colour in bytes, not premultiplied.
struct Rgba8 {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    uint8_t a = 0;
    friend bool operator==(const Rgba8&, const Rgba8&) = default;
};

// How a picture is mirrored: a bit set.
enum class Flip : uint8_t {
    None = 0,
    Horizontal = 1,
    Vertical = 2,
};
constexpr Flip operator|(Flip a, Flip b) { return static_cast<Flip>(static_cast<uint8_t>(a) | static_cast<uint8_t>(b)); }
constexpr Flip& operator|=(Flip& a, Flip b) { return a = a | b; }

// A picture the renderer holds, by the number it handed out for it; 0 is
// none (a command without one is a filled rectangle).
using TextureId = uint32_t;
constexpr TextureId kNoTexture = 0;

}  // namespace engine
