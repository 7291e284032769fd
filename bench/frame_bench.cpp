// A steady frame of a busy scene: 2,000 objects, 200 running tweens and 50
// waiting frame tasks. Reports the CPU time of one frame and the heap
// allocations it made (which must be none).

#include <benchmark/benchmark.h>

#include "bench/alloc_counter.h"
#include "engine/core/Engine.h"
#include "engine/platform/Headless.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Ui.h"

namespace {

// A component with a per-frame step that does a little work.
class Spinner final : public engine::Component {
    ENGINE_COMPONENT(Spinner)
public:
    void Update() override { transform().localEulerAngles.z += 0.5f; }
};

// A component whose tasks wait: one on seconds, one frame by frame.
class Waiter final : public engine::Component {
    ENGINE_COMPONENT(Waiter)
public:
    int ticks = 0;
    bool everyFrame = false;
    void Start() override { StartCoroutine(everyFrame ? Frames() : Seconds()); }
    engine::Task Seconds() {
        while (true) {
            co_await engine::WaitSeconds{0.25f};
            ++ticks;
        }
    }
    engine::Task Frames() {
        while (true) {
            co_await engine::WaitFrame{};
            ++ticks;
        }
    }
};

struct BusyScene {
    engine::HeadlessPlatform platform;
    std::unique_ptr<engine::Engine> engine;

    BusyScene() {
        engine::EngineConfig config;
        engine = std::make_unique<engine::Engine>(config, platform);
        engine::Engine& e = *engine;
        int made = 0;
        // A canvas with 1,200 UI objects in rows of 20.
        engine::GameObject& canvas = e.CreateObject("Canvas");
        canvas.AddComponent<engine::Canvas>();
        canvas.AddComponent<engine::CanvasScaler>();
        ++made;
        for (int row = 0; row < 60; ++row) {
            engine::GameObject& r = e.CreateObject("Row" + std::to_string(row));
            r.SetParent(&canvas);
            r.transform().isRect = true;
            ++made;
            for (int i = 0; i < 19; ++i) {
                engine::GameObject& o = e.CreateObject("Item" + std::to_string(i));
                o.SetParent(&r);
                o.transform().isRect = true;
                if (i % 2 == 0) {
                    o.AddComponent<engine::Image>();
                } else {
                    o.AddComponent<engine::Text>().text = "謎";
                }
                ++made;
            }
        }
        // World objects up to 2,000 in all, some spinning, some waiting, some tweened.
        int tweens = 0;
        int tasks = 0;
        std::vector<engine::GameObject*> world;
        while (made < 2000) {
            engine::GameObject& o = e.CreateObject("Obj" + std::to_string(made));
            ++made;
            if (made % 4 == 0) o.AddComponent<Spinner>();
            if (tasks < 50) {
                o.AddComponent<Waiter>().everyFrame = (tasks % 2) == 0;
                ++tasks;
            }
            world.push_back(&o);
        }
        engine::Tweens& tw = e.tweens();
        // 100 endless single tweens and 25 endless sequences of four.
        for (int i = 0; i < 100; ++i) {
            tw.LocalMove(world[static_cast<size_t>(i)]->transform(), {100.0f, 50.0f, 0.0f}, 1.0f + 0.01f * static_cast<float>(i))
                .SetLoops(-1);
            ++tweens;
        }
        for (int s = 0; s < 25; ++s) {
            engine::Transform& t = world[static_cast<size_t>(200 + s)]->transform();
            engine::Sequence seq = tw.CreateSequence();
            seq.Append(tw.LocalMove(t, {10.0f, 0.0f, 0.0f}, 0.4f))
                .Join(tw.LocalScale(t, {1.2f, 1.2f, 1.0f}, 0.4f))
                .Append(tw.LocalRotate(t, {0.0f, 0.0f, 20.0f}, 0.3f))
                .Append(tw.LocalMove(t, {0.0f, 0.0f, 0.0f}, 0.5f));
            seq.SetLoops(-1);
            tweens += 4;
        }
        // Warm up: first runs, pool growth and the first passes of every loop.
        for (int i = 0; i < 240; ++i) e.RunFrame();
    }
};

void BM_SteadyFrame(benchmark::State& state) {
    BusyScene scene;
    size_t allocations = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        const size_t before = bench::Allocations();
        scene.engine->RunFrame();
        allocations += bench::Allocations() - before;
        ++frames;
    }
    state.counters["objects"] = 2000;
    state.counters["tweens"] = static_cast<double>(200);
    state.counters["tasks"] = static_cast<double>(scene.engine->scheduler().Count());
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(frames > 0 ? frames : 1));
    if (allocations != 0) state.SkipWithError("a steady frame allocated on the heap");
}
BENCHMARK(BM_SteadyFrame)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
