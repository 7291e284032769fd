// A steady frame of the title as the window makes it, in process: the game
// world on a 540 x 960 screen, booted to the title, each frame the engine's
// frame and then a drawing of it with engine::Renderer on a software SDL
// renderer (repainting what changed), with the stand-in advertisements over
// it as the window has them. Reports the CPU time of a frame and its heap allocations: C++
// ones (which must be none) and, for information, those made through SDL's
// allocator.

#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "app/AdOverlay.h"
#include "app/Options.h"
#include "app/Session.h"
#include "bench/alloc_counter.h"
#include "engine/render/Renderer.h"

namespace {

namespace fs = std::filesystem;

constexpr int kScreenW = 540;
constexpr int kScreenH = 960;
// Frames to reach the title, at most.
constexpr int kMaxBootFrames = 1200;
// Frames after the title is up before counting: first drawings of every text
// and sheet, and past the renderer's first purge of unused texts.
constexpr int kWarmUpFrames = 720;
// Whole frames before each measurement, so that one measured half does not
// start with what the other left undrawn.
constexpr int kWarmUpPerMeasure = 120;
// Measured frames: as many as the renderer's purge period, so that one purge
// falls inside.
constexpr int kMeasuredFrames = 600;

// Allocations made through SDL's allocator (SDL itself, SDL_ttf, SDL_image).
std::atomic<size_t> g_sdlAllocations{0};
SDL_malloc_func g_malloc = nullptr;
SDL_calloc_func g_calloc = nullptr;
SDL_realloc_func g_realloc = nullptr;
SDL_free_func g_free = nullptr;

void* CountedMalloc(size_t size) {
    g_sdlAllocations.fetch_add(1, std::memory_order_relaxed);
    return g_malloc(size);
}
void* CountedCalloc(size_t n, size_t size) {
    g_sdlAllocations.fetch_add(1, std::memory_order_relaxed);
    return g_calloc(n, size);
}
void* CountedRealloc(void* p, size_t size) {
    g_sdlAllocations.fetch_add(1, std::memory_order_relaxed);
    return g_realloc(p, size);
}
void CountedFree(void* p) { g_free(p); }

// Before SDL allocates anything: SDL's allocations go through the counter,
// which hands them on to SDL's own functions.
void CountSdlAllocations() {
    if (g_malloc != nullptr) return;
    SDL_GetOriginalMemoryFunctions(&g_malloc, &g_calloc, &g_realloc, &g_free);
    SDL_SetMemoryFunctions(CountedMalloc, CountedCalloc, CountedRealloc, CountedFree);
}

// The game world at the title with a software renderer drawing it.
struct TitleWorld {
    fs::path data;
    std::unique_ptr<app::Session> session;
    SDL_Surface* surface = nullptr;
    SDL_Renderer* soft = nullptr;
    std::unique_ptr<engine::Fonts> fonts;
    std::unique_ptr<engine::Renderer> renderer;
    app::AdOverlay ads;
    SDL_Rect viewport{0, 0, kScreenW, kScreenH};
    // C++ allocations from the start to the warmed-up title: proof that the
    // counter counts.
    size_t allocationsToTitle = 0;

    TitleWorld() {
        CountSdlAllocations();
        const size_t before = bench::Allocations();
        data = fs::temp_directory_path() / ("nekonazo-window-frame-bench-" + std::to_string(::getpid()));
        fs::remove_all(data);
        fs::create_directories(data);
        app::Options o;
        o.assets = NEKONAZO_ASSETS;
        o.dataDir = data;
        // The language the program would take from the same environment.
        const char* lang = std::getenv("LANG");
        o.language = app::LanguageFromLocale(lang != nullptr ? lang : "");
        // The window gives the engine the size of its drawable as the screen.
        o.screenW = kScreenW;
        o.screenH = kScreenH;
        session = std::make_unique<app::Session>(o, nullptr);
        surface = SDL_CreateRGBSurfaceWithFormat(0, kScreenW, kScreenH, 32, SDL_PIXELFORMAT_RGBA32);
        if (surface == nullptr) throw std::runtime_error(std::string("no surface: ") + SDL_GetError());
        soft = SDL_CreateSoftwareRenderer(surface);
        if (soft == nullptr) throw std::runtime_error(std::string("no software renderer: ") + SDL_GetError());
        fonts = std::make_unique<engine::Fonts>();
        renderer = std::make_unique<engine::Renderer>(soft, *fonts);
        session->Boot();
        engine::Engine& e = session->engine();
        for (int i = 0; i < kMaxBootFrames && e.sceneName() != "TitleScene"; ++i) Frame();
        if (e.sceneName() != "TitleScene") throw std::runtime_error("the title did not come: at " + e.sceneName());
        for (int i = 0; i < kWarmUpFrames; ++i) Frame();
        allocationsToTitle = bench::Allocations() - before;
    }

    ~TitleWorld() {
        renderer.reset();
        fonts.reset();
        if (soft != nullptr) SDL_DestroyRenderer(soft);
        if (surface != nullptr) SDL_FreeSurface(surface);
        session.reset();
        std::error_code ec;
        fs::remove_all(data, ec);
    }

    void Frame() {
        session->engine().RunFrame();
        Draw();
    }

    // As the window draws on the processor: only what changed; `whole`, as
    // it draws with a graphics card: everything when anything changed.
    void Draw(bool whole = false) {
        renderer->Draw(session->engine(), viewport);
        ads.Draw(*renderer, session->ads().Screen(), viewport);
        if (whole) renderer->Invalidate();
        renderer->Finish(whole ? engine::Repaint::Whole : engine::Repaint::Changed);
        SDL_RenderPresent(soft);
    }
};

enum class Part { Whole, EngineOnly, DrawOnly, DrawWhole };

// One world for all the measurements: booting and warming up takes seconds.
// It is made on first use and ended in main, before the program's statics.
std::unique_ptr<TitleWorld> g_world;
std::string g_worldError;

TitleWorld* World(std::string& error) {
    if (!g_world && g_worldError.empty()) {
        try {
            g_world = std::make_unique<TitleWorld>();
        } catch (const std::exception& e) {
            g_worldError = e.what();
        }
    }
    error = g_worldError;
    return g_world.get();
}

void Measure(benchmark::State& state, Part part) {
    std::string error;
    TitleWorld* world = World(error);
    if (world == nullptr) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (int i = 0; i < kWarmUpPerMeasure; ++i) world->Frame();
    size_t cxx = 0;
    size_t sdl = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        const size_t cxxBefore = bench::Allocations();
        const size_t sdlBefore = g_sdlAllocations.load(std::memory_order_relaxed);
        switch (part) {
            case Part::Whole:
                world->Frame();
                break;
            case Part::EngineOnly:
                world->session->engine().RunFrame();
                break;
            case Part::DrawOnly:
                world->Draw();
                break;
            case Part::DrawWhole:
                world->Draw(true);
                break;
        }
        cxx += bench::Allocations() - cxxBefore;
        sdl += g_sdlAllocations.load(std::memory_order_relaxed) - sdlBefore;
        ++frames;
    }
    const double n = static_cast<double>(frames > 0 ? frames : 1);
    state.counters["allocs_per_frame"] = benchmark::Counter(static_cast<double>(cxx) / n);
    state.counters["sdl_allocs_per_frame"] = benchmark::Counter(static_cast<double>(sdl) / n);
    state.counters["allocs_to_title"] = benchmark::Counter(static_cast<double>(world->allocationsToTitle));
    if (world->allocationsToTitle == 0) {
        state.SkipWithError("the allocation counter counts nothing: alloc_counter.cpp is not linked in");
    } else if (world->session->engine().sceneName() != "TitleScene") {
        state.SkipWithError("the title was left while measuring");
    } else if (cxx != 0) {
        char why[128] = {};
        std::snprintf(why, sizeof why, "a steady title frame allocated on the C++ heap: %.2f allocations a frame",
                      static_cast<double>(cxx) / n);
        state.SkipWithError(why);
    }
}

// The window's frame: the engine's frame, then the drawing of it.
void BM_TitleFrame(benchmark::State& state) { Measure(state, Part::Whole); }
// Its two halves, to tell where the time of a frame goes.
void BM_TitleEngineFrame(benchmark::State& state) { Measure(state, Part::EngineOnly); }
void BM_TitleDraw(benchmark::State& state) { Measure(state, Part::DrawOnly); }
// A whole drawing of every frame, for comparison.
void BM_TitleDrawWhole(benchmark::State& state) { Measure(state, Part::DrawWhole); }

BENCHMARK(BM_TitleFrame)->Unit(benchmark::kMicrosecond)->Iterations(kMeasuredFrames);
BENCHMARK(BM_TitleEngineFrame)->Unit(benchmark::kMicrosecond)->Iterations(kMeasuredFrames);
BENCHMARK(BM_TitleDraw)->Unit(benchmark::kMicrosecond)->Iterations(kMeasuredFrames);
BENCHMARK(BM_TitleDrawWhole)->Unit(benchmark::kMicrosecond)->Iterations(kMeasuredFrames);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    g_world.reset();
    benchmark::Shutdown();
    return 0;
}
