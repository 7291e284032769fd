#pragma once
// The painter's drawing device on an SDL renderer: the window's (on the
// graphics card, or on the processor into the window's own pixels) and,
// offscreen on a software renderer, the pictures of `shot`.
//
// On the processor, two things keep a frame cheap and exact. A sprite drawn
// scaled and clipped comes from a copy of it scaled whole once (SDL scales a
// clipped part a pixel or so off the whole), kept within a budget in bytes.
// And a whole drawing whose changes are all among its last few commands (a
// fade over a still screen) copies a kept picture of what lies under them.

#include <SDL2/SDL.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/render/DrawDevice.h"
#include "engine/render/TextureTable.h"
#include "engine/render/Painter.h"
#include "engine/render/TextRaster.h"

namespace engine {

class SdlDevice final : public DrawDevice {
public:
    // Draws with `renderer` (not owned). With `surfaceWindow`, the renderer
    // draws on the processor into that window's surface and Present sends
    // it the rectangles drawn; otherwise Present presents the renderer.
    explicit SdlDevice(SDL_Renderer* renderer, SDL_Window* surfaceWindow = nullptr);
    ~SdlDevice() override;
    SdlDevice(const SdlDevice&) = delete;
    SdlDevice& operator=(const SdlDevice&) = delete;

    IntRect target() const override;
    TextureId CreateTexture(const Picture& picture, TextureFilter filter, std::string* why) override;
    bool UpdateTexture(TextureId id, const Picture& picture) override;
    void DestroyTexture(TextureId id) override;
    void Paint(const FramePaint& frame) override;
    void Present(std::span<const IntRect> drawn) override;
    void PrepareTarget() override;
    size_t extraBytes() const override { return scaledBytes_; }
    void Purge(uint64_t frame) override;

    SDL_Renderer* sdl() const { return renderer_; }
    // Whole drawings made by copying the kept picture under their last few
    // commands (for tests and tools).
    uint64_t drawnOverBase() const { return drawnOverBase_; }

private:
    // A sprite's region scaled to a size once: drawn 1:1, a clipped copy
    // shows exactly the pixels of the whole one.
    struct ScaledKey {
        TextureId texture;
        uint64_t serial;
        int x, y, w, h, dw, dh;
        bool operator==(const ScaledKey&) const = default;
    };
    struct Scaled {
        ScaledKey key{};
        SDL_Texture* texture = nullptr;
        uint64_t used = 0;
        size_t bytes = 0;
    };
    // A few scaled pictures, the least recently drawn going first: a fixed
    // table, so that drawing allocates nothing on the C++ heap. The whole
    // road in a 540 x 960 window keeps at most 20 copies, 5.6 MiB, at once;
    // a window four times that area needs four times the memory, and the
    // budget holds it. Past the budget the least recently drawn copies go
    // and are made again when drawn: the same pixels, so repainting in parts
    // stays exact whatever the budget.
    static constexpr int kMaxScaled = 48;
    static constexpr size_t kScaledBudget = size_t{24} << 20;
    // The picture of the viewport under the last few commands of a frame.
    struct Base {
        SDL_Texture* texture = nullptr;
        int w = 0;
        int h = 0;
        size_t count = 0;
        bool valid = false;
        std::vector<uint32_t> pixels;
    };
    // At most this many commands drawn over the kept picture.
    static constexpr size_t kBaseSuffix = 8;

    SDL_Texture* Texture(TextureId id) const {
        SDL_Texture* const* t = textures_.Find(id);
        return t != nullptr ? *t : nullptr;
    }
    // Draws the commands [first, end) where they touch `area`, over a white
    // ground unless `background` is false.
    void Replay(IntRect area, size_t first, size_t end, bool background = true);
    // A whole drawing whose first `count` commands are those of the kept
    // picture under them; keeps that picture when it is not kept yet.
    void DrawOverBase(size_t count);
    void KeepBase(size_t count);
    void Execute(const DrawCommand& c, IntRect clip);
    SDL_Texture* ScaledTexture(const DrawCommand& c, SDL_Texture* picture, IntRect dst);
    // The command's picture scaled whole to the size of `dst`.
    SDL_Texture* ScaleWhole(const DrawCommand& c, SDL_Texture* picture, IntRect dst);
    void DropScaled(Scaled& s);
    // Until PrepareTarget's thread is done.
    void TargetPrepared();

    SDL_Renderer* renderer_;
    SDL_Window* surfaceWindow_;
    bool software_ = false;
    // The frame being painted.
    std::span<const DrawCommand> commands_;
    IntRect viewport_{};
    uint64_t frame_ = 0;
    Base base_;
    uint64_t drawnOverBase_ = 0;
    std::array<Scaled, kMaxScaled> scaled_{};
    size_t scaledBytes_ = 0;
    // A copy larger than the budget, made for one drawing.
    SDL_Texture* transient_ = nullptr;
    TextureTable<SDL_Texture*> textures_;
    // Clearing the window's pixels ahead of the first frame (PrepareTarget).
    std::thread preparing_;
};

// SDL's rectangle of an engine one, and back.
inline SDL_Rect ToSdl(const IntRect& r) { return {r.x, r.y, r.w, r.h}; }
inline IntRect FromSdl(const SDL_Rect& r) { return {r.x, r.y, r.w, r.h}; }
// Finish's rectangles as SDL takes them (at most Damage::kMax of them), for
// handing them on to SDL (SDL_UpdateWindowSurfaceRects): on the stack.
struct SdlRects {
    std::array<SDL_Rect, Damage::kMax> rects{};
    int count = 0;
    const SDL_Rect* data() const { return rects.data(); }
};
inline SdlRects ToSdl(std::span<const IntRect> rects) {
    SdlRects out;
    for (const IntRect& r : rects) {
        if (out.count == Damage::kMax) break;
        out.rects[static_cast<size_t>(out.count++)] = ToSdl(r);
    }
    return out;
}

// Paints the current frame offscreen and writes it to a PNG file; throws
// std::runtime_error when the file cannot be written.
// `overlay`, when given, draws over the scene (the platform's own layers).
void SavePicture(const Engine& engine, TextRaster& text, const std::filesystem::path& file,
                 const std::function<void(Painter&, IntRect)>& overlay = nullptr);

}  // namespace engine
