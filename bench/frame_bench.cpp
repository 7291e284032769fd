// The engine's frame of a busy headless scene (bench/busy_scene.h: 2,000
// objects, 200 endless tweens, 50 frame tasks), nothing drawn. Reports the
// CPU time of one frame and, counted while measuring, what the scene holds
// and what ran in it: objects, tweens alive, tasks alive, per-frame steps
// and task resumptions a frame, and the C++ heap allocations (operator new)
// a frame, which must be none. The headless engine does not use SDL: there
// are no SDL allocations to count here (window_frame_bench counts them).
// An error when the scene does not hold what it is meant to, before or after
// the measured frames, or when a frame allocated.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "bench/alloc_counter.h"
#include "bench/busy_scene.h"
#include "bench/verdict.h"

namespace {

// What is wrong with `c` against what the scene is meant to hold; empty if
// nothing.
std::string Mismatch(const bench::BusyCounts& c, const char* when) {
    char why[200] = {};
    if (c.objects != bench::BusyScene::kObjects || c.tweens != bench::BusyScene::kTweens ||
        c.tasks != bench::BusyScene::kTasks) {
        std::snprintf(why, sizeof why, "%s the scene holds %zu objects, %zu tweens, %zu tasks; meant %zu, %zu, %zu",
                      when, c.objects, c.tweens, c.tasks, bench::BusyScene::kObjects, bench::BusyScene::kTweens,
                      bench::BusyScene::kTasks);
    }
    return why;
}

void BM_BusyEngineFrame(benchmark::State& state) {
    const size_t setUpStart = bench::Allocations();
    bench::BusyScene scene;
    const size_t setUpAllocations = bench::Allocations() - setUpStart;
    const bench::BusyCounts before = scene.Count();
    size_t allocations = 0;
    for (auto _ : state) {
        const size_t start = bench::Allocations();
        scene.RunFrame();
        allocations += bench::Allocations() - start;
    }
    const bench::BusyCounts after = scene.Count();
    const double frames = static_cast<double>(after.frames - before.frames);
    const double perFrame = frames > 0.0 ? 1.0 / frames : 0.0;
    state.counters["objects"] = static_cast<double>(after.objects);
    state.counters["tweens"] = static_cast<double>(after.tweens);
    state.counters["top_tweens"] = static_cast<double>(after.topLevelTweens);
    state.counters["tasks"] = static_cast<double>(after.tasks);
    state.counters["updates_per_frame"] = static_cast<double>(after.updates - before.updates) * perFrame;
    state.counters["resumes_per_frame"] = static_cast<double>(after.taskResumes - before.taskResumes) * perFrame;
    state.counters["cxx_allocs_per_frame"] = static_cast<double>(allocations) * perFrame;
    std::string why;
    if (setUpAllocations == 0) why = "the allocation counter counts nothing: alloc_counter.cpp is not linked in";
    if (why.empty()) why = Mismatch(before, "after set-up");
    if (why.empty()) why = Mismatch(after, "after the measured frames");
    if (why.empty() && after.updates == before.updates) why = "no per-frame step ran while measuring";
    if (why.empty() && after.taskResumes == before.taskResumes) why = "no task resumed while measuring";
    if (why.empty() && allocations != 0) why = "a frame allocated on the C++ heap (operator new)";
    if (!why.empty()) bench::Fail(state, why);
}
BENCHMARK(BM_BusyEngineFrame)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

}  // namespace

BENCH_MAIN_WITH_VERDICT()
