/*
 * Turns the scene into a list of draw commands each frame and repaints only what differs from the
 * frame before. Draw walks the objects, sorts their drawables and lets each one emit sprites,
 * texts and fields, which end up in Record; the platform may add its own layers before Finish.
 * Finish compares the new list with the last one, replays it over the damaged parts or the whole
 * screen, and returns the rectangles that changed. Commands name textures by id and serial, so a
 * texture must live from recording until Finish has replayed it.
 */
#include "engine/platform/sdl/Renderer.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <tuple>

#include "engine/render/PicturePrefetch.h"
#include "engine/scene/Resources.h"
#include "engine/ui/EventSystem.h"

namespace engine {

namespace fs = std::filesystem;

namespace {
// Clamping comes first, as converting an out-of-range float to a byte is undefined. Adding a half
// rounds to nearest: 0.5 gives 127.5 + 0.5 = 128.
uint8_t Byte(float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }
Rgba8 Bytes(Color c) { return {Byte(c.r), Byte(c.g), Byte(c.b), Byte(c.a)}; }

// The draw list's types as SDL takes them.
SDL_FRect Sdl(const FloatRect& r) { return {r.x, r.y, r.w, r.h}; }
// The cast in the function below relies on these values being equal.
static_assert(static_cast<int>(Flip::Horizontal) == SDL_FLIP_HORIZONTAL &&
              static_cast<int>(Flip::Vertical) == SDL_FLIP_VERTICAL);
SDL_RendererFlip Sdl(Flip f) { return static_cast<SDL_RendererFlip>(f); }
}  // namespace

// ------------------------------------------------------------ renderer

Renderer::Renderer(SDL_Renderer* renderer, Fonts& fonts) : renderer_(renderer), fonts_(fonts) {
    // Room for a large frame up front, so that the lists seldom grow while a frame is recorded.
    items_.reserve(4096);
    current_.reserve(4096);
    last_.reserve(4096);
    SDL_RendererInfo info{};
    // Decides in Finish and Execute whether the work-arounds for drawing on the processor are
    // used.
    software_ = SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    // Made as textures come and go, not while a frame is drawn.
    textures_.reserve(256);
    freeTextures_.reserve(256);
    // A small opaque white picture. DrawSprite stretches and tints it for a turned rectangle,
    // which a plain fill cannot draw; its 4 by 4 size is the source rectangle used there.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 4, 4, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 255, 255, 255, 255));
    SDL_Texture* white = SDL_CreateTextureFromSurface(renderer_, s);
    SDL_FreeSurface(s);
    SDL_SetTextureBlendMode(white, SDL_BLENDMODE_BLEND);
    white_ = AddTexture(white);
}

Renderer::~Renderer() {
    // Pages, texts and the white texture.
    for (SDL_Texture* t : textures_) {
        if (t != nullptr) SDL_DestroyTexture(t);
    }
    for (Scaled& s : scaled_) DropScaled(s);
    if (base_.texture != nullptr) SDL_DestroyTexture(base_.texture);
}

// Ids are the place in textures_ plus one, so the first is 1. A freed id is used again before the
// list grows, which means an id alone does not identify a picture over time; the serial kept
// beside it does.
TextureId Renderer::AddTexture(SDL_Texture* texture) {
    if (texture == nullptr) return kNoTexture;
    if (!freeTextures_.empty()) {
        const TextureId id = freeTextures_.back();
        freeTextures_.pop_back();
        textures_[id - 1] = texture;
        return id;
    }
    textures_.push_back(texture);
    return static_cast<TextureId>(textures_.size());
}

void Renderer::DestroyTexture(TextureId id) {
    SDL_Texture* t = Texture(id);
    if (t == nullptr) return;
    SDL_DestroyTexture(t);
    // Emptied so that the destructor does not destroy the texture a second time.
    textures_[id - 1] = nullptr;
    freeTextures_.push_back(id);
}

// Converts from the scene's coordinates, where y grows upwards from the bottom of the viewport, to
// target pixels, where y grows downwards. In a viewport 720 high at y 0, a rectangle at y 100 and
// 50 high gets its top at 720 - 150 = 570.
IntRect Renderer::ToTarget(Rect r) const {
    const float top = static_cast<float>(viewport_.h) - (r.y + r.h);
    return {viewport_.x + static_cast<int>(std::lround(r.x)), viewport_.y + static_cast<int>(std::lround(top)),
            static_cast<int>(std::lround(r.w)), static_cast<int>(std::lround(r.h))};
}

namespace {
// Where a line `w` wide starts in `box` under a text's alignment.
float AlignedLeft(std::string_view alignment, const Rect& box, float w) {
    // For a box at x 10 and 100 wide, a line of 40 starts at 10 on the left, 70 on the right and
    // 40 when centred, which is also the result for an unknown alignment. A centred line of 140
    // starts at -10, outside the box.
    if (alignment.find("left") != std::string_view::npos) return box.x;
    if (alignment.find("right") != std::string_view::npos) return box.x + box.w - w;
    return box.x + (box.w - w) * 0.5f;
}
}  // namespace

// Walks depth first, so a parent gets a lower walk number than its children and is drawn under
// them at equal sorting order. An inactive object hides its whole subtree, a disabled component
// only itself. The clip is passed by value: narrowing it here reaches the children but not the
// siblings.
void Renderer::Collect(const GameObject& o, int& walk, IntRect clip) {
    if (!o.activeInHierarchy()) return;
    for (const auto& c : o.components()) {
        if (!c->isActiveAndEnabled()) continue;
        // Added before the scroll view below narrows the clip, so the object's own drawables keep
        // the outer one.
        if (const Drawable* d = c->drawable(); d != nullptr) items_.push_back({c->SortingOrder(), walk++, d, clip});
    }
    // A scroll view shows its content only inside its own rectangle (and
    // inside those of the scroll views around it).
    if (const auto* scroll = o.GetComponent<ScrollRect>(); scroll != nullptr && scroll->isActiveAndEnabled()) {
        const IntRect r = ToTarget(scroll->ViewScreenRect());
        // A negative width means that no clip is set yet, so the first scroll view's rectangle is
        // taken as it is.
        clip = clip.w < 0 ? r : Intersection(clip, r);
    }
    for (const auto& child : o.children()) Collect(*child, walk, clip);
}

// Records a frame without painting it; Finish does that. Calls that add layers belong between the
// two, while the list is open.
void Renderer::Draw(const Engine& engine, SDL_Rect viewport) {
    // DrawField reads the clock through this pointer while the items are emitted.
    engine_ = &engine;
    const IntRect port{viewport.x, viewport.y, viewport.w, viewport.h};
    // A moved or resized viewport makes the last frame useless for comparison, so Finish repaints
    // everything. The same holds for a new output size below.
    if (port != viewport_) valid_ = false;
    viewport_ = port;
    int tw = 0;
    int th = 0;
    SDL_GetRendererOutputSize(renderer_, &tw, &th);
    if (tw != target_.w || th != target_.h) valid_ = false;
    target_ = {0, 0, tw, th};
    ++drawCount_;
    sceneStarted_ = engine.sceneLoads() != loadsSeen_;
    if (sceneStarted_) {
        loadsSeen_ = engine.sceneLoads();
        // Done before anything is emitted, so pages of the old scene are freed before pages of the
        // new one are decoded, and the two sets need not fit in memory together.
        ReleaseUnusedPages(engine);
    }
    focusRect_ = {};
    current_.clear();
    recording_ = true;
    items_.clear();
    int walk = 0;
    const IntRect none{0, 0, -1, -1};
    // Scene roots are walked before persistent ones, so at equal sorting order the persistent
    // objects lie on top.
    for (const auto& r : engine.sceneRoots()) Collect(*r, walk, none);
    for (const auto& r : engine.persistentRoots()) Collect(*r, walk, none);
    // std::sort does not keep equal elements in order; the walk number, different for each item,
    // settles ties and keeps the order the same from frame to frame.
    std::sort(items_.begin(), items_.end(),
              [](const Item& a, const Item& b) { return a.order != b.order ? a.order < b.order : a.walk < b.walk; });
    for (const Item& item : items_) {
        recordClip_ = item.clip.w >= 0 ? Intersection(item.clip, viewport_) : viewport_;
        item.drawable->Emit(*this);
    }
    // The platform's layers go over the whole screen.
    recordClip_ = viewport_;
}

namespace {
// Shared edges count as inside, so a rectangle is inside itself.
bool Inside(const IntRect& inner, const IntRect& outer) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w &&
           inner.y + inner.h <= outer.y + outer.h;
}
}  // namespace

void Renderer::Record(TextureId texture, uint64_t serial, IntRect src, FloatRect dst, double angle, Rgba8 color,
                      Flip flip) {
    DrawCommand c{.texture = texture,
                  .serial = serial,
                  .src = src,
                  .dst = dst,
                  .angle = angle,
                  .flip = flip,
                  .color = color,
                  .clip = recordClip_};
    // The bounds are the area the turned picture can touch, cut to the clip. Replay uses them to
    // skip commands, and a command with nothing visible is dropped here, so changes to it cause no
    // repainting.
    c.bounds = Intersection(Covered(dst, angle, flip), recordClip_);
    if (c.bounds.empty()) return;
    current_.push_back(c);
}

namespace {
// Counts the commands unchanged from the bottom up. For A B C D against A B X D it gives 2: D is
// equal but lies over a change.
size_t CommonPrefix(const std::vector<DrawCommand>& a, const std::vector<DrawCommand>& b) {
    size_t n = 0;
    while (n < a.size() && n < b.size() && a[n] == b[n]) ++n;
    return n;
}
}  // namespace

// The rectangles returned refer to damage_ and hold only until the next call, which clears it. An
// empty result means that nothing was painted and the target still shows the last frame.
std::span<const IntRect> Renderer::Finish(Repaint mode) {
    const bool fresh = !valid_;
    damage_.Clear();
    CompareFrames(last_, current_, viewport_, damage_);
    // The kept picture under the last few commands holds while every command
    // before them stays as it was.
    const size_t common = CommonPrefix(last_, current_);
    // The kept picture holds commands 0 to count - 1. With a count of 39, a change in command 38
    // or lower makes it stale, while a change in command 39 does not.
    if (fresh || common < base_.count) base_.valid = false;
    const bool changed = fresh || !damage_.empty();
    if (changed) {
        // Mostly new: one whole drawing costs less than many parts.
        const bool whole = fresh || mode == Repaint::Whole ||
                           damage_.area() * 2 > static_cast<long long>(viewport_.w) * viewport_.h;
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
        if (whole) {
            SDL_RenderSetClipRect(renderer_, nullptr);
            // Black reaches the parts of the target outside the viewport as well; Replay then lays
            // its white ground inside the viewport only.
            SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
            SDL_RenderClear(renderer_);
            // Only the last few commands changed (a fade over a still
            // screen): on the processor, the picture under them is copied.
            const bool overBase = software_ && mode == Repaint::Changed && !fresh && common > 0 &&
                                  current_.size() - common <= kBaseSuffix;
            if (overBase) {
                DrawOverBase(common);
            } else {
                Replay(viewport_, 0, current_.size());
            }
            // The clear touched the whole target, so all of it is reported, not just the viewport.
            damage_.SetWhole(target_);
        } else {
            // Each part replays the full list from its white ground up, since a blended command
            // needs the right pixels beneath it.
            for (const IntRect& r : damage_.rects()) Replay(r, 0, current_.size());
        }
        SDL_RenderSetClipRect(renderer_, nullptr);
    }
    valid_ = true;
    recording_ = false;
    // Swapping keeps the memory of both lists for the next frames. It must follow the replay,
    // which reads current_.
    last_.swap(current_);
    current_.clear();
    if (drawCount_ % 600 == 0) Purge();
    if (!changed) return {};
    return damage_.rects();
}

// Draws the first `count` commands from the kept picture if it holds exactly those, and the rest
// on top. In a fade over 39 still commands, the first frame replays the 39 and keeps them; the
// following frames copy that picture and draw only the fade.
void Renderer::DrawOverBase(size_t count) {
    if (base_.valid && base_.count == count) {
        const SDL_Rect port = ToSdl(viewport_);
        SDL_RenderSetClipRect(renderer_, &port);
        SDL_RenderCopy(renderer_, base_.texture, nullptr, &port);
        ++drawnOverBase_;
    } else {
        Replay(viewport_, 0, count);
        // Must come before the remaining commands are drawn, because it reads back whatever the
        // target shows now.
        KeepBase(count);
    }
    // No white ground this time: it would wipe out the picture just laid down.
    Replay(viewport_, count, current_.size(), false);
}

void Renderer::KeepBase(size_t count) {
    // Cleared first, so that a failure at any step below leaves no picture to be used and the next
    // frame replays the commands instead.
    base_.valid = false;
    const int w = viewport_.w;
    const int h = viewport_.h;
    // Texture and buffer are kept while the viewport keeps its size; only the pixels are written
    // anew.
    if (base_.texture == nullptr || base_.w != w || base_.h != h) {
        if (base_.texture != nullptr) SDL_DestroyTexture(base_.texture);
        base_.texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h);
        base_.w = w;
        base_.h = h;
        if (base_.texture == nullptr) return;
        // Copied as it is: every pixel replaced, nothing blended.
        SDL_SetTextureBlendMode(base_.texture, SDL_BLENDMODE_NONE);
        base_.pixels.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    }
    // Read back in a 32-bit format of all four channels and written back
    // from it, a picture's pixels come back unchanged.
    const SDL_Rect port = ToSdl(viewport_);
    if (SDL_RenderReadPixels(renderer_, &port, SDL_PIXELFORMAT_ARGB8888, base_.pixels.data(), w * 4) != 0) return;
    if (SDL_UpdateTexture(base_.texture, nullptr, base_.pixels.data(), w * 4) != 0) return;
    base_.count = count;
    base_.valid = true;
}

// Repaints one area with commands `first` up to, but not including, `end`. Everything is cut to
// the viewport, so the bars around it are never touched.
void Renderer::Replay(IntRect area, size_t first, size_t end, bool background) {
    const IntRect a = Intersection(area, viewport_);
    if (a.empty()) return;
    const SDL_Rect sa = ToSdl(a);
    SDL_RenderSetClipRect(renderer_, &sa);
    if (background) {
        SDL_SetRenderDrawColor(renderer_, 255, 255, 255, 255);
        SDL_RenderFillRect(renderer_, &sa);
    }
    for (size_t i = first; i < end && i < current_.size(); ++i) {
        const DrawCommand& c = current_[i];
        if (!Overlap(c.bounds, a)) continue;
        // The command's own clip still holds within the repainted area; without it, scrolled
        // content would show outside its view.
        const IntRect clip = Intersection(c.clip, a);
        if (clip.empty()) continue;
        Execute(c, clip);
    }
}

// Relies on the renderer's draw blend mode being SDL_BLENDMODE_BLEND, as Finish sets it and
// ScaleWhole restores it; a translucent fill would otherwise replace what lies under it.
void Renderer::Execute(const DrawCommand& c, IntRect clip) {
    const SDL_Rect sclip = ToSdl(clip);
    const SDL_FRect dst = Sdl(c.dst);
    if (c.texture == kNoTexture) {
        SDL_RenderSetClipRect(renderer_, &sclip);
        SDL_SetRenderDrawColor(renderer_, c.color.r, c.color.g, c.color.b, c.color.a);
        SDL_RenderFillRectF(renderer_, &dst);
        return;
    }
    SDL_Texture* picture = Texture(c.texture);
    if (picture == nullptr) return;
    // A software renderer scales a clipped copy from a clipped part of the
    // picture, a pixel or so off the whole copy: such copies come from the
    // picture scaled whole once.
    if (software_ && c.angle == 0.0 && c.flip == Flip::None) {
        // Fractions are cut off, not rounded: a left edge of 10.7 becomes 10.
        const IntRect d{static_cast<int>(c.dst.x), static_cast<int>(c.dst.y), static_cast<int>(c.dst.w),
                        static_cast<int>(c.dst.h)};
        // Copies at their own size need no scaling, and a copy wholly inside the clip is not cut,
        // so both take the direct way below. If no scaled copy can be made, drawing also falls
        // through to it.
        if ((d.w != c.src.w || d.h != c.src.h) && !Inside(d, clip)) {
            if (SDL_Texture* s = ScaledTexture(c, picture, d); s != nullptr) {
                const SDL_Rect sd = ToSdl(d);
                SDL_RenderSetClipRect(renderer_, &sclip);
                // The tint goes on when the scaled copy is drawn and is not part of it, so one
                // copy serves a whole fade.
                SDL_SetTextureColorMod(s, c.color.r, c.color.g, c.color.b);
                SDL_SetTextureAlphaMod(s, c.color.a);
                SDL_RenderCopy(renderer_, s, nullptr, &sd);
                // A copy too large for the cache belongs to nobody else, so it is destroyed as
                // soon as it is drawn.
                if (s == transient_) {
                    SDL_DestroyTexture(transient_);
                    transient_ = nullptr;
                }
                return;
            }
        }
    }
    const SDL_Rect src = ToSdl(c.src);
    SDL_RenderSetClipRect(renderer_, &sclip);
    // A texture keeps its tint between draws, so it is set each time, or the last user's colour
    // would show.
    SDL_SetTextureColorMod(picture, c.color.r, c.color.g, c.color.b);
    SDL_SetTextureAlphaMod(picture, c.color.a);
    // Unturned and unmirrored, a copy is a plain one: on the processor, SDL
    // turns every other copy of part of a texture into a copy of its own
    // first (an allocation the size of the drawing, cleared and filled).
    if (c.angle == 0.0 && c.flip == Flip::None) {
        SDL_RenderCopyF(renderer_, picture, &src, &dst);
        return;
    }
    SDL_RenderCopyExF(renderer_, picture, &src, &dst, c.angle, nullptr, Sdl(c.flip));
}

// Leaves an empty place behind. On a place already empty it changes nothing, as its byte count is
// zero.
void Renderer::DropScaled(Scaled& s) {
    if (s.texture != nullptr) SDL_DestroyTexture(s.texture);
    scaledBytes_ -= s.bytes;
    s = Scaled{};
}

SDL_Texture* Renderer::ScaledTexture(const DrawCommand& c, SDL_Texture* picture, IntRect d) {
    if (d.w <= 0 || d.h <= 0) return nullptr;
    // The serial is part of the key, so a copy of an earlier picture is not taken for one whose
    // texture id was used again.
    const ScaledKey key{c.texture, c.serial, c.src.x, c.src.y, c.src.w, c.src.h, d.w, d.h};
    for (Scaled& s : scaled_) {
        if (s.texture != nullptr && s.key == key) {
            s.used = drawCount_;
            return s.texture;
        }
    }
    // Four bytes a pixel: a copy of 1280 by 720 counts as 3686400 bytes.
    const size_t bytes = static_cast<size_t>(d.w) * static_cast<size_t>(d.h) * 4;
    // Larger than the whole budget: made for this drawing only (a copy made
    // again has the same pixels, so repainting stays exact).
    if (bytes > kScaledBudget) {
        transient_ = ScaleWhole(c, picture, d);
        return transient_;
    }
    // Room: a free place, and within the budget, by dropping the least
    // recently drawn.
    auto oldest = [this]() -> Scaled* {
        Scaled* o = nullptr;
        for (Scaled& s : scaled_) {
            if (s.texture == nullptr) return &s;
            if (o == nullptr || s.used < o->used) o = &s;
        }
        return o;
    };
    // The place is settled first and emptied if it was taken; the loop after it then drops further
    // copies, least recently drawn first, until the new one fits the budget. The place itself
    // stays empty and is passed over there.
    Scaled* place = oldest();
    if (place->texture != nullptr) DropScaled(*place);
    while (scaledBytes_ + bytes > kScaledBudget) {
        Scaled* o = nullptr;
        for (Scaled& s : scaled_) {
            if (s.texture != nullptr && (o == nullptr || s.used < o->used)) o = &s;
        }
        if (o == nullptr) break;
        DropScaled(*o);
    }
    SDL_Texture* t = ScaleWhole(c, picture, d);
    // The place is still empty here and the count unchanged, so a failure needs no tidying.
    if (t == nullptr) return nullptr;
    *place = {key, t, drawCount_, bytes};
    scaledBytes_ += bytes;
    return t;
}

// Draws the source part, scaled and untinted, into a texture of its own. It changes the render
// target, the draw blend mode and the picture's blend mode, and puts all three back for the
// command being executed.
SDL_Texture* Renderer::ScaleWhole(const DrawCommand& c, SDL_Texture* picture, IntRect d) {
    // In the picture's own format: a conversion on the way changes pixels.
    Uint32 format = SDL_PIXELFORMAT_ARGB8888;
    SDL_QueryTexture(picture, &format, nullptr, nullptr, nullptr);
    SDL_Texture* t = SDL_CreateTexture(renderer_, format, SDL_TEXTUREACCESS_TARGET, d.w, d.h);
    if (t == nullptr) return nullptr;
    SDL_BlendMode blend = SDL_BLENDMODE_BLEND;
    SDL_GetTextureBlendMode(picture, &blend);
    SDL_SetRenderTarget(renderer_, t);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 0);
    SDL_RenderClear(renderer_);
    // Without blending, colour and alpha are copied as they are. Blended onto the transparent
    // ground, the edges would get their alpha applied here and once more when the copy is drawn.
    SDL_SetTextureBlendMode(picture, SDL_BLENDMODE_NONE);
    SDL_SetTextureColorMod(picture, 255, 255, 255);
    SDL_SetTextureAlphaMod(picture, 255);
    const SDL_Rect all{0, 0, d.w, d.h};
    const SDL_Rect src = ToSdl(c.src);
    SDL_RenderCopy(renderer_, picture, &src, &all);
    SDL_SetTextureBlendMode(picture, blend);
    SDL_SetRenderTarget(renderer_, nullptr);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    return t;
}

// Every sheet page's pixels come from its image file through here: a
// picture decoded ahead (PicturePrefetch) or decoded now.
Picture Renderer::DecodePage(const fs::path& image, std::string* why) { return LoadPicture(prefetch_, image, why); }

// Decodes a page the first time a visible sprite needs it and returns the kept texture afterwards.
// `serial` is written only when the page has been tried before or is loaded now; a bad page number
// or a fresh failure leaves the caller's value.
TextureId Renderer::PageTexture(const Sprite& sprite, uint64_t& serial) {
    const SpriteSheet& sheet = *sprite.sheet;
    if (sprite.page < 0 || static_cast<size_t>(sprite.page) >= sheet.pages.size()) return kNoTexture;
    auto it = pages_.find(&sheet);
    if (it == pages_.end()) it = pages_.emplace(&sheet, std::vector<Page>(sheet.pages.size())).first;
    // Keeps the page index below in range if the sheet has gained pages since its entry was made.
    if (it->second.size() < sheet.pages.size()) it->second.resize(sheet.pages.size());
    Page& page = it->second[static_cast<size_t>(sprite.page)];
    // A page that failed is not decoded again in each frame; the mark stays until the next scene
    // load.
    if (page.texture != kNoTexture || page.failed) {
        serial = page.serial;
        return page.texture;
    }
    const SheetPage& source = sheet.pages[static_cast<size_t>(sprite.page)];
    std::string why;
    Picture picture = DecodePage(source.image, &why);
    SDL_Texture* t = nullptr;
    if (picture) {
        // In the picture's own format: the pixels are copied as they are.
        t = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, picture.width(),
                              picture.height());
        // A texture without its pixels is no use, so a failed upload is treated like a failed
        // decode.
        if (t != nullptr && SDL_UpdateTexture(t, nullptr, picture.pixels(), picture.pitch()) != 0) {
            SDL_DestroyTexture(t);
            t = nullptr;
        }
        if (t == nullptr) why = SDL_GetError();
    }
    if (t == nullptr) {
        SDL_Log("cannot load the sprite sheet image %s: %s", source.image.c_str(), why.c_str());
        page.failed = true;
    } else {
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
        // Reads the decoded pixels, so it has to run before the picture is given away at the end.
        FindSolidSprites(sheet, sprite.page, picture);
        page.texture = AddTexture(t);
        // A new serial for each upload makes commands with the new texture differ from older ones,
        // even under a reused id.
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

// Unlike Collect, this does not look at whether objects or components are active, so pages for
// things hidden at the moment are kept too. It only marks pages already known and decodes nothing.
void Renderer::MarkUsed(const GameObject& o) {
    for (const auto& c : o.components()) {
        const Drawable* d = c->drawable();
        const Sprite* sprite = d != nullptr ? d->SpriteShown() : nullptr;
        if (sprite == nullptr || sprite->sheet == nullptr) continue;
        auto it = pages_.find(sprite->sheet);
        if (it != pages_.end() && sprite->page >= 0 && static_cast<size_t>(sprite->page) < it->second.size()) {
            it->second[static_cast<size_t>(sprite->page)].used = true;
        }
    }
    for (const auto& child : o.children()) MarkUsed(*child);
}

void Renderer::ReleasePage(Page& page) {
    if (page.texture != kNoTexture) {
        // Copies scaled from it go with it.
        for (Scaled& s : scaled_) {
            // Done while the page still holds its id, which is what finds the copies;
            // DestroyTexture then frees that id for another picture.
            if (s.texture != nullptr && s.key.texture == page.texture) DropScaled(s);
        }
        DestroyTexture(page.texture);
    }
    page.texture = kNoTexture;
    page.bytes = 0;
    page.failed = false;
}

// Clears all marks, sets them again from the objects now alive, and releases the pages left
// unmarked.
void Renderer::ReleaseUnusedPages(const Engine& engine) {
    for (auto& [sheet, pages] : pages_) {
        for (Page& p : pages) p.used = false;
    }
    for (const auto& r : engine.sceneRoots()) MarkUsed(*r);
    for (const auto& r : engine.persistentRoots()) MarkUsed(*r);
    for (auto& [sheet, pages] : pages_) {
        for (Page& p : pages) {
            if (!p.used) ReleasePage(p);
            // Pages still in use lose their failure mark as well, so each scene load gives a bad
            // image another try.
            p.failed = false;
        }
    }
}

std::vector<Renderer::DecodedPage> Renderer::decodedPages() const {
    std::vector<DecodedPage> out;
    for (const auto& [sheet, pages] : pages_) {
        for (size_t i = 0; i < pages.size(); ++i) {
            if (pages[i].texture != kNoTexture) out.push_back({sheet->path, static_cast<int>(i), pages[i].bytes});
        }
    }
    // The pages are kept under sheet addresses, whose order says nothing to a reader; sorting by
    // path and page makes lists comparable between runs.
    std::sort(out.begin(), out.end(),
              [](const DecodedPage& a, const DecodedPage& b) { return std::tie(a.sheet, a.page) < std::tie(b.sheet, b.page); });
    return out;
}

std::string Renderer::DecodedPicturesLine(const std::string& scene) const {
    // Rounds up, so 1 byte and 1024 bytes both count as 1 KiB and 1025 as 2. Each entry is rounded
    // before it is added, which makes the total the sum of the numbers printed.
    auto kib = [](size_t bytes) { return (bytes + 1023u) / 1024u; };
    size_t total = 0;
    std::string entries;
    for (const DecodedPage& p : decodedPages()) {
        total += kib(p.bytes);
        entries += p.sheet + "#" + std::to_string(p.page) + " " + std::to_string(kib(p.bytes)) + " KiB, ";
    }
    total += kib(scaledBytes_);
    return "decoded pictures after " + scene + ": " + std::to_string(total) + " KiB (" + entries + "scaled copies " +
           std::to_string(kib(scaledBytes_)) + " KiB)";
}

void Renderer::FindSolidSprites(const SpriteSheet& sheet, int page, const Picture& picture) {
    // Small sprites of one opaque colour (the fader's sheet, plain panels):
    // drawn as filled rectangles, a full-screen fade costs a fill instead of
    // a stretched, blended copy.
    constexpr int kLargestChecked = 64 * 64;
    for (const auto& sprite : sheet.sprites) {
        const Sprite& sp = *sprite;
        // The raw reads below have no checks of their own, so a sprite that is empty or reaches
        // outside the picture is passed over here. The size limit is on the area: 128 by 32 still
        // qualifies.
        if (sp.page != page || sp.w <= 0 || sp.h <= 0 || sp.w * sp.h > kLargestChecked || sp.x < 0 || sp.y < 0 ||
            sp.x + sp.w > picture.width() || sp.y + sp.h > picture.height()) {
            continue;
        }
        const uint8_t* rows = picture.pixels();
        const size_t pitch = static_cast<size_t>(picture.pitch());
        // The row is found in bytes through the pitch, the column in whole pixels, four bytes
        // each.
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
        // Only opaque colours qualify, because DrawSprite multiplies red, green and blue by this
        // colour but takes alpha from the tint alone.
        if (same && c.a == 255) solid_[&sp] = c;
    }
}

void Renderer::DrawSprite(const SpriteItem& item) {
    const Sprite* sprite = item.sprite;
    Rect screen = item.screen;
    const float rotation = item.rotation;
    if (item.color.a <= 0.0f || screen.w <= 0.0f || screen.h <= 0.0f) return;
    const bool picture = sprite != nullptr && sprite->sheet != nullptr;
    if (picture && item.preserveAspect && sprite->w > 0 && sprite->h > 0) {
        // Shrinks the longer side about the centre. A sprite of 200 by 100 has the aspect 2; in a
        // box of 300 by 100 the width becomes 200 and the left edge moves in by 50.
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
    // Kept in fractions, unlike ToTarget, so a slowly moving sprite is not rounded to whole pixels
    // here.
    const FloatRect dst{static_cast<float>(viewport_.x) + screen.x, static_cast<float>(viewport_.y) + top, screen.w,
                        screen.h};
    // Out of sight, a picture is not decoded for it.
    if (!Overlap(Covered(dst, -rotation, item.flip), recordClip_)) return;
    TextureId tex = white_;
    uint64_t serial = 0;
    IntRect src{0, 0, 4, 4};
    if (picture) {
        // If the page cannot be loaded, the white texture stays in place and the sprite shows as a
        // rectangle in its tint.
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
            // Does what the texture's colour modulation would have done: a tint of 128 over a
            // colour of 128 gives 128 * 128 / 255 = 64.
            tint = {static_cast<uint8_t>(tint.r * p.r / 255), static_cast<uint8_t>(tint.g * p.g / 255),
                    static_cast<uint8_t>(tint.b * p.b / 255), tint.a};
            tex = white_;
            serial = 0;
        }
    }
    // A turned rectangle goes on to the white texture instead, since a fill is always upright.
    if (tex == white_ && rotation == 0.0f) {
        Record(kNoTexture, 0, {}, dst, 0.0, tint);
        return;
    }
    // The angle is negated because SDL turns clockwise for positive angles, with y downwards.
    Record(tex, serial, src, dst, -rotation, tint, item.flip);
}

// Keeps one rendered texture for each key and renders again when the text or its style differs. A
// key must therefore stand for one text within a frame: a second one would destroy a texture that
// recorded commands still name. The entry returned may have no texture, which callers check before
// drawing.
Renderer::TextEntry* Renderer::TextTexture(const void* key, std::string_view text, int pixelSize, int wrap,
                                           bool bold, std::string_view align) {
    TextEntry& e = texts_[key];
    e.used = drawCount_;
    if (e.texture != kNoTexture && e.text == text && e.pixelSize == pixelSize && e.wrap == wrap && e.bold == bold &&
        e.align == align) {
        return &e;
    }
    DestroyTexture(e.texture);
    // Reset at once, so that if rendering fails the entry does not keep the id of a destroyed
    // texture, and the next call tries again.
    e.texture = kNoTexture;
    e.text = text;
    e.pixelSize = pixelSize;
    e.wrap = wrap;
    e.bold = bold;
    e.align = align;
    const bool right = align.find("right") != std::string_view::npos;
    const bool left = align.find("left") != std::string_view::npos;
    SDL_Surface* s = fonts_.Render(e.text, pixelSize, bold,
                                   right ? TextAlign::Right : left ? TextAlign::Left : TextAlign::Centre, wrap);
    if (s == nullptr) return &e;
    SDL_Texture* t = SDL_CreateTextureFromSurface(renderer_, s);
    e.serial = ++serials_;
    e.w = s->w;
    e.h = s->h;
    SDL_FreeSurface(s);
    if (t != nullptr) SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    e.texture = AddTexture(t);
    return &e;
}

void Renderer::DrawText(const TextItem& text) {
    const Rect box = text.box;
    TextEntry* e = TextTexture(text.key, text.text, text.pixelSize, static_cast<int>(box.w), text.bold, text.alignment);
    if (e == nullptr || e->texture == kNoTexture) return;
    const float x = AlignedLeft(text.alignment, box, static_cast<float>(e->w));
    // Centred unless the alignment says otherwise, with y upwards. In a box at y 100 and 60 high,
    // a text 20 high sits at 120 when centred, 140 at the top and 100 at the bottom.
    float y = box.y + (box.h - static_cast<float>(e->h)) * 0.5f;
    if (text.alignment.find("top") != std::string_view::npos) y = box.y + box.h - static_cast<float>(e->h);
    if (text.alignment.find("bottom") != std::string_view::npos) y = box.y;
    const float top = static_cast<float>(viewport_.h) - (y + static_cast<float>(e->h));
    const FloatRect dst{static_cast<float>(viewport_.x) + x, static_cast<float>(viewport_.y) + top,
                        static_cast<float>(e->w), static_cast<float>(e->h)};
    Record(e->texture, e->serial, {0, 0, e->w, e->h}, dst, -text.rotation, Bytes(text.color));
}

// Records what belongs to the focused field besides its texts: selection, composition and caret.
// caretX moves right as each part is placed, so the order of the steps decides where the caret
// ends up.
void Renderer::DrawField(const FieldItem& field) {
    const Rect box = field.box;
    // In target pixels. Draw empties it for each frame, so it stays empty when no field is drawn.
    focusRect_ = ToSdl(ToTarget(box));
    // The caret follows the field's shown text (and the composition).
    const TextItem* shown = field.shown;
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
        // These arguments have to match those of DrawText for the same key; a difference would
        // make the two render the text in turn and destroy each other's texture.
        if (!shown->text.empty()) {
            const TextEntry* e = TextTexture(shown->key, shown->text, px, static_cast<int>(tb.w), shown->bold,
                                             shown->alignment);
            if (e != nullptr && e->texture != kNoTexture) textW = static_cast<float>(e->w);
        }
        // The right edge of the text. With nothing typed the width is 0, and the caret stands
        // where the alignment starts a line: the middle of the box for centred text.
        caretX = AlignedLeft(shown->alignment, tb, textW) + textW;
        // A selection shows as a highlight behind the text.
        if (field.selected && textW > 0.0f) {
            const float h = static_cast<float>(px) * 1.3f;
            Fill(ToTarget({caretX - textW, tb.y + (tb.h - h) * 0.5f, textW, h}), {0.62f, 0.83f, 0.91f, 1.0f});
        }
        if (!field.composition.empty()) {
            // The wrap width is far beyond any field, which keeps the composition on one line. It
            // has the field's own key, apart from that of the shown text.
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
        // A twelfth of the text size but at least 2: size 48 gives 4, size 20 gives 2.
        const float w = std::max(2.0f, static_cast<float>(px) / 12.0f);
        const float x = placeholderLeft ? *placeholderLeft - 2.0f - w : caretX + 2.0f;
        const float y = box.y + (box.h - caretH) * 0.5f;
        Fill(ToTarget({x, y, w, caretH}), ink);
    }
}

// Goes through Record like everything else, so fills are clipped, compared with the last frame and
// repainted by the same rules.
void Renderer::Fill(IntRect r, Color c) {
    const FloatRect f{static_cast<float>(r.x), static_cast<float>(r.y), static_cast<float>(r.w), static_cast<float>(r.h)};
    Record(kNoTexture, 0, {}, f, 0.0, Bytes(c));
}

void Renderer::FillRect(SDL_Rect r, Color c) { Fill({r.x, r.y, r.w, r.h}, c); }

// The box is in target pixels with y downwards, so there is no flip as in DrawText. The text is
// centred both ways and drawn at its own size.
void Renderer::DrawLabel(const std::string& text, int pixelSize, SDL_Rect box, Color c, bool bold) {
    if (text.empty()) return;
    // Labels are keyed by what they show, so each keeps its texture.
    const size_t key = std::hash<std::string>{}(text) ^ (static_cast<size_t>(pixelSize) << 1) ^
                       (static_cast<size_t>(box.w) << 20) ^ (bold ? 1u : 0u);
    TextEntry* e = TextTexture(reinterpret_cast<const void*>(key | 1u), text, pixelSize, box.w, bold, "middle-center");
    if (e == nullptr || e->texture == kNoTexture) return;
    const FloatRect dst{static_cast<float>(box.x + (box.w - e->w) / 2), static_cast<float>(box.y + (box.h - e->h) / 2),
                        static_cast<float>(e->w), static_cast<float>(e->h)};
    Record(e->texture, e->serial, {0, 0, e->w, e->h}, dst, 0.0, Bytes(c));
}

// Finish calls this on every 600th drawing, so a text goes between 601 and 1200 drawings after its
// last use and a scaled copy between 301 and 900. Anything still on screen was used in the current
// drawing, so no recorded text loses its texture.
void Renderer::Purge() {
    // Scaled pictures not drawn for a while go; so do texts not shown.
    for (Scaled& s : scaled_) {
        if (s.texture != nullptr && s.used + 300 < drawCount_) DropScaled(s);
    }
    for (auto it = texts_.begin(); it != texts_.end();) {
        if (it->second.used + 600 < drawCount_) {
            DestroyTexture(it->second.texture);
            it = texts_.erase(it);
        } else {
            ++it;
        }
    }
}

// Draws one frame into memory with a renderer of its own and writes it as a PNG, leaving the
// window alone. It throws when the surface or renderer cannot be made or the file cannot be
// written.
void SavePicture(const Engine& engine, Fonts& fonts, const fs::path& file,
                 const std::function<void(Renderer&, SDL_Rect)>& overlay) {
    const int w = engine.device().screenWidth;
    const int h = engine.device().screenHeight;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    if (surface == nullptr) throw std::runtime_error(std::string("cannot make a picture: ") + SDL_GetError());
    SDL_Renderer* soft = SDL_CreateSoftwareRenderer(surface);
    if (soft == nullptr) {
        SDL_FreeSurface(surface);
        throw std::runtime_error(std::string("cannot make a picture: ") + SDL_GetError());
    }
    {
        // The inner block ends the Renderer before its SDL renderer is destroyed, because its
        // destructor still destroys textures that belong to that one.
        Renderer r(soft, fonts);
        r.Draw(engine, SDL_Rect{0, 0, w, h});
        if (overlay) overlay(r, SDL_Rect{0, 0, w, h});
        r.Finish(Repaint::Whole);
        SDL_RenderPresent(soft);
    }
    SDL_DestroyRenderer(soft);
    std::error_code ec;
    // An error here is not reported by itself: if the directory is missing, writing the file fails
    // and gives the reason.
    if (file.has_parent_path()) fs::create_directories(file.parent_path(), ec);
    std::string why;
    const bool written = WritePng(file, w, h, static_cast<const uint8_t*>(surface->pixels), surface->pitch, &why);
    // Freed only now, as the PNG is written straight from the surface's pixels, but before the
    // throw, so a failed write does not leak it.
    SDL_FreeSurface(surface);
    if (!written) throw std::runtime_error("cannot write the picture " + file.string() + ": " + why);
}

}  // namespace engine
