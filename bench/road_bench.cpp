// The whole road (tests/road/whole_road.txt: the title, the opening story,
// all fifty riddles, the chapter pages, the ending and the clear screen) run
// by the headless program from an empty data folder, started afresh each
// time. Reports the CPU time of the child (user + system) and its peak
// resident memory; over 2 s of CPU or 40 MB resident is an error.

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

extern char** environ;

namespace {

constexpr double kCpuLimitSeconds = 2.0;
constexpr double kRssLimitMb = 40.0;

double Seconds(const struct timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; }

void BM_HeadlessWholeRoad(benchmark::State& state) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("nekonazo-road-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string journal = (dir / "journal.jsonl").string();
    const fs::path data = dir / "data";
    const std::string dataArg = data.string();
    double cpuTotal = 0.0, cpuMax = 0.0, userTotal = 0.0, sysTotal = 0.0;
    long peakKb = 0;
    int runs = 0;
    for (auto _ : state) {
        // Every run starts from an empty data folder, as a first start does.
        fs::remove_all(data);
        const char* argv[] = {NEKONAZO_BINARY, "--headless",  "--script", NEKONAZO_ROAD_SCRIPT, "--journal",
                              journal.c_str(), "--data-dir", dataArg.c_str(), nullptr};
        pid_t pid = 0;
        if (posix_spawn(&pid, NEKONAZO_BINARY, nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
            state.SkipWithError("cannot start the program");
            break;
        }
        int status = 0;
        struct rusage usage {};
        if (::wait4(pid, &status, 0, &usage) != pid) {
            state.SkipWithError("wait4 failed");
            break;
        }
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the whole road did not run to its end");
            break;
        }
        const double user = Seconds(usage.ru_utime);
        const double sys = Seconds(usage.ru_stime);
        state.SetIterationTime(user + sys);
        userTotal += user;
        sysTotal += sys;
        cpuTotal += user + sys;
        cpuMax = std::max(cpuMax, user + sys);
        peakKb = std::max(peakKb, usage.ru_maxrss);
        ++runs;
    }
    if (runs > 0) {
        state.counters["cpu_s"] = cpuTotal / runs;
        state.counters["cpu_max_s"] = cpuMax;
        state.counters["user_s"] = userTotal / runs;
        state.counters["sys_s"] = sysTotal / runs;
        state.counters["peak_rss_MB"] = static_cast<double>(peakKb) / 1024.0;
        if (cpuMax > kCpuLimitSeconds) {
            state.SkipWithError("the whole road took more than 2 s of CPU");
        } else if (static_cast<double>(peakKb) / 1024.0 > kRssLimitMb) {
            state.SkipWithError("the whole road needed more than 40 MB resident");
        }
    }
    fs::remove_all(dir);
}
BENCHMARK(BM_HeadlessWholeRoad)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
