#pragma once
// The painter's drawing device on OpenGL ES 2.0, which is WebGL 1 in a
// browser and, on the desktop, what a window's GL context offers. It draws
// into the current context's framebuffer, whose pixels it does not expect to
// keep between frames: every frame is drawn whole (Repaint::Whole).
//
// One shader program (a texture times a colour), one vertex buffer of
// quads: a frame's commands go out in as few draw calls as the changes of
// texture and clip allow. Turns and mirroring are worked out here, in the
// quads' corners; a clip is the scissor. Blending is straight alpha, as the
// SDL device blends: rgb = src * a + dst * (1 - a), alpha = a + dst * (1 - a).
// Fills draw a white texel of its own tinted.
//
// The GL functions come from a loader (SDL_GL_GetProcAddress on the desktop:
// the program is not linked with a GL library) or, under emscripten, are the
// WebGL bindings themselves.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/render/DrawDevice.h"
#include "engine/render/TextureTable.h"

namespace engine {

class GlDevice final : public DrawDevice {
public:
    // The address of a GL function by its name, null when there is none.
    using Loader = void* (*)(const char* name);
    // Needs a current context of OpenGL ES 2 or later (or WebGL). `loader`
    // may be null where the GL functions are linked in (emscripten).
    // `present` shows the frame drawn (swaps the window's buffers); `size`
    // gives the framebuffer's size in pixels. Throws std::runtime_error,
    // saying what failed, when a GL function is missing or the shader does
    // not build.
    GlDevice(Loader loader, std::function<void()> present, std::function<void(int& w, int& h)> size);
    ~GlDevice() override;
    GlDevice(const GlDevice&) = delete;
    GlDevice& operator=(const GlDevice&) = delete;

    IntRect target() const override;
    TextureId CreateTexture(const Picture& picture, TextureFilter filter, std::string* why) override;
    bool UpdateTexture(TextureId id, const Picture& picture) override;
    void DestroyTexture(TextureId id) override;
    void Paint(const FramePaint& frame) override;
    void Present(std::span<const IntRect> drawn) override;

    // The widest and tallest texture the device makes.
    int maxTextureSize() const { return maxTextureSize_; }
    // Draw calls of the last frame painted (for tests and tools).
    int drawCalls() const { return drawCalls_; }
    // The bytes of the textures alive now (four a texel), and the most they
    // have been (for tests and tools).
    size_t textureBytes() const { return textureBytes_; }
    size_t textureBytesPeak() const { return textureBytesPeak_; }
    // The target's pixels as RGBA rows from the top (for tests and tools).
    std::vector<uint8_t> ReadPixels() const;

    struct Api;

private:
    struct Texture {
        unsigned name = 0;
        int w = 0;
        int h = 0;
    };
    // One corner of a quad.
    struct Vertex {
        float x, y, u, v;
        uint8_t r, g, b, a;
    };
    static constexpr int kMaxQuads = 2048;

    void DrawArea(IntRect area, std::span<const DrawCommand> commands);
    void AddQuad(const DrawCommand& c, const Texture& t);
    void SetScissor(IntRect r);
    void Flush();
    void CountTexture(const Texture& t, bool made);

    std::unique_ptr<Api> gl_;
    std::function<void()> present_;
    std::function<void(int&, int&)> size_;
    unsigned program_ = 0;
    unsigned buffer_ = 0;
    unsigned indices_ = 0;
    int scaleLocation_ = -1;
    Texture white_;
    TextureTable<Texture> textures_;
    std::vector<Vertex> vertices_;
    // What the quads gathered are drawn with.
    unsigned batchTexture_ = 0;
    IntRect scissor_{};
    IntRect target_{};
    int drawCalls_ = 0;
    // GL_MAX_TEXTURE_SIZE: larger pictures are refused before GL sees them.
    int maxTextureSize_ = 64;
    size_t textureBytes_ = 0;
    size_t textureBytesPeak_ = 0;
};

}  // namespace engine
