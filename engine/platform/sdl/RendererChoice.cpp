#include "engine/platform/sdl/RendererChoice.h"

#include <cstring>
#include <string>

namespace engine {

namespace {

// The accelerated renderer is a rasteriser on the processor: SDL's own
// software one, or an OpenGL that shades every pixel on the processor.
bool DrawsOnProcessor(SDL_Renderer* r) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(r, &info) != 0 || info.name == nullptr) return false;
    if ((info.flags & SDL_RENDERER_SOFTWARE) != 0) return true;
    if (std::strncmp(info.name, "opengl", 6) != 0) return false;
    using GetString = const unsigned char* (*)(unsigned);
    auto get = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    if (get == nullptr) return false;
    constexpr unsigned kGlRenderer = 0x1F01;
    const auto* name = reinterpret_cast<const char*>(get(kGlRenderer));
    return name != nullptr && IsProcessorRasteriser(name);
}

bool Vsync(SDL_Renderer* r) {
    SDL_RendererInfo info{};
    return SDL_GetRendererInfo(r, &info) == 0 && (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
}

}  // namespace

bool ParseRendererWish(std::string_view name, RendererWish& wish) {
    if (name == "auto") {
        wish = RendererWish::Auto;
    } else if (name == "gpu") {
        wish = RendererWish::Gpu;
    } else if (name == "software") {
        wish = RendererWish::Software;
    } else if (name == "gl") {
        wish = RendererWish::Gl;
    } else {
        return false;
    }
    return true;
}

bool HasGraphicsDevice(const std::filesystem::path& devRoot) {
    namespace fs = std::filesystem;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(devRoot / "dri", ec)) {
        const std::string name = e.path().filename().string();
        if (name.rfind("renderD", 0) == 0 || name.rfind("card", 0) == 0) return true;
    }
    return fs::exists(devRoot / "nvidia0", ec);
}

bool IsProcessorRasteriser(std::string_view s) {
    for (std::string_view word : {"llvmpipe", "softpipe", "Software Rasterizer", "swrast"}) {
        if (s.find(word) != std::string_view::npos) return true;
    }
    return false;
}

bool TriesAccelerated(RendererWish wish, bool hasGraphicsDevice) {
    return wish == RendererWish::Gpu || (wish == RendererWish::Auto && hasGraphicsDevice);
}

bool KeepsAccelerated(RendererWish wish, bool onProcessor) { return wish == RendererWish::Gpu || !onProcessor; }

Uint32 PrepareWindow(RendererWish wish) {
    if (wish != RendererWish::Gl) return 0;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    return SDL_WINDOW_OPENGL;
}

OpenedRenderer OpenRenderer(SDL_Window* window, RendererWish wish) {
    if (wish == RendererWish::Gl) {
        OpenedRenderer out;
        out.gl = SDL_GL_CreateContext(window);
        if (out.gl == nullptr) return out;
        if (SDL_GL_MakeCurrent(window, out.gl) != 0) {
            SDL_GL_DeleteContext(out.gl);
            out.gl = nullptr;
            return out;
        }
        out.vsync = SDL_GL_SetSwapInterval(1) == 0;
        return out;
    }
    // The graphics card draws a whole frame at no cost to the processor. Where
    // there is none, the accelerated renderer is a rasteriser on the processor
    // that shades every pixel of every frame; drawing in software, only what
    // changed, costs a fraction of it.
    OpenedRenderer out;
    if (TriesAccelerated(wish, HasGraphicsDevice())) {
        out.renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
        if (out.renderer != nullptr && !KeepsAccelerated(wish, DrawsOnProcessor(out.renderer))) {
            SDL_DestroyRenderer(out.renderer);
            out.renderer = nullptr;
        }
        if (out.renderer != nullptr) {
            out.vsync = Vsync(out.renderer);
            return out;
        }
    }
    // The window's pixels in the display's own shared memory, not a texture
    // of an accelerated renderer standing in for them.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    out.renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (out.renderer != nullptr) {
        out.surface = true;
        return out;
    }
    // A desktop with no such memory (some Wayland compositors) still draws.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "1");
    out.renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (out.renderer == nullptr) out.renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (out.renderer != nullptr) out.vsync = Vsync(out.renderer);
    return out;
}

}  // namespace engine
