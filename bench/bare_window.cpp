// The least an SDL2 program does to show a window: the yardstick the game's
// window is measured against (bench/window_bench.sh). It opens the same
// window as the game, with its renderer chosen by the game's own choice
// (engine/platform/sdl/RendererChoice.h: on the processor into the window
// surface, framebuffer acceleration off, where there is no graphics card),
// and each frame clears, fills one rectangle and presents: at the display's
// pace with vsync, held at 60 frames a second without it.
//
//   bare_window [--window WxH] [--renderer auto|gpu|software]
//               [--quit-after-frames N] [--quit-after-first-frame] [--report]
//
// --report prints the renderer it chose ("renderer NAME vsync 0|1 surface 0|1").
// With NEKONAZO_FIRST_FRAME_FILE set it writes when its first frame was on
// screen (engine/platform/sdl/FirstFrameReport.h).

#include <SDL2/SDL.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/platform/sdl/FirstFrameReport.h"
#include "engine/platform/sdl/RendererChoice.h"

namespace {

constexpr double kFrameSeconds = 1.0 / 60.0;

struct Args {
    int w = 540;
    int h = 960;
    long long quitAfterFrames = -1;
    engine::RendererWish renderer = engine::RendererWish::Auto;
    bool report = false;
    bool ok = true;
};

bool ParseSize(const char* v, int& w, int& h) {
    int pw = 0;
    int ph = 0;
    char extra = '\0';
    if (std::sscanf(v, "%dx%d%c", &pw, &ph, &extra) != 2 || pw <= 0 || ph <= 0) return false;
    w = pw;
    h = ph;
    return true;
}

Args Parse(int argc, char** argv) {
    Args a;
    for (int i = 1; i < argc; ++i) {
        const std::string s = argv[i];
        const bool hasValue = i + 1 < argc;
        if (s == "--window" && hasValue) {
            a.ok = ParseSize(argv[++i], a.w, a.h) && a.ok;
        } else if (s == "--renderer" && hasValue) {
            a.ok = engine::ParseRendererWish(argv[++i], a.renderer) && a.ok;
        } else if (s == "--quit-after-frames" && hasValue) {
            char* end = nullptr;
            a.quitAfterFrames = std::strtoll(argv[++i], &end, 10);
            a.ok = end != nullptr && *end == '\0' && a.quitAfterFrames >= 0 && a.ok;
        } else if (s == "--quit-after-first-frame") {
            a.quitAfterFrames = 1;
        } else if (s == "--report") {
            a.report = true;
        } else {
            a.ok = false;
        }
    }
    return a;
}

}  // namespace

int main(int argc, char** argv) {
    const Args args = Parse(argc, argv);
    if (!args.ok) {
        std::fprintf(stderr,
                     "usage: bare_window [--window WxH] [--renderer auto|gpu|software]\n"
                     "                   [--quit-after-frames N] [--quit-after-first-frame] [--report]\n");
        return 2;
    }
    // The same subsystems, window and renderer choice as the game's window.
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_AUDIO | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "bare_window: cannot open a window: %s\n", SDL_GetError());
        return 1;
    }
    const Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    SDL_Window* window =
        SDL_CreateWindow("bare_window", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, args.w, args.h, flags);
    if (window == nullptr) {
        std::fprintf(stderr, "bare_window: cannot open a window: %s\n", SDL_GetError());
        SDL_Quit();
        return 1;
    }
    const engine::OpenedRenderer opened = engine::OpenRenderer(window, args.renderer);
    SDL_Renderer* renderer = opened.renderer;
    const bool vsync = opened.vsync;
    if (renderer == nullptr) {
        std::fprintf(stderr, "bare_window: cannot draw in the window: %s\n", SDL_GetError());
        SDL_DestroyWindow(window);
        SDL_Quit();
        return 1;
    }
    if (args.report) {
        SDL_RendererInfo info{};
        SDL_GetRendererInfo(renderer, &info);
        std::printf("renderer %s vsync %d surface %d\n", info.name != nullptr ? info.name : "?", vsync ? 1 : 0,
                    opened.surface ? 1 : 0);
        std::fflush(stdout);
    }
    int ow = 0;
    int oh = 0;
    SDL_GetRendererOutputSize(renderer, &ow, &oh);
    const SDL_Rect box{ow / 4, oh / 4, ow / 2, oh / 2};

    bool quit = false;
    long long presented = 0;
    uint64_t lastTicks = 0;
    while (!quit) {
        SDL_Event e{};
        while (SDL_PollEvent(&e) != 0) {
            if (e.type == SDL_QUIT) quit = true;
        }
        if (quit) break;
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        SDL_SetRenderDrawColor(renderer, 255, 200, 120, 255);
        SDL_RenderFillRect(renderer, &box);
        SDL_RenderPresent(renderer);
        engine::ReportFirstFramePresented();
        ++presented;
        // Without vsync, hold the pace of 60 frames a second.
        if (!vsync) {
            const uint64_t now = SDL_GetTicks64();
            const uint64_t due = lastTicks + static_cast<uint64_t>(kFrameSeconds * 1000.0);
            if (lastTicks != 0 && now < due) SDL_Delay(static_cast<Uint32>(due - now));
            lastTicks = SDL_GetTicks64();
        }
        if (args.quitAfterFrames >= 0 && presented >= args.quitAfterFrames) quit = true;
    }
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
