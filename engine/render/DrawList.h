#pragma once
// A frame's picture as a list of drawing commands, and the rectangles where
// two such lists may draw different pixels. The renderer records each frame
// as a list and draws again only where it differs from the last one.

#include <SDL2/SDL.h>

#include <array>
#include <cstdint>
#include <span>

namespace engine {

// One step of a frame's picture: a texture's region drawn into a rectangle
// (turned, mirrored, tinted), or a filled rectangle when `texture` is null.
struct DrawCommand {
    SDL_Texture* texture = nullptr;
    // Changes whenever the pixels of `texture` do (a text drawn again may get
    // the address of the texture it replaces).
    uint64_t serial = 0;
    SDL_Rect src{};
    SDL_FRect dst{};
    double angle = 0.0;
    SDL_RendererFlip flip = SDL_FLIP_NONE;
    SDL_Color color{};
    // Target pixels it may draw in.
    SDL_Rect clip{};
    // Target pixels it may touch: its rectangle (turned) within its clip.
    SDL_Rect bounds{};

    // The same drawing: every field but `bounds`, which follows from them.
    bool operator==(const DrawCommand& o) const;
};

// The whole pixels a rectangle drawn as `dst`, turned by `angle` degrees
// about its centre (and mirrored by `flip`), may touch.
SDL_Rect Covered(const SDL_FRect& dst, double angle, SDL_RendererFlip flip);

// Rectangles to draw again, within an area: overlapping or adjacent ones are
// merged, and at most kMax are kept (a further one joins the rectangle it
// enlarges least). Together they always cover everything added.
class Damage {
public:
    static constexpr int kMax = 16;

    void Clear() { count_ = 0; }
    void Add(SDL_Rect r, SDL_Rect within);
    // One rectangle for everything.
    void SetWhole(SDL_Rect r);
    std::span<const SDL_Rect> rects() const { return {rects_.data(), static_cast<size_t>(count_)}; }
    bool empty() const { return count_ == 0; }
    long long area() const;

private:
    std::array<SDL_Rect, kMax> rects_{};
    int count_ = 0;
};

// Adds to `damage` (within `area`) the bounds of every command of `last` and
// `current` that the two do not have in common, in the same order: wherever
// none of those touches, both lists draw the same pixels.
void CompareFrames(std::span<const DrawCommand> last, std::span<const DrawCommand> current, SDL_Rect area,
                   Damage& damage);

}  // namespace engine
