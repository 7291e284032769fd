#pragma once
// Paints the engine's scene on a drawing device (engine/render/DrawDevice.h):
// the window's, the offscreen pictures of `shot`, a browser's canvas. One
// painter for every device; the device only draws the commands.
//
// What is drawn, in order of (sorting order, walk order), is what the drawn
// components emit (engine/render/Drawable.h; the painter is their sink):
// sprites (a picture, or a solid rectangle of their colour), texts (wrapped
// in their box, aligned; their pictures come from a TextRaster and are kept
// per text) and the focused text-entry field (caret, selection and the
// composition of an input method while it is being typed). The clips of
// scroll views are the painter's.
//
// A frame is drawn in two steps. Draw (and FillRect, DrawLabel for the
// platform's own layers) records what the frame shows as a list of drawing
// commands; Finish compares that list with the last finished frame's and
// has the device draw only if the picture changed: the whole target, or
// (Repaint::Changed, for a target that keeps its pixels between frames) just
// the rectangles where the two lists differ. A picture repainted in parts is
// the same, pixel for pixel, as the picture drawn whole.
//
// Pictures: a sheet page is decoded when a sprite of it is first drawn where
// it shows. At the first frame drawn after a scene load, every decoded page
// that no object of the loaded scene (and of the objects kept over loads)
// refers to, active or not, is released; it is decoded again if drawn again.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/render/DrawDevice.h"
#include "engine/render/DrawList.h"
#include "engine/render/Drawable.h"
#include "engine/render/Picture.h"
#include "engine/render/TextRaster.h"
#include "engine/scene/Resources.h"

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

class Painter final : private DrawSink {
public:
    // Neither is owned; both outlive the painter.
    Painter(DrawDevice& device, TextRaster& text);
    ~Painter();
    Painter(const Painter&) = delete;
    Painter& operator=(const Painter&) = delete;

    // Starts a frame: records the scene for `viewport` (target pixels, origin
    // top-left), whose size is the engine's screen size; the rest of the
    // target is black. Nothing reaches the target before Finish.
    void Draw(const Engine& engine, IntRect viewport);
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
    // The commands of the frame recorded last (for tests and tools).
    std::span<const DrawCommand> commands() const { return recording_ ? current_ : last_; }
    // Screen rectangle (origin top-left, viewport space) of the focused field's
    // text area, for placing an input method's candidate window.
    IntRect focusRect() const { return focusRect_; }
    DrawDevice& device() const { return device_; }

    // A decoded sheet page.
    struct DecodedPage {
        std::string sheet;
        int page = 0;
        size_t bytes = 0;
    };
    // The decoded pages, by sheet path and page (for tests and tools).
    std::vector<DecodedPage> decodedPages() const;
    // Pixel memory of the copies the device keeps of its own (scaled ones).
    size_t scaledBytes() const { return device_.extraBytes(); }
    // Pages decoded so far, counting each decoding again.
    uint64_t pagesDecoded() const { return pagesDecoded_; }
    // The frame recorded last is the first since a scene load.
    bool sceneStarted() const { return sceneStarted_; }
    // "decoded pictures after SCENE: TOTAL KiB (SHEET#PAGE KIB KiB, ...,
    // scaled copies N KiB)": the pixel memory held, each entry rounded up
    // to whole KiB and TOTAL their sum; sheets in name order.
    std::string DecodedPicturesLine(const std::string& scene) const;

    // A filled rectangle and a line of text in target pixels, for overlays
    // over the recorded scene (between Draw and Finish).
    void FillRect(IntRect r, Color c);
    void DrawLabel(const std::string& text, int pixelSize, IntRect box, Color c, bool bold = false);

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

    void Collect(const GameObject& o, int& walk, IntRect clip);
    // The sink of the drawn components' items.
    void DrawSprite(const SpriteItem& item) override;
    void DrawText(const TextItem& item) override;
    void DrawField(const FieldItem& item) override;
    // The texture of the sprite's page, decoded now if it is not.
    TextureId PageTexture(const Sprite& sprite, uint64_t& serial);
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
                Flip flip = Flip::None, bool opaque = false);
    void Purge();

    DrawDevice& device_;
    TextRaster& raster_;
    const Engine* engine_ = nullptr;
    IntRect viewport_{};
    IntRect target_{};
    bool valid_ = false;
    bool recording_ = false;
    // The clip of the commands being recorded (the viewport, or a scroll view
    // within it).
    IntRect recordClip_{};
    std::vector<Item> items_;
    std::vector<DrawCommand> current_;
    std::vector<DrawCommand> last_;
    Damage damage_;
    uint64_t serials_ = 0;
    std::unordered_map<const SpriteSheet*, std::vector<Page>> pages_;
    uint64_t pagesDecoded_ = 0;
    // Scene loads as of the last frame recorded.
    uint64_t loadsSeen_ = 0;
    bool sceneStarted_ = false;
    // Sprites of one opaque colour, drawn as fills of it.
    std::unordered_map<const Sprite*, Rgba8> solid_;
    std::unordered_map<const void*, TextEntry> texts_;
    TextureId white_ = kNoTexture;
    IntRect focusRect_{};
    uint64_t drawCount_ = 0;
    PicturePrefetch* prefetch_ = nullptr;
};

}  // namespace engine
