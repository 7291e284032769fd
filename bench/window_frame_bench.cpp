// The title as the window makes it, in process: the game world on a 540 x
// 960 screen, booted to the title, each frame the engine's frame and then a
// drawing of it with engine::Painter on a software SDL renderer (repainting
// what changed), with the stand-in advertisements over it as the window has
// them. Measured: the window's whole frame, each of its halves (the
// engine's frame alone; the drawing alone, of each new frame of the engine,
// its frame run outside the timing), a frame drawn again unchanged (the
// recording and the comparison that find nothing to paint) and a frame
// painted whole. Each reports the CPU time of a frame, how many of the
// measured frames painted anything and the pixels painted a frame, the C++
// heap allocations a frame (operator new, counted: which must be none) and,
// beside them, the allocations made through SDL's allocator (SDL_malloc and
// its kin, counted by SDL_SetMemoryFunctions: SDL, SDL_ttf).
// Ends with a summary of what was counted; exits 1 when a frame allocated on
// the C++ heap or a measurement could not be made.

#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>

#include "app/AdOverlay.h"
#include "app/Options.h"
#include "app/Session.h"
#include "bench/alloc_counter.h"
#include "engine/platform/sdl/Fonts.h"
#include "engine/platform/sdl/SdlDevice.h"
#include "engine/render/Painter.h"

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

// Allocations made through SDL's allocator (SDL itself, SDL_ttf).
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
    std::unique_ptr<engine::SdlDevice> device;
    std::unique_ptr<engine::Painter> renderer;
    app::AdOverlay ads;
    engine::IntRect viewport{0, 0, kScreenW, kScreenH};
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
        device = std::make_unique<engine::SdlDevice>(soft);
        renderer = std::make_unique<engine::Painter>(*device, *fonts);
        session->Boot();
        engine::Engine& e = session->engine();
        for (int i = 0; i < kMaxBootFrames && e.sceneName() != "TitleScene"; ++i) Frame();
        if (e.sceneName() != "TitleScene") throw std::runtime_error("the title did not come: at " + e.sceneName());
        for (int i = 0; i < kWarmUpFrames; ++i) Frame();
        allocationsToTitle = bench::Allocations() - before;
    }

    ~TitleWorld() {
        renderer.reset();
        device.reset();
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
    // Returns the pixels painted.
    long long Draw(bool whole = false) {
        renderer->Draw(session->engine(), viewport);
        ads.Draw(*renderer, session->ads().Screen(), viewport);
        if (whole) renderer->Invalidate();
        const std::span<const engine::IntRect> drawn =
            renderer->Finish(whole ? engine::Repaint::Whole : engine::Repaint::Changed);
        long long pixels = 0;
        for (const engine::IntRect& r : drawn) pixels += static_cast<long long>(r.w) * r.h;
        if (!drawn.empty()) SDL_RenderPresent(soft);
        return pixels;
    }
};

enum class Part {
    // The engine's frame and its drawing, repainting what changed.
    Whole,
    // The engine's frame alone, nothing drawn.
    EngineOnly,
    // The drawing alone, repainting what changed, of each new frame of the
    // engine (its frame run outside the timing).
    DrawOnly,
    // The last frame drawn again, the engine not run: recorded and compared
    // with the last, nothing painted.
    DrawUnchanged,
    // The engine's frame outside the timing, then its drawing painted whole.
    DrawWhole,
};

struct Figures {
    const char* name = "";
    const char* counts = "";
    bool ran = false;
    double frames = 0.0;
    double cxxPerFrame = 0.0;
    double sdlPerFrame = 0.0;
    double paintedFrames = 0.0;
    double pixelsPerFrame = 0.0;
    std::string error;
};

Figures g_figures[5] = {
    {"BM_TitleFrame", "the window's frame: engine frame + drawing of what changed"},
    {"BM_TitleEngineFrame", "engine frame only, nothing drawn"},
    {"BM_TitleDraw", "drawing only, of each new engine frame (run outside the timing)"},
    {"BM_TitleDrawUnchanged", "the same frame drawn again: recorded, compared, nothing painted"},
    {"BM_TitleDrawWhole", "drawing only, every frame painted whole"},
};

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
    Figures& fig = g_figures[static_cast<int>(part)];
    fig.ran = true;
    std::string error;
    TitleWorld* world = World(error);
    if (world == nullptr) {
        fig.error = error;
        state.SkipWithError(error.c_str());
        return;
    }
    for (int i = 0; i < kWarmUpPerMeasure; ++i) world->Frame();
    size_t cxx = 0;
    size_t sdl = 0;
    int64_t frames = 0;
    int64_t painted = 0;
    long long pixels = 0;
    for (auto _ : state) {
        // The half that is not measured runs outside the timing.
        if (part == Part::DrawOnly || part == Part::DrawWhole) {
            state.PauseTiming();
            world->session->engine().RunFrame();
            state.ResumeTiming();
        }
        const size_t cxxBefore = bench::Allocations();
        const size_t sdlBefore = g_sdlAllocations.load(std::memory_order_relaxed);
        long long p = 0;
        switch (part) {
            case Part::Whole:
                world->session->engine().RunFrame();
                p = world->Draw();
                break;
            case Part::EngineOnly:
                world->session->engine().RunFrame();
                break;
            case Part::DrawOnly:
            case Part::DrawUnchanged:
                p = world->Draw();
                break;
            case Part::DrawWhole:
                p = world->Draw(true);
                break;
        }
        cxx += bench::Allocations() - cxxBefore;
        sdl += g_sdlAllocations.load(std::memory_order_relaxed) - sdlBefore;
        pixels += p;
        if (p > 0) ++painted;
        ++frames;
    }
    const double n = static_cast<double>(frames > 0 ? frames : 1);
    fig.frames = static_cast<double>(frames);
    fig.cxxPerFrame = static_cast<double>(cxx) / n;
    fig.sdlPerFrame = static_cast<double>(sdl) / n;
    fig.paintedFrames = static_cast<double>(painted);
    fig.pixelsPerFrame = static_cast<double>(pixels) / n;
    state.counters["cxx_allocs_per_frame"] = benchmark::Counter(fig.cxxPerFrame);
    state.counters["sdl_allocs_per_frame"] = benchmark::Counter(fig.sdlPerFrame);
    state.counters["painted_frames"] = benchmark::Counter(fig.paintedFrames);
    state.counters["painted_kpx_per_frame"] = benchmark::Counter(fig.pixelsPerFrame / 1000.0);
    char why[160] = {};
    if (world->allocationsToTitle == 0) {
        std::snprintf(why, sizeof why, "the allocation counter counts nothing: alloc_counter.cpp is not linked in");
    } else if (world->session->engine().sceneName() != "TitleScene") {
        std::snprintf(why, sizeof why, "the title was left while measuring");
    } else if (part == Part::DrawOnly && painted == 0) {
        std::snprintf(why, sizeof why, "no measured frame changed: the drawing was not timed");
    } else if (part == Part::DrawUnchanged && painted != 0) {
        std::snprintf(why, sizeof why, "a frame drawn again unchanged was painted");
    } else if (cxx != 0) {
        std::snprintf(why, sizeof why, "a title frame allocated on the C++ heap: %.2f allocations a frame",
                      fig.cxxPerFrame);
    }
    if (why[0] != '\0') {
        fig.error = why;
        state.SkipWithError(why);
    }
}

void BM_TitleFrame(benchmark::State& state) { Measure(state, Part::Whole); }
void BM_TitleEngineFrame(benchmark::State& state) { Measure(state, Part::EngineOnly); }
void BM_TitleDraw(benchmark::State& state) { Measure(state, Part::DrawOnly); }
void BM_TitleDrawUnchanged(benchmark::State& state) { Measure(state, Part::DrawUnchanged); }
void BM_TitleDrawWhole(benchmark::State& state) { Measure(state, Part::DrawWhole); }

BENCHMARK(BM_TitleFrame)->Unit(benchmark::kMicrosecond)->Iterations(kMeasuredFrames);
BENCHMARK(BM_TitleEngineFrame)->Unit(benchmark::kMicrosecond)->Iterations(kMeasuredFrames);
BENCHMARK(BM_TitleDraw)->Unit(benchmark::kMicrosecond)->Iterations(kMeasuredFrames);
BENCHMARK(BM_TitleDrawUnchanged)->Unit(benchmark::kMicrosecond)->Iterations(kMeasuredFrames);
BENCHMARK(BM_TitleDrawWhole)->Unit(benchmark::kMicrosecond)->Iterations(kMeasuredFrames);

// What each figure counted, and the verdict on the C++ heap; false when a
// frame allocated on the C++ heap or a measurement failed.
bool Summary() {
    bool measured = true;
    bool any = false;
    double cxxMost = 0.0;
    double sdlMost = 0.0;
    std::printf("\nper frame: painted = measured frames that painted anything; kpx = thousands of pixels painted;\n"
                "C++ heap = operator new calls (limit 0); SDL = calls of SDL_malloc, SDL_calloc, SDL_realloc\n"
                "(SDL, SDL_ttf; reported, no limit)\n");
    std::printf("%-22s %-63s %9s %9s %8s %6s\n", "benchmark", "a measured frame", "painted", "kpx", "C++ heap",
                "SDL");
    for (const Figures& f : g_figures) {
        if (!f.ran) continue;
        any = true;
        std::printf("%-22s %-63s %4.0f/%-4.0f %9.1f %8.2f %6.2f%s%s\n", f.name, f.counts, f.paintedFrames, f.frames,
                    f.pixelsPerFrame / 1000.0, f.cxxPerFrame, f.sdlPerFrame, f.error.empty() ? "" : "  error: ",
                    f.error.c_str());
        // An allocation is judged below; any other error leaves no figure.
        if (!f.error.empty() && f.cxxPerFrame == 0.0) measured = false;
        cxxMost = std::max(cxxMost, f.cxxPerFrame);
        sdlMost = std::max(sdlMost, f.sdlPerFrame);
    }
    if (!any) return true;
    const bool cxxPass = cxxMost == 0.0;
    std::printf("C++ heap allocations per title frame (operator new), most of any benchmark: %.2f, limit 0: %s\n",
                cxxMost, cxxPass ? "PASS" : "FAIL");
    std::printf("SDL allocations per title frame, most of any benchmark: %.2f (reported beside, no limit)\n", sdlMost);
    if (!measured) std::printf("a measurement could not be made: FAIL\n");
    return cxxPass && measured;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    g_world.reset();
    const bool ok = Summary();
    benchmark::Shutdown();
    return ok ? 0 : 1;
}
