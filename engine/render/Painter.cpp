/*
 * Turns the scene's objects into a list of draw commands and has a device paint what differs from
 * the frame before. Draw walks the object trees, sorts the drawables it finds and lets each one
 * emit; DrawSprite, DrawText and DrawField turn the emitted items into commands through Record.
 * Finish must follow Draw: it compares the new list with the last one, paints, and then swaps the
 * two. Textures are kept between frames, and a new serial is given whenever one gets new pixels,
 * so a command compares unequal even where the texture id is the same. Screen rectangles count y
 * upwards from the bottom, target rectangles downwards from the top.
 */
#include "engine/render/Painter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <stdexcept>
#include <tuple>

#include "engine/render/PicturePrefetch.h"
#include "engine/scene/Resources.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Ui.h"

namespace engine {

namespace {
// Clamping first keeps the cast in range, and adding a half rounds to nearest: 0.5 gives 127.5 +
// 0.5 = 128, and 1.0 gives 255.5, cut to 255.
uint8_t Byte(float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }
Rgba8 Bytes(Color c) { return {Byte(c.r), Byte(c.g), Byte(c.b), Byte(c.a)}; }

// Where a line `w` wide starts in `box` under a text's alignment.
float AlignedLeft(std::string_view alignment, const Rect& box, float w) {
    if (alignment.find("left") != std::string_view::npos) return box.x;
    if (alignment.find("right") != std::string_view::npos) return box.x + box.w - w;
    return box.x + (box.w - w) * 0.5f;
}

// The commands two frames begin with alike.
size_t CommonPrefix(const std::vector<DrawCommand>& a, const std::vector<DrawCommand>& b) {
    // Counting stops at the first pair that differs, whatever follows: A B C against A X C gives
    // 1.
    size_t n = 0;
    while (n < a.size() && n < b.size() && a[n] == b[n]) ++n;
    return n;
}
}  // namespace

Painter::Painter(DrawDevice& device, TextRaster& text) : device_(device), raster_(text) {
    items_.reserve(4096);
    current_.reserve(4096);
    last_.reserve(4096);
    // Solid rectangles that are turned are drawn as this texture tinted.
    Picture white(4, 4);
    // Every byte 255 is opaque white, so tinting the texture yields exactly the tint.
    std::memset(white.pixels(), 255, white.bytes());
    white_ = device_.CreateTexture(white, TextureFilter::Nearest, nullptr);
}

// The device outlives the painter, so the textures made on it have to be given back here. Pages
// that failed to load and texts without a picture hold none.
Painter::~Painter() {
    for (auto& [sheet, pages] : pages_) {
        for (Page& p : pages) {
            if (p.texture != kNoTexture) device_.DestroyTexture(p.texture);
        }
    }
    for (auto& [key, e] : texts_) {
        if (e.texture != kNoTexture) device_.DestroyTexture(e.texture);
    }
    if (white_ != kNoTexture) device_.DestroyTexture(white_);
}

// Needs a Draw before it: without one, current_ is empty and would be compared as a frame that
// shows nothing.
std::span<const IntRect> Painter::Finish(Repaint mode) {
    const bool fresh = !valid_;
    damage_.Clear();
    // The comparison has to come before the swap below, while last_ still holds the previous
    // frame.
    CompareFrames(last_, current_, viewport_, damage_);
    const bool changed = fresh || !damage_.empty();
    if (changed) {
        // Mostly new: one whole drawing costs less than many parts.
        const bool whole = fresh || mode == Repaint::Whole ||
                           damage_.area() * 2 > static_cast<long long>(viewport_.w) * viewport_.h;
        // For a viewport of 1280 by 720, which is 921600 pixels, damage of 500000 doubles to
        // 1000000 and the frame is drawn whole; damage of 400000 is drawn in parts.
        FramePaint frame;
        frame.commands = current_;
        frame.viewport = viewport_;
        frame.whole = whole;
        frame.areas = damage_.rects();
        // Tells the device whether the target still holds the last frame. This can be true even
        // when the frame is drawn whole because of its large damage.
        frame.kept = mode == Repaint::Changed && !fresh;
        frame.unchanged = CommonPrefix(last_, current_);
        frame.frame = drawCount_;
        device_.Paint(frame);
        // Set only after painting, since the frame took its areas from the damage. The caller then
        // presents the whole target, including the margins outside the viewport.
        if (whole) damage_.SetWhole(target_);
    }
    valid_ = true;
    recording_ = false;
    // Swapping and clearing lets the two lists trade their memory, so a steady scene records
    // without allocating. From here commands() returns the finished frame out of last_.
    last_.swap(current_);
    current_.clear();
    if (drawCount_ % 600 == 0) Purge();
    // The returned rectangles belong to damage_, which the next Finish clears, so use them before
    // that.
    if (!changed) return {};
    return damage_.rects();
}

// Turns the rectangle over vertically and moves it into the viewport. With a viewport 720 high at
// y 20, a rectangle at y 100, 50 high, has its top at 720 - 150 = 570 and lands at 590. Position
// and size are rounded separately.
IntRect Painter::ToTarget(Rect r) const {
    const float top = static_cast<float>(viewport_.h) - (r.y + r.h);
    return {viewport_.x + static_cast<int>(std::lround(r.x)), viewport_.y + static_cast<int>(std::lround(top)),
            static_cast<int>(std::lround(r.w)), static_cast<int>(std::lround(r.h))};
}

void Painter::Collect(const GameObject& o, int& walk, IntRect clip) {
    // An inactive object hides its whole subtree, as its children are not visited either.
    if (!o.activeInHierarchy()) return;
    for (const auto& c : o.components()) {
        if (!c->isActiveAndEnabled()) continue;
        // The walk number grows with each drawable, parents before children and earlier siblings
        // before later ones, so on equal sorting order a child is drawn over its parent.
        if (const Drawable* d = c->drawable(); d != nullptr) items_.push_back({c->SortingOrder(), walk++, d, clip});
    }
    // A scroll view shows its content only inside its own rectangle (and
    // inside those of the scroll views around it).
    if (const auto* scroll = o.GetComponent<ScrollRect>(); scroll != nullptr && scroll->isActiveAndEnabled()) {
        // The clip is passed by value and narrowed only after this object's own drawables were
        // queued, so it applies to the descendants and not to the scroll view's own drawables or
        // its siblings.
        const IntRect r = ToTarget(scroll->ViewScreenRect());
        clip = clip.w < 0 ? r : Intersection(clip, r);
    }
    for (const auto& child : o.children()) Collect(*child, walk, clip);
}

void Painter::Draw(const Engine& engine, IntRect viewport) {
    // Kept for DrawField, which reads the clock from it while the components emit.
    engine_ = &engine;
    // Commands are in target pixels and the margins depend on the viewport, so after a move or
    // resize the old picture cannot be patched.
    if (viewport != viewport_) valid_ = false;
    viewport_ = viewport;
    const IntRect target = device_.target();
    if (target != target_) valid_ = false;
    target_ = target;
    ++drawCount_;
    // Compared for inequality, so several loads between two frames count as one start.
    sceneStarted_ = engine.sceneLoads() != loadsSeen_;
    if (sceneStarted_) {
        loadsSeen_ = engine.sceneLoads();
        // Done before anything emits, so the pages of the old scene are gone before the new
        // scene's pages are decoded and the two need not be in memory together.
        ReleaseUnusedPages(engine);
    }
    // Stays empty unless a field is emitted in this frame.
    focusRect_ = {};
    current_.clear();
    recording_ = true;
    items_.clear();
    int walk = 0;
    const IntRect none{0, 0, -1, -1};
    for (const auto& r : engine.sceneRoots()) Collect(*r, walk, none);
    // The walk count carries on from the scene's roots, so at equal sorting order the persistent
    // objects come out on top.
    for (const auto& r : engine.persistentRoots()) Collect(*r, walk, none);
    // Walk numbers are unique, so the order is complete even though std::sort is not stable. Items
    // (order 0, walk 5), (1, 2) and (0, 3) come out as (0, 3), (0, 5), (1, 2).
    std::sort(items_.begin(), items_.end(),
              [](const Item& a, const Item& b) { return a.order != b.order ? a.order < b.order : a.walk < b.walk; });
    for (const Item& item : items_) {
        recordClip_ = item.clip.w >= 0 ? Intersection(item.clip, viewport_) : viewport_;
        item.drawable->Emit(*this);
    }
    // The platform's layers go over the whole screen.
    recordClip_ = viewport_;
}

void Painter::Record(TextureId texture, uint64_t serial, IntRect src, FloatRect dst, double angle, Rgba8 color,
                      Flip flip, bool opaque) {
    // A turned rectangle leaves the corners of its bounds uncovered, and an alpha below 255 lets
    // the picture beneath through, so neither is marked opaque, whatever the caller says.
    DrawCommand c{.texture = texture,
                  .serial = serial,
                  .src = src,
                  .dst = dst,
                  .angle = angle,
                  .flip = flip,
                  .color = color,
                  .opaque = opaque && angle == 0.0 && color.a == 255,
                  .clip = recordClip_};
    c.bounds = Intersection(Covered(dst, angle, flip), recordClip_);
    // What lies wholly outside the clip is left out of the list, so changes out of sight cause no
    // damage and no drawing.
    if (c.bounds.empty()) return;
    current_.push_back(c);
}



// Returns kNoTexture for a page number outside the sheet or an image that could not be loaded. The
// serial is written along with a texture, so callers set their own default first.
TextureId Painter::PageTexture(const Sprite& sprite, uint64_t& serial) {
    const SpriteSheet& sheet = *sprite.sheet;
    if (sprite.page < 0 || static_cast<size_t>(sprite.page) >= sheet.pages.size()) return kNoTexture;
    auto it = pages_.find(&sheet);
    if (it == pages_.end()) it = pages_.emplace(&sheet, std::vector<Page>(sheet.pages.size())).first;
    // The list of pages follows the sheet if it has grown since its entry was made.
    if (it->second.size() < sheet.pages.size()) it->second.resize(sheet.pages.size());
    Page& page = it->second[static_cast<size_t>(sprite.page)];
    // A failed page is answered from here as well; otherwise its file would be read, and the error
    // printed, in every frame.
    if (page.texture != kNoTexture || page.failed) {
        serial = page.serial;
        return page.texture;
    }
    const SheetPage& source = sheet.pages[static_cast<size_t>(sprite.page)];
    std::string why;
    // Every sheet page's pixels come from its image file through here: a
    // picture decoded ahead (PicturePrefetch) or decoded now.
    Picture picture = LoadPicture(prefetch_, source.image, &why);
    TextureId t = kNoTexture;
    if (picture) t = device_.CreateTexture(picture, TextureFilter::Linear, &why);
    if (t == kNoTexture) {
        std::fprintf(stderr, "cannot load the sprite sheet image %s: %s\n", source.image.c_str(), why.c_str());
        page.failed = true;
    } else {
        // Needs the decoded pixels, so it runs before the picture is handed away below.
        FindSolidSprites(sheet, sprite.page, picture);
        page.texture = t;
        // A page decoded again gets a new number, so the comparison of frames does not take it for
        // the old texture even if the device reuses the id.
        page.serial = ++serials_;
        page.bytes = picture.bytes();
        serial = page.serial;
        ++pagesDecoded_;
    }
    // Freeing a large picture takes a while: a prefetch, there while the
    // first screen is drawn, frees it after that screen is shown.
    if (prefetch_ != nullptr && picture) prefetch_->Spent(std::move(picture));
    return page.texture;
}

// Walks without asking whether objects or components are active, so a hidden panel keeps its pages
// for when it is shown.
void Painter::MarkUsed(const GameObject& o) {
    for (const auto& c : o.components()) {
        const Drawable* d = c->drawable();
        const Sprite* sprite = d != nullptr ? d->SpriteShown() : nullptr;
        if (sprite == nullptr || sprite->sheet == nullptr) continue;
        // Looks up without inserting: a sheet with no entry has nothing decoded to keep.
        auto it = pages_.find(sprite->sheet);
        if (it != pages_.end() && sprite->page >= 0 && static_cast<size_t>(sprite->page) < it->second.size()) {
            it->second[static_cast<size_t>(sprite->page)].used = true;
        }
    }
    for (const auto& child : o.children()) MarkUsed(*child);
}

// May be called on a page that holds nothing. The old serial can stay, because decoding assigns a
// new one.
void Painter::ReleasePage(Page& page) {
    if (page.texture != kNoTexture) device_.DestroyTexture(page.texture);
    page.texture = kNoTexture;
    page.bytes = 0;
    page.failed = false;
}

void Painter::ReleaseUnusedPages(const Engine& engine) {
    for (auto& [sheet, pages] : pages_) {
        // Clear, mark, release: a mark left over from an earlier scene would keep its page for
        // good.
        for (Page& p : pages) p.used = false;
    }
    for (const auto& r : engine.sceneRoots()) MarkUsed(*r);
    for (const auto& r : engine.persistentRoots()) MarkUsed(*r);
    for (auto& [sheet, pages] : pages_) {
        for (Page& p : pages) {
            if (!p.used) ReleasePage(p);
            // Pages still in use lose their failure mark too, which gives a broken image one new
            // try per scene load.
            p.failed = false;
        }
    }
}

std::vector<Painter::DecodedPage> Painter::decodedPages() const {
    std::vector<DecodedPage> out;
    for (const auto& [sheet, pages] : pages_) {
        for (size_t i = 0; i < pages.size(); ++i) {
            if (pages[i].texture != kNoTexture) out.push_back({sheet->path, static_cast<int>(i), pages[i].bytes});
        }
    }
    // The map has no fixed order; sorting makes the result the same from run to run.
    std::sort(out.begin(), out.end(),
              [](const DecodedPage& a, const DecodedPage& b) { return std::tie(a.sheet, a.page) < std::tie(b.sheet, b.page); });
    return out;
}

std::string Painter::DecodedPicturesLine(const std::string& scene) const {
    // Rounds up: 1024 bytes give 1 and 1025 give 2. Two pages of 1500 bytes add up to 4 KiB here,
    // though their 3000 bytes together would round to 3.
    auto kib = [](size_t bytes) { return (bytes + 1023u) / 1024u; };
    size_t total = 0;
    std::string entries;
    for (const DecodedPage& p : decodedPages()) {
        total += kib(p.bytes);
        entries += p.sheet + "#" + std::to_string(p.page) + " " + std::to_string(kib(p.bytes)) + " KiB, ";
    }
    total += kib(scaledBytes());
    return "decoded pictures after " + scene + ": " + std::to_string(total) + " KiB (" + entries + "scaled copies " +
           std::to_string(kib(scaledBytes())) + " KiB)";
}

void Painter::FindSolidSprites(const SpriteSheet& sheet, int page, const Picture& picture) {
    // Small sprites of one opaque colour (the fader's sheet, plain panels):
    // drawn as filled rectangles, a full-screen fade costs a fill instead of
    // a stretched, blended copy.
    constexpr int kLargestChecked = 64 * 64;
    for (const auto& sprite : sheet.sprites) {
        const Sprite& sp = *sprite;
        // The bounds are checked before any pixel is read, so a sprite reaching past the picture
        // is skipped. The limit is on area: 64 by 64 is examined, 65 by 64 is not.
        if (sp.page != page || sp.w <= 0 || sp.h <= 0 || sp.w * sp.h > kLargestChecked || sp.x < 0 || sp.y < 0 ||
            sp.x + sp.w > picture.width() || sp.y + sp.h > picture.height()) {
            continue;
        }
        const uint8_t* rows = picture.pixels();
        const size_t pitch = static_cast<size_t>(picture.pitch());
        // The pitch counts bytes, so the row is found on the byte pointer, and only then does the
        // step to x count pixels of four bytes.
        const auto* first = reinterpret_cast<const uint32_t*>(rows + static_cast<size_t>(sp.y) * pitch) + sp.x;
        const uint32_t colour = *first;
        bool same = true;
        for (int y = 0; y < sp.h && same; ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(rows + static_cast<size_t>(sp.y + y) * pitch) + sp.x;
            for (int x = 0; x < sp.w && same; ++x) same = row[x] == colour;
        }
        // RGBA bytes in memory.
        const auto* b = reinterpret_cast<const uint8_t*>(&colour);
        const Rgba8 c{b[0], b[1], b[2], b[3]};
        // Only full alpha qualifies, which lets DrawSprite multiply the colours and leave the
        // tint's alpha as it is.
        if (same && c.a == 255) solid_[&sp] = c;
    }
}

void Painter::DrawSprite(const SpriteItem& item) {
    const Sprite* sprite = item.sprite;
    Rect screen = item.screen;
    const float rotation = item.rotation;
    // Also keeps the division by the height below away from zero.
    if (item.color.a <= 0.0f || screen.w <= 0.0f || screen.h <= 0.0f) return;
    const bool picture = sprite != nullptr && sprite->sheet != nullptr;
    // Shrinks one side around the centre until the shape fits. A 200 by 100 sprite (aspect 2) in a
    // 300 by 100 rectangle (3) becomes 200 wide and moves in by 50 on each side.
    if (picture && item.preserveAspect && sprite->w > 0 && sprite->h > 0) {
        const float aspect = static_cast<float>(sprite->w) / static_cast<float>(sprite->h);
        const float cx = screen.x + screen.w * 0.5f;
        const float cy = screen.y + screen.h * 0.5f;
        if (screen.w / screen.h > aspect) {
            screen.w = screen.h * aspect;
        } else {
            screen.h = screen.w / aspect;
        }
        screen.x = cx - screen.w * 0.5f;
        screen.y = cy - screen.h * 0.5f;
    }
    const float top = static_cast<float>(viewport_.h) - (screen.y + screen.h);
    const FloatRect dst{static_cast<float>(viewport_.x) + screen.x, static_cast<float>(viewport_.y) + top, screen.w,
                        screen.h};
    // Out of sight, a picture is not decoded for it.
    if (!Overlap(Covered(dst, -rotation, item.flip), recordClip_)) return;
    // These values stand when there is no picture or its page cannot be loaded: the item is then
    // drawn as a rectangle of its own colour.
    TextureId tex = white_;
    uint64_t serial = 0;
    IntRect src{0, 0, 4, 4};
    if (picture) {
        if (const TextureId t = PageTexture(*sprite, serial); t != kNoTexture) {
            tex = t;
            src = {sprite->x, sprite->y, sprite->w, sprite->h};
        }
    }
    Rgba8 tint = Bytes(item.color);
    // Upright without a picture, or with one of a single colour: a plain
    // filled rectangle, which costs less than a texture stretched over it.
    if (rotation == 0.0f && sprite != nullptr && tex != white_) {
        if (auto it = solid_.find(sprite); it != solid_.end()) {
            const Rgba8& p = it->second;
            // The same product a tinted texture would give: tint 128 on sprite colour 200 is 25600
            // / 255 = 100. The flip can be dropped, as a plain colour looks the same mirrored.
            tint = {static_cast<uint8_t>(tint.r * p.r / 255), static_cast<uint8_t>(tint.g * p.g / 255),
                    static_cast<uint8_t>(tint.b * p.b / 255), tint.a};
            tex = white_;
            serial = 0;
        }
    }
    if (tex == white_ && rotation == 0.0f) {
        Record(kNoTexture, 0, {}, dst, 0.0, tint);
        return;
    }
    // The angle changes sign because y runs down on the target and up on the screen. Turned
    // sprites of one colour come here too and keep their page's texture.
    Record(tex, serial, src, dst, -rotation, tint, item.flip, picture && tex != white_ && sprite->opaque);
}

// Keeps one entry per key and renders again only when the text or its layout changes. Colour is
// not part of the entry, since it is applied as a tint when drawing. The pointer stays good while
// other entries are added, until Purge drops this one.
Painter::TextEntry* Painter::TextTexture(const void* key, std::string_view text, int pixelSize, int wrap,
                                           bool bold, std::string_view align) {
    TextEntry& e = texts_[key];
    e.used = drawCount_;
    if (e.texture != kNoTexture && e.text == text && e.pixelSize == pixelSize && e.wrap == wrap && e.bold == bold &&
        e.align == align) {
        return &e;
    }
    e.text = text;
    e.pixelSize = pixelSize;
    e.wrap = wrap;
    e.bold = bold;
    e.align = align;
    const bool right = align.find("right") != std::string_view::npos;
    const bool left = align.find("left") != std::string_view::npos;
    const Picture picture =
        raster_.Render(e.text, pixelSize, bold, right ? TextAlign::Right : left ? TextAlign::Left : TextAlign::Centre,
                       wrap);
    // A picture of the same size takes the old one's place in its texture.
    if (e.texture != kNoTexture &&
        (!picture || picture.width() != e.w || picture.height() != e.h || !device_.UpdateTexture(e.texture, picture))) {
        device_.DestroyTexture(e.texture);
        e.texture = kNoTexture;
    }
    if (!picture) return &e;
    // Needed above all when the texture was updated in place: the id is unchanged, and only the
    // serial tells Finish that the pixels differ.
    e.serial = ++serials_;
    e.w = picture.width();
    e.h = picture.height();
    if (e.texture == kNoTexture) e.texture = device_.CreateTexture(picture, TextureFilter::Nearest, nullptr);
    return &e;
}

void Painter::DrawText(const TextItem& text) {
    const Rect box = text.box;
    TextEntry* e = TextTexture(text.key, text.text, text.pixelSize, static_cast<int>(box.w), text.bold, text.alignment);
    if (e == nullptr || e->texture == kNoTexture) return;
    const float x = AlignedLeft(text.alignment, box, static_cast<float>(e->w));
    // Here y is the text's lower edge. In a box at y 100, 50 high, a text 20 high sits at 115,
    // with "top" at 130 and with "bottom" at 100.
    float y = box.y + (box.h - static_cast<float>(e->h)) * 0.5f;
    if (text.alignment.find("top") != std::string_view::npos) y = box.y + box.h - static_cast<float>(e->h);
    if (text.alignment.find("bottom") != std::string_view::npos) y = box.y;
    const float top = static_cast<float>(viewport_.h) - (y + static_cast<float>(e->h));
    const FloatRect dst{static_cast<float>(viewport_.x) + x, static_cast<float>(viewport_.y) + top,
                        static_cast<float>(e->w), static_cast<float>(e->h)};
    Record(e->texture, e->serial, {0, 0, e->w, e->h}, dst, -text.rotation, Bytes(text.color));
}

void Painter::DrawField(const FieldItem& field) {
    const Rect box = field.box;
    focusRect_ = ToTarget(box);
    // The caret follows the field's shown text (and the composition).
    const TextItem* shown = field.shown;
    // Without a shown text the caret stands in the middle of the box, sized from the box's height.
    float caretX = box.x + box.w * 0.5f;
    float caretH = box.h * 0.6f;
    Color ink{0.35f, 0.24f, 0.17f, 1.0f};
    int px = static_cast<int>(box.h * 0.5f);
    if (shown != nullptr) {
        const Rect tb = shown->box;
        px = shown->pixelSize;
        ink = shown->color;
        caretH = static_cast<float>(px) * 1.2f;
        // The text as it is drawn in this frame (the field comes before its
        // texts): the same picture DrawText takes.
        float textW = 0.0f;
        if (!shown->text.empty()) {
            // The arguments must match those of DrawText. With others, the shared entry would be
            // rendered twice in each frame.
            const TextEntry* e = TextTexture(shown->key, shown->text, px, static_cast<int>(tb.w), shown->bold,
                                             shown->alignment);
            if (e != nullptr && e->texture != kNoTexture) textW = static_cast<float>(e->w);
        }
        // The right end of the text: centred in a box at x 100, 200 wide, a text 60 wide starts at
        // 170 and the caret goes to 230. An empty text leaves it at the aligned starting point.
        caretX = AlignedLeft(shown->alignment, tb, textW) + textW;
        // A selection shows as a highlight behind the text.
        if (field.selected && textW > 0.0f) {
            const float h = static_cast<float>(px) * 1.3f;
            Fill(ToTarget({caretX - textW, tb.y + (tb.h - h) * 0.5f, textW, h}), {0.62f, 0.83f, 0.91f, 1.0f});
        }
        if (!field.composition.empty()) {
            // The composition has its own entry under the field's key. The huge wrap width keeps
            // it on one line.
            TextEntry* c = TextTexture(field.key, field.composition, px, 100000, shown->bold, "middle-left");
            if (c != nullptr && c->texture != kNoTexture) {
                const float y = tb.y + (tb.h - static_cast<float>(c->h)) * 0.5f;
                const float top = static_cast<float>(viewport_.h) - (y + static_cast<float>(c->h));
                const FloatRect dst{static_cast<float>(viewport_.x) + caretX, static_cast<float>(viewport_.y) + top,
                                    static_cast<float>(c->w), static_cast<float>(c->h)};
                Record(c->texture, c->serial, {0, 0, c->w, c->h}, dst, 0.0, {Byte(ink.r), Byte(ink.g), Byte(ink.b), 255});
                // Underline marks text that is still being composed.
                Fill(ToTarget({caretX, y + 2.0f, static_cast<float>(c->w), 3.0f}), ink);
                caretX += static_cast<float>(c->w);
            }
        }
    }
    // Where the placeholder's first glyph stands, while it is shown (the
    // field holds neither text nor a composition).
    std::optional<float> placeholderLeft;
    if (const TextItem* hint = field.placeholder; hint != nullptr) {
        const TextEntry* e =
            TextTexture(hint->key, hint->text, hint->pixelSize, static_cast<int>(hint->box.w), hint->bold, hint->alignment);
        if (e != nullptr && e->texture != kNoTexture) {
            placeholderLeft = AlignedLeft(hint->alignment, hint->box, static_cast<float>(e->w));
        }
    }
    // The caret blinks twice a second; it stands clear of the glyphs, after
    // what the field shows or before its placeholder.
    if (std::fmod(engine_->realtime(), 1.0) < 0.5) {
        // Grows with the text but is at least 2 pixels: size 48 gives 4, size 20 gives 2. Before a
        // placeholder starting at 170, a caret 4 wide stands at 164 and ends 2 pixels short of it.
        const float w = std::max(2.0f, static_cast<float>(px) / 12.0f);
        const float x = placeholderLeft ? *placeholderLeft - 2.0f - w : caretX + 2.0f;
        const float y = box.y + (box.h - caretH) * 0.5f;
        Fill(ToTarget({x, y, w, caretH}), ink);
    }
}

// Takes target pixels, so screen rectangles go through ToTarget first.
void Painter::Fill(IntRect r, Color c) {
    const FloatRect f{static_cast<float>(r.x), static_cast<float>(r.y), static_cast<float>(r.w), static_cast<float>(r.h)};
    Record(kNoTexture, 0, {}, f, 0.0, Bytes(c));
}

void Painter::FillRect(IntRect r, Color c) { Fill(r, c); }

void Painter::DrawLabel(const std::string& text, int pixelSize, IntRect box, Color c, bool bold) {
    if (text.empty()) return;
    // Labels are keyed by what they show, so each keeps its texture.
    const size_t key = std::hash<std::string>{}(text) ^ (static_cast<size_t>(pixelSize) << 1) ^
                       (static_cast<size_t>(box.w) << 20) ^ (bold ? 1u : 0u);
    // The lowest bit makes the key odd, so it cannot equal the address of an object aligned to two
    // bytes or more and take over that object's text entry.
    TextEntry* e = TextTexture(reinterpret_cast<const void*>(key | 1u), text, pixelSize, box.w, bold, "middle-center");
    if (e == nullptr || e->texture == kNoTexture) return;
    // Whole-number division keeps the label on whole pixels: 41 wide in a box of 100 starts 29 in.
    // The box already counts from the top, so nothing is turned over.
    const FloatRect dst{static_cast<float>(box.x + (box.w - e->w) / 2), static_cast<float>(box.y + (box.h - e->h) / 2),
                        static_cast<float>(e->w), static_cast<float>(e->h)};
    Record(e->texture, e->serial, {0, 0, e->w, e->h}, dst, 0.0, Bytes(c));
}

void Painter::Purge() {
    // What the device keeps of its own and has not drawn for a while goes;
    // so do texts not shown.
    device_.Purge(drawCount_);
    for (auto it = texts_.begin(); it != texts_.end();) {
        // Runs at every 600th frame, so an unused text lives on for up to 1200 frames: last used
        // at 1000, it stays at 1200 (1600 is not below 1200) and goes at 1800. Texts of the frame
        // just finished were used in it, so last_ keeps its textures.
        if (it->second.used + 600 < drawCount_) {
            device_.DestroyTexture(it->second.texture);
            it = texts_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace engine
