// Headless start to "TitleScene" loaded: the wall time from starting the
// program to its exit once the title is loaded, and its peak resident memory.
// The program is started afresh each time; the data folder is the one the
// earlier runs left (the first run is a first start).

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/process.h"
#include "bench/verdict.h"

namespace {

void BM_HeadlessStartToTitle(benchmark::State& state) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("nekonazo-start-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string script = (dir / "title.txt").string();
    std::ofstream(script) << "until-scene TitleScene 600\n";
    const std::string journal = (dir / "journal.jsonl").string();
    const std::string data = (dir / "data").string();
    const std::string log = (dir / "output.txt").string();
    long peakKb = 0;
    for (auto _ : state) {
        const bench::ProcessResult run = bench::RunProcess(
            {NEKONAZO_BINARY, "--headless", "--script", script, "--journal", journal, "--data-dir", data}, log);
        if (!run.ok()) {
            bench::ReportFailure(stderr, "start_bench: the program", run, log);
            bench::Fail(state, run.started ? "the program did not reach TitleScene" : "cannot start the program");
            break;
        }
        state.SetIterationTime(run.wallSeconds);
        peakKb = std::max(peakKb, run.peakRssKb);
        const std::string note = bench::PeakNote("start_bench: the program", run);
        if (!note.empty()) std::fprintf(stderr, "%s\n", note.c_str());
    }
    state.counters["peak_rss_MB"] = static_cast<double>(peakKb) / 1024.0;
    fs::remove_all(dir);
}
BENCHMARK(BM_HeadlessStartToTitle)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

}  // namespace

BENCH_MAIN_WITH_VERDICT()
