#pragma once
// How a window draws: on the graphics card, or on the processor into the
// window's own surface. One choice, made the same way for every SDL2 window
// of the project. Plain SDL2 and nothing else, so that the smallest program
// can share it.

#include <SDL2/SDL.h>

#include <filesystem>
#include <string_view>

namespace engine {

// What the user asked for: "auto", "gpu", "software" or "gl" (a context
// of OpenGL ES 2 for the GL drawing device, not an SDL renderer).
enum class RendererWish { Auto, Gpu, Software, Gl };

// False for a name that is none of the four.
bool ParseRendererWish(std::string_view name, RendererWish& wish);

// A graphics device the desktop may draw with, under `devRoot` (normally
// /dev): a render or card node of the kernel's graphics layer in dri/, or
// the proprietary driver's nvidia0.
bool HasGraphicsDevice(const std::filesystem::path& devRoot = "/dev");

// An OpenGL renderer string naming a rasteriser on the processor.
bool IsProcessorRasteriser(std::string_view glRenderer);

// Whether to open the accelerated renderer first.
bool TriesAccelerated(RendererWish wish, bool hasGraphicsDevice);

// Whether to keep the accelerated renderer once opened: a rasteriser on the
// processor behind it (`onProcessor`) is given up unless asked for by name.
bool KeepsAccelerated(RendererWish wish, bool onProcessor);

struct OpenedRenderer {
    SDL_Renderer* renderer = nullptr;
    // For RendererWish::Gl, instead of a renderer: the window's OpenGL ES 2
    // context, current.
    SDL_GLContext gl = nullptr;
    // Drawn on the processor into the window surface, with framebuffer
    // acceleration off: only what changed needs drawing again.
    bool surface = false;
    // Presents at the display's pace.
    bool vsync = false;
};

// What a window needs for `wish`, asked before it is made: the flags it is
// made with (SDL_WINDOW_OPENGL for RendererWish::Gl, which also asks SDL for
// OpenGL ES 2.0 contexts; none otherwise).
Uint32 PrepareWindow(RendererWish wish);

// Opens the renderer `wish` calls for in `window`; renderer (and gl) are
// null when nothing can draw (SDL_GetError says why).
OpenedRenderer OpenRenderer(SDL_Window* window, RendererWish wish);

}  // namespace engine
