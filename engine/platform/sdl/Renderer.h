#pragma once
// Draws the engine's scene with an SDL renderer: the window's and, offscreen
// on a software renderer, the pictures of `shot`. One drawing code for both.
//
// What is drawn, in order of (sorting order, walk order), is what the drawn
// components emit (engine/render/Drawable.h; the renderer is their sink):
// sprites (a picture, or a solid rectangle of their colour), texts (Japanese
// font, wrapped in their box, aligned) and the focused text-entry field
// (caret, selection and the composition of an input method while it is
// being typed). The clips of scroll views are the renderer's.
//
// A frame is drawn in two steps. Draw (and FillRect, DrawLabel for the
// platform's own layers) records what the frame shows as a list of drawing
// commands; Finish compares that list with the last finished frame's and
// draws only if the picture changed: the whole target, or (Repaint::Changed,
// for a target that keeps its pixels between frames) just the rectangles
// where the two lists differ. A picture repainted in parts is the same,
// pixel for pixel, as the picture drawn whole.
//
// Pictures: a sheet page is decoded when a sprite of it is first drawn where
// it shows. At the first frame drawn after a scene load, every decoded page
// that no object of the loaded scene (and of the objects kept over loads)
// refers to, active or not, is released; it is decoded again if drawn again.
// Scaled copies of sprites (see Scaled) are kept within a budget in bytes.

#include <SDL2/SDL.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/render/DrawList.h"
#include "engine/render/Drawable.h"
#include "engine/platform/sdl/Fonts.h"
#include "engine/render/Picture.h"
#include "engine/scene/Resources.h"
#include "engine/ui/Ui.h"

namespace engine {

class PicturePrefetch;

// How Finish brings a changed picture to the target.
enum class Repaint {
    // Everything is drawn again (a target whose pixels are not kept, such as
    // the back buffer of a graphics card, or a new picture).
    Whole,
    // Only the rectangles that changed are drawn again: the target still
    // holds the last finished frame.
    Changed,
};

class Renderer : private DrawSink {
public:
    Renderer(SDL_Renderer* renderer, Fonts& fonts);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Starts a frame: records the scene for `viewport` (target pixels, origin
    // top-left), whose size is the engine's screen size; the rest of the
    // target is black. Nothing reaches the target before Finish.
    void Draw(const Engine& engine, SDL_Rect viewport);
    // Draws the recorded frame where it differs from the last finished one
    // and returns the target rectangles drawn: none when the picture is the
    // same, the whole target for the first frame, after Invalidate and when
    // most of it changed. Present (or update) only those.
    std::span<const IntRect> Finish(Repaint mode);
    // The target lost the last picture (a window exposed or resized): the
    // next Finish draws it whole.
    void Invalidate() { valid_ = false; }
    // Pictures decoded ahead that sheet pages take before decoding their own
    // file (none: each page is decoded when first drawn). Not owned.
    void UsePrefetch(PicturePrefetch* prefetch) { prefetch_ = prefetch; }
    // Whole drawings made by copying the kept picture under their last few
    // commands (for tests and tools).
    uint64_t drawnOverBase() const { return drawnOverBase_; }
    // The commands of the frame recorded last (for tests and tools).
    std::span<const DrawCommand> commands() const { return recording_ ? current_ : last_; }
    // Screen rectangle (origin top-left, viewport space) of the focused field's
    // text area, for placing an input method's candidate window.
    SDL_Rect focusRect() const { return focusRect_; }

    // A decoded sheet page.
    struct DecodedPage {
        std::string sheet;
        int page = 0;
        size_t bytes = 0;
    };
    // The decoded pages, by sheet path and page (for tests and tools).
    std::vector<DecodedPage> decodedPages() const;
    // Pixel memory of the scaled copies kept.
    size_t scaledBytes() const { return scaledBytes_; }
    // Pages decoded so far, counting each decoding again.
    uint64_t pagesDecoded() const { return pagesDecoded_; }
    // The frame recorded last is the first since a scene load.
    bool sceneStarted() const { return sceneStarted_; }
    // "decoded pictures after SCENE: TOTAL KiB (SHEET#PAGE KIB KiB, ...,
    // scaled copies N KiB)": the pixel memory held, each entry rounded up
    // to whole KiB and TOTAL their sum; sheets in name order.
    std::string DecodedPicturesLine(const std::string& scene) const;

    SDL_Renderer* sdl() const { return renderer_; }
    // A filled rectangle and a line of text in target pixels, for overlays
    // over the recorded scene (between Draw and Finish).
    void FillRect(SDL_Rect r, Color c);
    void DrawLabel(const std::string& text, int pixelSize, SDL_Rect box, Color c, bool bold = false);

private:
    struct Item {
        int order = 0;
        int walk = 0;
        const Drawable* drawable = nullptr;
        // Target-space clip of the scroll views around it; w < 0: none.
        IntRect clip{0, 0, -1, -1};
    };
    struct TextEntry {
        std::string text;
        int pixelSize = 0;
        int wrap = 0;
        bool bold = false;
        std::string align;
        TextureId texture = kNoTexture;
        int w = 0;
        int h = 0;
        uint64_t used = 0;
        uint64_t serial = 0;
    };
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
    // A sheet page as drawn: its texture while decoded.
    struct Page {
        TextureId texture = kNoTexture;
        uint64_t serial = 0;
        size_t bytes = 0;
        // Its image could not be decoded: tried again after the next scene
        // load, not before.
        bool failed = false;
        // Referred to by the loaded scene (set while releasing).
        bool used = false;
    };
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

    void Collect(const GameObject& o, int& walk, IntRect clip);
    // The sink of the drawn components' items.
    void DrawSprite(const SpriteItem& item) override;
    void DrawText(const TextItem& item) override;
    void DrawField(const FieldItem& item) override;
    // Textures by the numbers handed out for them: a number freed is given
    // again to a later texture (with a new serial).
    TextureId AddTexture(SDL_Texture* texture);
    void DestroyTexture(TextureId id);
    SDL_Texture* Texture(TextureId id) const {
        return id != kNoTexture && id <= textures_.size() ? textures_[id - 1] : nullptr;
    }
    // The texture of the sprite's page, decoded now if it is not.
    TextureId PageTexture(const Sprite& sprite, uint64_t& serial);
    Picture DecodePage(const std::filesystem::path& image, std::string* why);
    void FindSolidSprites(const SpriteSheet& sheet, int page, const Picture& picture);
    // Releases the decoded pages that nothing of the loaded scene refers to.
    void ReleaseUnusedPages(const Engine& engine);
    void MarkUsed(const GameObject& o);
    void ReleasePage(Page& page);
    TextEntry* TextTexture(const void* key, std::string_view text, int pixelSize, int wrap, bool bold,
                           std::string_view align);
    IntRect ToTarget(Rect screen) const;
    void Fill(IntRect r, Color c);
    void Record(TextureId texture, uint64_t serial, IntRect src, FloatRect dst, double angle, Rgba8 color,
                Flip flip = Flip::None);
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
    void Purge();

    SDL_Renderer* renderer_;
    Fonts& fonts_;
    const Engine* engine_ = nullptr;
    IntRect viewport_{};
    IntRect target_{};
    bool software_ = false;
    bool valid_ = false;
    bool recording_ = false;
    // The clip of the commands being recorded (the viewport, or a scroll view
    // within it).
    IntRect recordClip_{};
    std::vector<Item> items_;
    std::vector<DrawCommand> current_;
    std::vector<DrawCommand> last_;
    Damage damage_;
    Base base_;
    uint64_t drawnOverBase_ = 0;
    std::array<Scaled, kMaxScaled> scaled_{};
    size_t scaledBytes_ = 0;
    // A copy larger than the budget, made for one drawing.
    SDL_Texture* transient_ = nullptr;
    uint64_t serials_ = 0;
    std::vector<SDL_Texture*> textures_;
    std::vector<TextureId> freeTextures_;
    std::unordered_map<const SpriteSheet*, std::vector<Page>> pages_;
    uint64_t pagesDecoded_ = 0;
    // Scene loads as of the last frame recorded.
    uint64_t loadsSeen_ = 0;
    bool sceneStarted_ = false;
    // Sprites of one opaque colour, drawn as fills of it.
    std::unordered_map<const Sprite*, Rgba8> solid_;
    std::unordered_map<const void*, TextEntry> texts_;
    TextureId white_ = kNoTexture;
    SDL_Rect focusRect_{};
    uint64_t drawCount_ = 0;
    PicturePrefetch* prefetch_ = nullptr;
};

// SDL's rectangle of an engine one.
inline SDL_Rect ToSdl(const IntRect& r) { return {r.x, r.y, r.w, r.h}; }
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

// Renders the current frame offscreen and writes it to a PNG file; throws
// std::runtime_error when the file cannot be written.
// `overlay`, when given, draws over the scene (the platform's own layers).
void SavePicture(const Engine& engine, Fonts& fonts, const std::filesystem::path& file,
                 const std::function<void(Renderer&, SDL_Rect)>& overlay = nullptr);

}  // namespace engine
