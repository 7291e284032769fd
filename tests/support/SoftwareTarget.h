/*
 * Stacks a surface, a software renderer, a device and a painter, each made on the one before. What
 * is drawn through the painter ends up in the surface, whose memory tests read or compare
 * directly.
 */
#pragma once
// The engine's painter on an SDL software renderer that draws into a picture
// of its own, for tests that look at what is drawn.

#include <SDL2/SDL.h>

#include <cstdint>
#include <cstring>
#include <memory>

#include "engine/platform/sdl/Fonts.h"
#include "engine/platform/sdl/SdlDevice.h"
#include "engine/render/Painter.h"

namespace testing_support {

struct SoftwareTarget {
    SDL_Surface* surface = nullptr;
    SDL_Renderer* soft = nullptr;
    std::unique_ptr<engine::SdlDevice> device;
    std::unique_ptr<engine::Painter> painter;

    SoftwareTarget(engine::TextRaster& fonts, int w, int h) {
        surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
        soft = SDL_CreateSoftwareRenderer(surface);
        device = std::make_unique<engine::SdlDevice>(soft);
        painter = std::make_unique<engine::Painter>(*device, fonts);
    }
    ~SoftwareTarget() {
        // The reverse of the order of creation: left to their own destructors, both would outlive
        // the renderer, which this body destroys.
        painter.reset();
        device.reset();
        SDL_DestroyRenderer(soft);
        SDL_FreeSurface(surface);
    }
    SoftwareTarget(const SoftwareTarget&) = delete;
    SoftwareTarget& operator=(const SoftwareTarget&) = delete;

    const uint32_t* Pixels() const { return static_cast<const uint32_t*>(surface->pixels); }
    size_t PixelCount() const { return static_cast<size_t>(surface->w) * static_cast<size_t>(surface->h); }
    bool SamePicture(const SoftwareTarget& o) const {
        // Equal counts come first, so memcmp stays within both pictures; at four bytes a pixel,
        // 400 by 400 compares 640000 bytes.
        return PixelCount() == o.PixelCount() && std::memcmp(Pixels(), o.Pixels(), PixelCount() * 4) == 0;
    }
};

}  // namespace testing_support
