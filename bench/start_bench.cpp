// Headless start to "TitleScene" loaded: wall time and peak resident memory
// of the whole program, started afresh each time.

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

extern char** environ;

namespace {

void BM_HeadlessStartToTitle(benchmark::State& state) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("nekonazo-start-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string script = (dir / "title.txt").string();
    std::ofstream(script) << "until-scene TitleScene 600\n";
    const std::string journal = (dir / "journal.jsonl").string();
    const std::string data = (dir / "data").string();
    long peakKb = 0;
    for (auto _ : state) {
        const char* argv[] = {NEKONAZO_BINARY, "--headless", "--script", script.c_str(), "--journal", journal.c_str(),
                              "--data-dir", data.c_str(), nullptr};
        const auto t0 = std::chrono::steady_clock::now();
        pid_t pid = 0;
        if (posix_spawn(&pid, NEKONAZO_BINARY, nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
            state.SkipWithError("cannot start the program");
            break;
        }
        int status = 0;
        struct rusage usage {};
        ::wait4(pid, &status, 0, &usage);
        const auto t1 = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        peakKb = std::max(peakKb, usage.ru_maxrss);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the program did not reach TitleScene");
            break;
        }
    }
    state.counters["peak_rss_MB"] = static_cast<double>(peakKb) / 1024.0;
    fs::remove_all(dir);
}
BENCHMARK(BM_HeadlessStartToTitle)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

}  // namespace

BENCHMARK_MAIN();
