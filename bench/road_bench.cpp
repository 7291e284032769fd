// The whole road (tests/road/whole_road.txt: the title, the opening story,
// all fifty riddles, the chapter pages, the ending and the clear screen) run
// by the headless program from an empty data folder, started afresh each
// time. Reports the CPU time of the child (user + system) and its peak
// resident memory; over 2 s of CPU or 40 MB resident is an error.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include "bench/process.h"
#include "bench/verdict.h"

namespace {

constexpr double kCpuLimitSeconds = 2.0;
constexpr double kRssLimitMb = 40.0;

void BM_HeadlessWholeRoad(benchmark::State& state) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("nekonazo-road-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string journal = (dir / "journal.jsonl").string();
    const std::string log = (dir / "output.txt").string();
    const fs::path data = dir / "data";
    const std::string dataArg = data.string();
    double cpuTotal = 0.0, cpuMax = 0.0, userTotal = 0.0, sysTotal = 0.0;
    long peakKb = 0;
    int runs = 0;
    for (auto _ : state) {
        // Every run starts from an empty data folder, as a first start does.
        fs::remove_all(data);
        const bench::ProcessResult run = bench::RunProcess(
            {NEKONAZO_BINARY, "--headless", "--script", NEKONAZO_ROAD_SCRIPT, "--journal", journal, "--data-dir", dataArg},
            log);
        if (!run.ok()) {
            bench::ReportFailure(stderr, "road_bench: the program", run, log);
            bench::Fail(state, run.started ? "the whole road did not run to its end" : "cannot start the program");
            break;
        }
        const double user = run.userSeconds;
        const double sys = run.systemSeconds;
        state.SetIterationTime(user + sys);
        userTotal += user;
        sysTotal += sys;
        cpuTotal += user + sys;
        cpuMax = std::max(cpuMax, user + sys);
        peakKb = std::max(peakKb, run.peakRssKb);
        const std::string note = bench::PeakNote("road_bench: the program", run);
        if (!note.empty()) std::fprintf(stderr, "%s\n", note.c_str());
        ++runs;
    }
    if (runs > 0) {
        state.counters["cpu_s"] = cpuTotal / runs;
        state.counters["cpu_max_s"] = cpuMax;
        state.counters["user_s"] = userTotal / runs;
        state.counters["sys_s"] = sysTotal / runs;
        state.counters["peak_rss_MB"] = static_cast<double>(peakKb) / 1024.0;
        if (state.error_occurred()) {
            // Already told why.
        } else if (cpuMax > kCpuLimitSeconds) {
            bench::Fail(state, "the whole road took more than 2 s of CPU");
        } else if (static_cast<double>(peakKb) / 1024.0 > kRssLimitMb) {
            bench::Fail(state, "the whole road needed more than 40 MB resident");
        }
    }
    fs::remove_all(dir);
}
BENCHMARK(BM_HeadlessWholeRoad)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCH_MAIN_WITH_VERDICT()
