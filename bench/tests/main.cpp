// The tests of the benchmarks' parts. Started with --child, the binary is
// instead a small child for the process helper's tests: it touches memory,
// spends CPU time, speaks and exits as told, or reports its first frame
// presented after N ms.
//
//   bench_tests --child touch-mib N | spin-ms N | say-and-exit N | first-frame-after-ms N

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "engine/platform/sdl/FirstFrameReport.h"

namespace {

int Child(const std::string& what, long n) {
    if (what == "touch-mib") {
        std::vector<char> block(static_cast<size_t>(n) << 20);
        // Every page written, so that it is resident.
        for (size_t i = 0; i < block.size(); i += 4096) block[i] = static_cast<char>(i);
        volatile char sink = block[block.size() / 2];
        (void)sink;
        return 0;
    }
    if (what == "spin-ms") {
        // Spins until it has used N ms of its own CPU, however busy the
        // machine is (a wall-clock spin gets less CPU under load).
        auto used = [] {
            timespec t{};
            clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
            return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
        };
        const auto end = used() + std::chrono::milliseconds(n);
        volatile unsigned long x = 0;
        while (used() < end) x = x + 1;
        return 0;
    }
    if (what == "say-and-exit") {
        std::printf("to standard output\n");
        std::fflush(stdout);
        std::fprintf(stderr, "to standard error\n");
        return static_cast<int>(n);
    }
    if (what == "first-frame-after-ms") {
        std::this_thread::sleep_for(std::chrono::milliseconds(n));
        engine::ReportFirstFramePresented();
        return 0;
    }
    return 99;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--child") == 0) return Child(argv[2], std::atol(argv[3]));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
