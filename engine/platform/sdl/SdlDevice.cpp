#include "engine/platform/sdl/SdlDevice.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <system_error>

namespace engine {

namespace fs = std::filesystem;

namespace {
// The draw list's types as SDL takes them.
SDL_FRect Sdl(const FloatRect& r) { return {r.x, r.y, r.w, r.h}; }
static_assert(static_cast<int>(Flip::Horizontal) == SDL_FLIP_HORIZONTAL &&
              static_cast<int>(Flip::Vertical) == SDL_FLIP_VERTICAL);
SDL_RendererFlip Sdl(Flip f) { return static_cast<SDL_RendererFlip>(f); }

bool Inside(const IntRect& inner, const IntRect& outer) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w &&
           inner.y + inner.h <= outer.y + outer.h;
}
}  // namespace

SdlDevice::SdlDevice(SDL_Renderer* renderer, SDL_Window* surfaceWindow)
    : renderer_(renderer), surfaceWindow_(surfaceWindow) {
    SDL_RendererInfo info{};
    software_ = SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
}

SdlDevice::~SdlDevice() {
    TargetPrepared();
    for (SDL_Texture* t : textures_.all()) {
        if (t != nullptr) SDL_DestroyTexture(t);
    }
    for (Scaled& s : scaled_) DropScaled(s);
    if (base_.texture != nullptr) SDL_DestroyTexture(base_.texture);
}

IntRect SdlDevice::target() const {
    int w = 0;
    int h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    return {0, 0, w, h};
}

TextureId SdlDevice::CreateTexture(const Picture& picture, TextureFilter filter, std::string* why) {
    // In the picture's own format: the pixels are copied as they are.
    SDL_Texture* t = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, picture.width(),
                                       picture.height());
    if (t != nullptr && SDL_UpdateTexture(t, nullptr, picture.pixels(), picture.pitch()) != 0) {
        SDL_DestroyTexture(t);
        t = nullptr;
    }
    if (t == nullptr) {
        if (why != nullptr) *why = SDL_GetError();
        return kNoTexture;
    }
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t, filter == TextureFilter::Linear ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
    return textures_.Add(t);
}

bool SdlDevice::UpdateTexture(TextureId id, const Picture& picture) {
    SDL_Texture* t = Texture(id);
    int w = 0;
    int h = 0;
    if (t == nullptr || SDL_QueryTexture(t, nullptr, nullptr, &w, &h) != 0 || w != picture.width() ||
        h != picture.height()) {
        return false;
    }
    if (SDL_UpdateTexture(t, nullptr, picture.pixels(), picture.pitch()) != 0) return false;
    // Copies scaled from the old pixels go.
    for (Scaled& s : scaled_) {
        if (s.texture != nullptr && s.key.texture == id) DropScaled(s);
    }
    return true;
}

void SdlDevice::DestroyTexture(TextureId id) {
    SDL_Texture* t = Texture(id);
    if (t == nullptr) return;
    // Copies scaled from it go with it.
    for (Scaled& s : scaled_) {
        if (s.texture != nullptr && s.key.texture == id) DropScaled(s);
    }
    SDL_DestroyTexture(t);
    textures_.Remove(id);
}

void SdlDevice::Paint(const FramePaint& frame) {
    TargetPrepared();
    commands_ = frame.commands;
    viewport_ = frame.viewport;
    frame_ = frame.frame;
    // The kept picture under the last few commands holds while every command
    // before them stays as it was.
    if (!frame.kept || frame.unchanged < base_.count) base_.valid = false;
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    if (frame.whole) {
        SDL_RenderSetClipRect(renderer_, nullptr);
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        // Only the last few commands changed (a fade over a still screen):
        // on the processor, the picture under them is copied.
        const bool overBase = software_ && frame.kept && frame.unchanged > 0 &&
                              commands_.size() - frame.unchanged <= kBaseSuffix;
        if (overBase) {
            DrawOverBase(frame.unchanged);
        } else {
            Replay(viewport_, 0, commands_.size());
        }
    } else {
        for (const IntRect& r : frame.areas) Replay(r, 0, commands_.size());
    }
    SDL_RenderSetClipRect(renderer_, nullptr);
    commands_ = {};
}

void SdlDevice::Present(std::span<const IntRect> drawn) {
    if (surfaceWindow_ != nullptr) {
        SDL_RenderFlush(renderer_);
        const SdlRects rects = ToSdl(drawn);
        SDL_UpdateWindowSurfaceRects(surfaceWindow_, rects.data(), rects.count);
    } else {
        SDL_RenderPresent(renderer_);
    }
}

void SdlDevice::PrepareTarget() {
    // The window's own pixels (shared with the display server), cleared to
    // the black a whole drawing starts from on a thread of its own while the
    // caller goes on; the first Paint waits for it. Nothing is sent to the
    // display.
    if (surfaceWindow_ == nullptr || preparing_.joinable()) return;
    SDL_Surface* surface = SDL_GetWindowSurface(surfaceWindow_);
    if (surface == nullptr || surface->pixels == nullptr) return;
    auto* pixels = static_cast<uint8_t*>(surface->pixels);
    const size_t bytes = static_cast<size_t>(surface->h) * static_cast<size_t>(surface->pitch);
    try {
        preparing_ = std::thread([pixels, bytes] { std::memset(pixels, 0, bytes); });
    } catch (const std::system_error&) {
        std::memset(pixels, 0, bytes);
    }
}

void SdlDevice::TargetPrepared() {
    if (preparing_.joinable()) preparing_.join();
}

void SdlDevice::Purge(uint64_t frame) {
    // Scaled pictures not drawn for a while go.
    for (Scaled& s : scaled_) {
        if (s.texture != nullptr && s.used + 300 < frame) DropScaled(s);
    }
}

void SdlDevice::DrawOverBase(size_t count) {
    if (base_.valid && base_.count == count) {
        const SDL_Rect port = ToSdl(viewport_);
        SDL_RenderSetClipRect(renderer_, &port);
        SDL_RenderCopy(renderer_, base_.texture, nullptr, &port);
        ++drawnOverBase_;
    } else {
        Replay(viewport_, 0, count);
        KeepBase(count);
    }
    Replay(viewport_, count, commands_.size(), false);
}

void SdlDevice::KeepBase(size_t count) {
    base_.valid = false;
    const int w = viewport_.w;
    const int h = viewport_.h;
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

void SdlDevice::Replay(IntRect area, size_t first, size_t end, bool background) {
    const IntRect a = Intersection(area, viewport_);
    if (a.empty()) return;
    const SDL_Rect sa = ToSdl(a);
    SDL_RenderSetClipRect(renderer_, &sa);
    if (background) {
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(renderer_, 255, 255, 255, 255);
        SDL_RenderFillRect(renderer_, &sa);
    }
    for (size_t i = first; i < end && i < commands_.size(); ++i) {
        const DrawCommand& c = commands_[i];
        if (!Overlap(c.bounds, a)) continue;
        const IntRect clip = Intersection(c.clip, a);
        if (clip.empty()) continue;
        Execute(c, clip);
    }
}

void SdlDevice::Execute(const DrawCommand& c, IntRect clip) {
    const SDL_Rect sclip = ToSdl(clip);
    const SDL_FRect dst = Sdl(c.dst);
    if (c.texture == kNoTexture) {
        SDL_RenderSetClipRect(renderer_, &sclip);
        SDL_SetRenderDrawColor(renderer_, c.color.r, c.color.g, c.color.b, c.color.a);
        // An opaque fill blended gives its own colour: on the processor SDL
        // blends every pixel of a fill in blending mode, several times the
        // work of setting them (the white ground under each whole drawing).
        SDL_SetRenderDrawBlendMode(renderer_, c.color.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        SDL_RenderFillRectF(renderer_, &dst);
        return;
    }
    SDL_Texture* picture = Texture(c.texture);
    if (picture == nullptr) return;
    // A software renderer scales a clipped copy from a clipped part of the
    // picture, a pixel or so off the whole copy: such copies come from the
    // picture scaled whole once.
    if (software_ && c.angle == 0.0 && c.flip == Flip::None) {
        const IntRect d{static_cast<int>(c.dst.x), static_cast<int>(c.dst.y), static_cast<int>(c.dst.w),
                        static_cast<int>(c.dst.h)};
        if ((d.w != c.src.w || d.h != c.src.h) && !Inside(d, clip)) {
            if (SDL_Texture* s = ScaledTexture(c, picture, d); s != nullptr) {
                const SDL_Rect sd = ToSdl(d);
                SDL_RenderSetClipRect(renderer_, &sclip);
                SDL_SetTextureColorMod(s, c.color.r, c.color.g, c.color.b);
                SDL_SetTextureAlphaMod(s, c.color.a);
                SDL_SetTextureBlendMode(s, c.opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
                SDL_RenderCopy(renderer_, s, nullptr, &sd);
                SDL_SetTextureBlendMode(s, SDL_BLENDMODE_BLEND);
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
    SDL_SetTextureColorMod(picture, c.color.r, c.color.g, c.color.b);
    SDL_SetTextureAlphaMod(picture, c.color.a);
    // Unturned and unmirrored, a copy is a plain one: on the processor, SDL
    // turns every other copy of part of a texture into a copy of its own
    // first (an allocation the size of the drawing, cleared and filled).
    if (c.angle == 0.0 && c.flip == Flip::None) {
        // An opaque picture blended gives its own pixels: copied as they are
        // (each copy takes the blending mode the texture has when it is made).
        if (c.opaque) SDL_SetTextureBlendMode(picture, SDL_BLENDMODE_NONE);
        SDL_RenderCopyF(renderer_, picture, &src, &dst);
        if (c.opaque) SDL_SetTextureBlendMode(picture, SDL_BLENDMODE_BLEND);
        return;
    }
    SDL_RenderCopyExF(renderer_, picture, &src, &dst, c.angle, nullptr, Sdl(c.flip));
}

void SdlDevice::DropScaled(Scaled& s) {
    if (s.texture != nullptr) SDL_DestroyTexture(s.texture);
    scaledBytes_ -= s.bytes;
    s = Scaled{};
}

SDL_Texture* SdlDevice::ScaledTexture(const DrawCommand& c, SDL_Texture* picture, IntRect d) {
    if (d.w <= 0 || d.h <= 0) return nullptr;
    const ScaledKey key{c.texture, c.serial, c.src.x, c.src.y, c.src.w, c.src.h, d.w, d.h};
    for (Scaled& s : scaled_) {
        if (s.texture != nullptr && s.key == key) {
            s.used = frame_;
            return s.texture;
        }
    }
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
    if (t == nullptr) return nullptr;
    *place = {key, t, frame_, bytes};
    scaledBytes_ += bytes;
    return t;
}

SDL_Texture* SdlDevice::ScaleWhole(const DrawCommand& c, SDL_Texture* picture, IntRect d) {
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
void SavePicture(const Engine& engine, TextRaster& text, const fs::path& file,
                 const std::function<void(Painter&, IntRect)>& overlay) {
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
        SdlDevice device(soft);
        Painter painter(device, text);
        painter.Draw(engine, IntRect{0, 0, w, h});
        if (overlay) overlay(painter, IntRect{0, 0, w, h});
        device.Present(painter.Finish(Repaint::Whole));
    }
    SDL_DestroyRenderer(soft);
    std::error_code ec;
    if (file.has_parent_path()) fs::create_directories(file.parent_path(), ec);
    std::string why;
    const bool written = WritePng(file, w, h, static_cast<const uint8_t*>(surface->pixels), surface->pitch, &why);
    SDL_FreeSurface(surface);
    if (!written) throw std::runtime_error("cannot write the picture " + file.string() + ": " + why);
}

}  // namespace engine
