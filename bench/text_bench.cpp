// The texts of the title and of the first riddle screen, rasterised by the
// stb_truetype text (the web build's) and by the desktop's fonts (SDL_ttf):
// CPU to draw each screen's texts once the faces are open, again and again
// (the glyphs each keeps are warm) and first (every glyph drawn afresh), and
// the time to open both faces.
//
// The texts are the ones the screens show, at their sizes and in their
// boxes on the default 1080 x 1920 screen, taken from the whole road.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/Options.h"
#include "app/Session.h"
#include "engine/platform/sdl/Fonts.h"
#include "engine/render/Drawable.h"
#include "engine/render/StbText.h"
#include "runner/Runner.h"
#include "runner/Script.h"

namespace {

// Measures two text renderers on the texts a real playthrough shows. ScreenTexts plays the road
// script headless and, after each frame, walks the object tree with a Collector to record what
// would be drawn, sorted by scene. Screens() does this once and keeps the result for the
// benchmarks. The Screen benchmarks draw through the shared Stb() and Ttf() objects, whose glyphs
// stay warm, while the First and Open ones make a new renderer in each iteration.
struct Shown {
    std::string text;
    int pixelSize;
    int wrap;
    bool bold;
    engine::TextAlign align;
};

// Stands in for the real drawing: objects emit into it as they would for a frame, and it keeps the
// texts and drops sprites and fields.
class Collector final : public engine::DrawSink {
public:
    std::vector<Shown> texts;
    void DrawSprite(const engine::SpriteItem&) override {}
    void DrawText(const engine::TextItem& t) override {
        if (t.text.empty()) return;
        // "right" is looked for before "left", and an alignment with neither word counts as
        // centred.
        const engine::TextAlign a = t.alignment.find("right") != std::string_view::npos  ? engine::TextAlign::Right
                                    : t.alignment.find("left") != std::string_view::npos ? engine::TextAlign::Left
                                                                                         : engine::TextAlign::Centre;
        // Copies the text, since the record outlives the item it came from. The width of the box
        // becomes the wrap width, cut to whole pixels.
        texts.push_back({std::string(t.text), t.pixelSize, static_cast<int>(t.box.w), t.bold, a});
    }
    void DrawField(const engine::FieldItem&) override {}
    void Walk(const engine::GameObject& o) {
        // An inactive object hides its whole subtree, whereas a disabled component below is passed
        // over alone.
        if (!o.activeInHierarchy()) return;
        for (const auto& c : o.components()) {
            if (!c->isActiveAndEnabled()) continue;
            if (const engine::Drawable* d = c->drawable(); d != nullptr) d->Emit(*this);
        }
        for (const auto& child : o.children()) Walk(*child);
    }
};

// The texts of the first visit to each scene that shows any, by scene name
// (the title shows its own only when it asks for a review).
std::map<std::string, std::vector<Shown>> ScreenTexts() {
    app::Options o;
    o.headless = true;
    o.language = "Japanese";
    o.assets = NEKONAZO_ASSETS;
    const std::filesystem::path data = std::filesystem::temp_directory_path() / "nekonazo-text-bench";
    // The folder's name is fixed, so what an interrupted run left would otherwise be there as
    // saved data when the road starts.
    std::filesystem::remove_all(data);
    o.dataDir = data;
    app::Session session(o, nullptr);
    engine::Engine& e = session.engine();
    std::map<std::string, std::vector<Shown>> screens;
    std::string current;
    std::vector<Shown> visit;
    // Closes a visit to a scene. The first visit with texts is kept and later ones are dropped; a
    // visit without any stores nothing, so a later one can still fill the place.
    const auto leave = [&] {
        if (!visit.empty() && screens.count(current) == 0) screens[current] = visit;
        visit.clear();
    };
    runner::RunnerHooks hooks = session.RunnerHooks();
    hooks.runFrame = [&] {
        // This hook takes the place of the session's own, so it has to run the engine's frame
        // itself.
        e.RunFrame();
        // Compared after the frame has run, so the texts of the frame in which the scene changes
        // go to the new scene, and the old visit is closed before they are added.
        if (e.sceneName() != current) {
            leave();
            current = e.sceneName();
        }
        Collector c;
        for (const auto& r : e.sceneRoots()) c.Walk(*r);
        // Persistent objects outlive a scene change, so their texts count for each scene in which
        // they show.
        for (const auto& r : e.persistentRoots()) c.Walk(*r);
        for (Shown& s : c.texts) {
            // A text stays up for many frames but is wanted once. Alignment is not compared: of
            // two texts that differ only in that, the first is kept.
            const bool known = std::any_of(visit.begin(), visit.end(), [&](const Shown& k) {
                return k.text == s.text && k.pixelSize == s.pixelSize && k.wrap == s.wrap && k.bold == s.bold;
            });
            if (!known) visit.push_back(std::move(s));
        }
    };
    std::string text;
    std::string why;
    runner::ReadScriptFile(NEKONAZO_ROAD_SCRIPT, text, why);
    runner::Runner run(e, hooks);
    session.Boot();
    run.Run(runner::ParseScript(text));
    // No scene change follows the last scene, so its visit is closed by hand.
    leave();
    std::filesystem::remove_all(data);
    // Written to standard error, to stay out of the benchmark's report on standard output.
    for (const char* scene : {"TitleScene", "GameScene", "HintScene"}) {
        std::fprintf(stderr, "%s:", scene);
        // Indexing adds an empty list for a scene that showed no text, so at() in the benchmarks
        // finds all three names.
        for (const Shown& s : screens[scene]) std::fprintf(stderr, " \"%s\" %d px in %d;", s.text.c_str(), s.pixelSize, s.wrap);
        std::fprintf(stderr, "\n");
    }
    return screens;
}

// The road is played at the first call. The benchmarks make that call ahead of their timing loops,
// so the playing is not in their figures.
const std::map<std::string, std::vector<Shown>>& Screens() {
    static const auto screens = ScreenTexts();
    return screens;
}

// One object for all iterations, which is what keeps its glyphs warm between them.
engine::StbText& Stb() {
    static const auto files = engine::FindSystemFontFiles();
    static engine::StbText t(engine::FontSource::File(files->regular), engine::FontSource::File(files->bold));
    return t;
}

engine::Fonts& Ttf() {
    static engine::Fonts f;
    return f;
}

// One iteration draws all the texts of the screen, so the time is per screen; the "texts" counter
// tells how many that was. DoNotOptimize keeps the compiler from dropping a result nobody reads.
void StbScreen(benchmark::State& state, const std::string& scene) {
    const std::vector<Shown>& texts = Screens().at(scene);
    for (auto _ : state) {
        for (const Shown& s : texts) benchmark::DoNotOptimize(Stb().Render(s.text, s.pixelSize, s.bold, s.align, s.wrap));
    }
    state.counters["texts"] = static_cast<double>(texts.size());
}

// The same loop with the same arguments as StbScreen, so the two differ only in the renderer.
void TtfScreen(benchmark::State& state, const std::string& scene) {
    const std::vector<Shown>& texts = Screens().at(scene);
    for (auto _ : state) {
        for (const Shown& s : texts) benchmark::DoNotOptimize(Ttf().Render(s.text, s.pixelSize, s.bold, s.align, s.wrap));
    }
    state.counters["texts"] = static_cast<double>(texts.size());
}

// The texts of a screen drawn first, by faces just opened (their opening
// not counted): every glyph drawn afresh.
void StbFirst(benchmark::State& state, const std::string& scene) {
    const std::vector<Shown>& texts = Screens().at(scene);
    const auto files = engine::FindSystemFontFiles();
    for (auto _ : state) {
        state.PauseTiming();
        // Held by pointer so that it can be destroyed below while the clock is stopped, not at the
        // end of the scope.
        auto t = std::make_unique<engine::StbText>(engine::FontSource::File(files->regular),
                                                   engine::FontSource::File(files->bold));
        // Asks both weights for a line height while the clock is stopped, so that opening work
        // done on first use is not charged to the drawing.
        benchmark::DoNotOptimize(t->LineHeight(40, false) + t->LineHeight(40, true));
        state.ResumeTiming();
        for (const Shown& s : texts) benchmark::DoNotOptimize(t->Render(s.text, s.pixelSize, s.bold, s.align, s.wrap));
        state.PauseTiming();
        t.reset();
        // The clock has to run again by the end of the iteration, as the next one begins by
        // pausing it.
        state.ResumeTiming();
    }
}

// StbFirst's steps for the desktop's fonts: open and destroy untimed, draw timed.
void TtfFirst(benchmark::State& state, const std::string& scene) {
    const std::vector<Shown>& texts = Screens().at(scene);
    for (auto _ : state) {
        state.PauseTiming();
        auto f = std::make_unique<engine::Fonts>();
        benchmark::DoNotOptimize(f->LineHeight(40, false) + f->LineHeight(40, true));
        state.ResumeTiming();
        for (const Shown& s : texts) benchmark::DoNotOptimize(f->Render(s.text, s.pixelSize, s.bold, s.align, s.wrap));
        state.PauseTiming();
        f.reset();
        state.ResumeTiming();
    }
}

void StbOpen(benchmark::State& state) {
    // Finding the files stays outside the loop, so only opening them is timed.
    const auto files = engine::FindSystemFontFiles();
    for (auto _ : state) {
        // Destroyed at the end of each iteration with the clock running, so the figure includes
        // closing the faces.
        engine::StbText t(engine::FontSource::File(files->regular), engine::FontSource::File(files->bold));
        benchmark::DoNotOptimize(t.LineHeight(40, false) + t.LineHeight(40, true));
    }
}

void TtfOpen(benchmark::State& state) {
    for (auto _ : state) {
        // Takes no files, unlike StbText, so any search for them that it makes here is part of the
        // figure.
        engine::Fonts f;
        benchmark::DoNotOptimize(f.LineHeight(40, false) + f.LineHeight(40, true));
    }
}

}  // namespace

BENCHMARK_CAPTURE(StbScreen, title, std::string("TitleScene"))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(TtfScreen, title, std::string("TitleScene"))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(StbScreen, riddle, std::string("GameScene"))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(TtfScreen, riddle, std::string("GameScene"))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(StbScreen, hints, std::string("HintScene"))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(TtfScreen, hints, std::string("HintScene"))->Unit(benchmark::kMicrosecond);
// The count is fixed because the library chooses one from the timed part alone, and the untimed
// opening in each iteration would then stretch the run.
BENCHMARK_CAPTURE(StbFirst, title, std::string("TitleScene"))->Unit(benchmark::kMicrosecond)->Iterations(100);
BENCHMARK_CAPTURE(TtfFirst, title, std::string("TitleScene"))->Unit(benchmark::kMicrosecond)->Iterations(100);
BENCHMARK_CAPTURE(StbFirst, riddle, std::string("GameScene"))->Unit(benchmark::kMicrosecond)->Iterations(100);
BENCHMARK_CAPTURE(TtfFirst, riddle, std::string("GameScene"))->Unit(benchmark::kMicrosecond)->Iterations(100);
BENCHMARK(StbOpen)->Unit(benchmark::kMillisecond);
BENCHMARK(TtfOpen)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
