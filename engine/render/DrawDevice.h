#pragma once
// What draws a recorded frame (engine/render/Painter.h) on a target: SDL's
// renderers on the desktop, OpenGL ES 2 (WebGL 1 in a browser). It holds the
// textures the painter makes from pictures and knows them by the numbers it
// hands out; it draws the commands, each within its clip, and brings the
// result to the display.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "engine/render/DrawList.h"
#include "engine/render/Picture.h"

namespace engine {

// How a texture is sampled where it is drawn larger, smaller or turned.
enum class TextureFilter {
    // Between the four nearest texels (sheet pages, drawn at any size).
    Linear,
    // The nearest texel (texts, drawn at their own size).
    Nearest,
};

// One frame to draw, as the painter decided it.
struct FramePaint {
    // Every command of the frame, in order.
    std::span<const DrawCommand> commands;
    // Where the engine's screen lies in the target; the rest is black.
    IntRect viewport{};
    // The target is cleared to black and the viewport drawn whole. Otherwise
    // only `areas` are drawn again (each over a white ground, every command
    // that touches it), over what the target holds: the last frame.
    bool whole = true;
    std::span<const IntRect> areas;
    // The target holds the last frame drawn and keeps its pixels from frame
    // to frame (the window's own memory when drawing on the processor).
    bool kept = false;
    // How many commands at the start of `commands` are those of the last
    // frame drawn, in the same order.
    size_t unchanged = 0;
    // The painter's frame count, for what the device keeps by use.
    uint64_t frame = 0;
};

class DrawDevice {
public:
    virtual ~DrawDevice() = default;
    // The target's size in pixels, as {0, 0, w, h}.
    virtual IntRect target() const = 0;
    // A texture with the picture's pixels (RGBA, straight alpha), drawn
    // blended and sampled by `filter`. kNoTexture, with the reason in `why`
    // (if given), when it cannot be made. A number destroyed may be handed
    // out again.
    virtual TextureId CreateTexture(const Picture& picture, TextureFilter filter, std::string* why) = 0;
    // New pixels for a texture, of the size it has: false when they cannot
    // be put there (another size, or the device refused).
    virtual bool UpdateTexture(TextureId id, const Picture& picture) = 0;
    virtual void DestroyTexture(TextureId id) = 0;
    // Draws the frame. A command draws the texture's `src` into `dst`
    // (turned, mirrored, tinted by `color`, alpha blended: src * a +
    // dst * (1 - a)) or fills `dst` with `color`, within its clip and the
    // area being drawn.
    virtual void Paint(const FramePaint& frame) = 0;
    // Shows on the display what Paint drew, of which `drawn` changed.
    virtual void Present(std::span<const IntRect> drawn) = 0;
    // Before the first frame, while the program waits for something else:
    // brings the target's memory in (a software target's pixels fault in
    // page by page when first drawn). The target holds nothing shown yet.
    virtual void PrepareTarget() {}
    // Pixel memory held besides the textures made (copies of its own).
    virtual size_t extraBytes() const { return 0; }
    // Now and then (the painter's frame count): what the device keeps and
    // has not used for a while goes.
    virtual void Purge(uint64_t /*frame*/) {}
};

}  // namespace engine
