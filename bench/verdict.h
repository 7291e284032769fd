#pragma once
// A benchmark's failure (a limit missed, a program that did not run) said in
// its output and in the program's exit status: google benchmark's own main
// ends with 0 whatever was skipped with an error.

#include <benchmark/benchmark.h>

#include <atomic>
#include <string>

namespace bench {

inline std::atomic<bool> g_failed{false};

inline void Fail(benchmark::State& state, const std::string& why) {
    g_failed = true;
    state.SkipWithError(why.c_str());
}

}  // namespace bench

// BENCHMARK_MAIN, ending with 1 when a benchmark failed.
#define BENCH_MAIN_WITH_VERDICT()                                          \
    int main(int argc, char** argv) {                                      \
        benchmark::Initialize(&argc, argv);                                \
        if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1; \
        benchmark::RunSpecifiedBenchmarks();                               \
        benchmark::Shutdown();                                             \
        return bench::g_failed ? 1 : 0;                                    \
    }
