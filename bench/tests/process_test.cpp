// The process helper of the benchmarks: how a child ended, and its own CPU
// time, peak memory and output.

#include "bench/process.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Runs real children through bench::RunProcess and checks how their end, CPU time, peak memory,
// output and environment are told. The children are system programs or this very binary, found by
// Self() and started by Child() with --child, which its main handles before GoogleTest begins.
// Logs go to a TempDir, are read back with ReadAll, and vanish with it at the end of the test.
std::string Self() { return fs::read_symlink("/proc/self/exe").string(); }

// Four arguments, the program included: main acts as a child only when argc is 4, and would run
// the tests over again otherwise.
std::vector<std::string> Child(const std::string& what, long n) {
    return {Self(), "--child", what, std::to_string(n)};
}

// Named after the process id, so test processes running side by side keep apart. Two of these
// alive in one process would share the folder, and the first to go would remove it for both.
struct TempDir {
    fs::path path = fs::temp_directory_path() / ("bench-process-test-" + std::to_string(::getpid()));
    TempDir() { fs::create_directories(path); }
    ~TempDir() {
        // The overload with an error code does not throw on a failed removal, which in a
        // destructor would end the program.
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

// A file that cannot be opened reads as an empty string, so a missing log shows up as a mismatch
// in the caller's comparison.
std::string ReadAll(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(Process, TellsHowAChildEnded) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        bool started, exited, ok;
        // Only one of the two carries news: exitCode stays -1 unless the child exited by itself,
        // and signal stays 0 unless one killed it.
        int exitCode, signal;
        const char* howItEnded;
    };
    const Case cases[] = {
        {"true", {"/bin/true"}, true, true, true, 0, 0, "exit code 0"},
        {"exit 3", {"/bin/sh", "-c", "exit 3"}, true, true, false, 3, 0, "exit code 3"},
        {"killed", {"/bin/sh", "-c", "kill -KILL $$"}, true, false, false, -1, 9, "signal 9"},
        {"missing", {"/nonexistent/program"}, false, false, false, -1, 0, "not started: /nonexistent/program: "},
        {"nothing", {}, false, false, false, -1, 0, "not started: no program named"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bench::ProcessResult r = bench::RunProcess(c.args);
        EXPECT_EQ(r.started, c.started);
        EXPECT_EQ(r.exited, c.exited);
        EXPECT_EQ(r.ok(), c.ok);
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_EQ(r.signal, c.signal);
        // rfind from position 0 matches at the start only. The rest is left open, because the
        // system's own error text follows the path of a missing program.
        EXPECT_EQ(r.HowItEnded().rfind(c.howItEnded, 0), 0u) << r.HowItEnded();
        if (c.started) {
            EXPECT_GT(r.wallSeconds, 0.0);
            EXPECT_GT(r.peakRssKb, 0);
        }
    }
}

// The figures are the child's own, not those of the process that waits; a
// peak that may be the starter's is told apart.
TEST(Process, AccountsForTheChildsMemoryAndCpu) {
    const bench::ProcessResult small = bench::RunProcess({"/bin/true"});
    const bench::ProcessResult big = bench::RunProcess(Child("touch-mib", 96));
    const bench::ProcessResult busy = bench::RunProcess(Child("spin-ms", 300));
    ASSERT_TRUE(small.ok() && big.ok() && busy.ok());
    // 96 MiB is 98304 KiB, and the child writes to every page of it, so all of it must be resident
    // at the peak.
    EXPECT_GE(big.peakRssKb, 96 * 1024);
    EXPECT_TRUE(big.peakIsOwn());
    // A program smaller than this test: its figure is this test's peak,
    // which is said, not taken for its own.
    EXPECT_GT(small.spawnerPeakKb, 0);
    EXPECT_LE(small.peakRssKb, small.spawnerPeakKb + bench::ProcessResult::kSpawnMarginKb);
    EXPECT_FALSE(small.peakIsOwn());
    EXPECT_NE(bench::PeakNote("true", small).find("true: peak resident memory"), std::string::npos);
    EXPECT_EQ(bench::PeakNote("big", big), "");
    EXPECT_NEAR(big.peakRssMb(), static_cast<double>(big.peakRssKb) / 1024.0, 1e-9);
    EXPECT_LT(small.cpuSeconds(), 0.1);
    // The child spins for 300 ms of its own CPU; the bound leaves 50 ms for differences in
    // accounting.
    EXPECT_GE(busy.cpuSeconds(), 0.25);
    EXPECT_NEAR(busy.cpuSeconds(), busy.userSeconds + busy.systemSeconds, 1e-9);
    // It spins on one thread, so 0.3 s of CPU cannot take less than 0.3 s by the clock.
    EXPECT_GE(busy.wallSeconds, 0.3);
}

TEST(Process, SendsBothOutputsToTheLogAndShowsItOnFailure) {
    TempDir tmp;
    const fs::path log = tmp.path / "output.txt";
    // Old content that must be gone afterwards: the log is replaced, not added to. The temporary
    // stream closes at the end of this statement, before the child starts.
    std::ofstream(log) << "left by an earlier run\n";
    const bench::ProcessResult r = bench::RunProcess(Child("say-and-exit", 4), log.string());
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.exitCode, 4);
    // The order holds because the child flushes standard output before it writes to standard
    // error; buffered text would otherwise reach the file last.
    EXPECT_EQ(ReadAll(log), "to standard output\nto standard error\n");

    const fs::path report = tmp.path / "report.txt";
    std::FILE* out = std::fopen(report.c_str(), "w");
    ASSERT_NE(out, nullptr);
    bench::ReportFailure(out, "the child", r, log.string());
    bench::ReportFailure(out, "a child without a log", r, "");
    // Closing writes out what is buffered, so it has to come before the report is read back.
    std::fclose(out);
    EXPECT_EQ(ReadAll(report),
              "the child did not end well (exit code 4); it said:\n"
              "  to standard output\n"
              "  to standard error\n"
              "a child without a log did not end well (exit code 4)\n");
}

// A child given an environment has that one and nothing of this process's;
// without one it has this process's.
TEST(Process, GivesTheChildTheEnvironmentAskedFor) {
    TempDir tmp;
    ::setenv("BENCH_PROCESS_TEST_SET", "from the test", 1);
    ::unsetenv("BENCH_PROCESS_TEST_UNSET");
    // A name that is not set is left out and the others keep the order asked for, so three names
    // give two entries.
    const std::vector<std::string> env =
        bench::EnvironmentOf({"BENCH_PROCESS_TEST_UNSET", "BENCH_PROCESS_TEST_SET", "PATH"});
    ASSERT_EQ(env.size(), 2u);
    EXPECT_EQ(env[0], "BENCH_PROCESS_TEST_SET=from the test");
    EXPECT_EQ(env[1].rfind("PATH=", 0), 0u);

    const fs::path log = tmp.path / "env.txt";
    const std::vector<std::string> given = {"ONLY=this", "AND=that one"};
    // The program is named by its full path, as the environment it is given has no PATH.
    ASSERT_TRUE(bench::RunProcess({"/usr/bin/env"}, log.string(), &given).ok());
    // An exact match, so a single variable inherited from this process would fail it.
    EXPECT_EQ(ReadAll(log), "ONLY=this\nAND=that one\n");
    ASSERT_TRUE(bench::RunProcess({"/usr/bin/env"}, log.string()).ok());
    EXPECT_NE(ReadAll(log).find("BENCH_PROCESS_TEST_SET=from the test\n"), std::string::npos);
    ::unsetenv("BENCH_PROCESS_TEST_SET");
}

}  // namespace
