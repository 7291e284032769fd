// The time to a program's first frame: the line the program writes, read back
// and measured from its start; a run that reports nothing gives no figure.

#include "bench/first_frame.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/process.h"
#include "engine/platform/sdl/FirstFrameReport.h"

namespace {

namespace fs = std::filesystem;

TEST(FirstFrame, MeasuresFromTheStartOrSaysWhyNot) {
    struct Case {
        const char* name;
        std::string text;
        long long startNs;
        bool ok;
        double ms;
        const char* error;
    };
    const Case cases[] = {
        {"with newline", "first frame presented 1500000000\n", 1000000000, true, 500.0, ""},
        {"without newline", "first frame presented 1000250000", 1000000000, true, 0.25, ""},
        {"at the start", "first frame presented 77\n", 77, true, 0.0, ""},
        {"nothing written", "", 0, false, 0.0, "it reported no first frame presented"},
        {"another line", "renderer software\n", 0, false, 0.0, "its first-frame report is not"},
        {"no time", "first frame presented \n", 0, false, 0.0, "its first-frame report has no time"},
        {"not a number", "first frame presented 12ab\n", 0, false, 0.0, "its first-frame report has no time"},
        {"negative", "first frame presented -5\n", -10, false, 0.0, "its first-frame report has no time"},
        {"two lines", "first frame presented 5\nfirst frame presented 6\n", 0, false, 0.0,
         "its first-frame report has no time"},
        {"too long to be a time", "first frame presented 1234567890123456789012\n", 0, false, 0.0,
         "its first-frame report has no time"},
        {"before the start", "first frame presented 999\n", 1000, false, 0.0, "presented before it was started"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bench::FirstFrameTime t = bench::FirstFrameAfterStart(c.text, c.startNs);
        EXPECT_EQ(t.ok, c.ok);
        if (c.ok) {
            EXPECT_DOUBLE_EQ(t.ms, c.ms);
            EXPECT_EQ(t.error, "");
        } else {
            EXPECT_NE(t.error.find(c.error), std::string::npos) << t.error;
        }
    }
}

// A child that reports its first frame after a wait, started the way the
// benchmarks start programs: the figure lies between the wait and the run's
// whole time; asked nowhere to write, the child writes nothing.
TEST(FirstFrame, AChildsReportIsMeasuredFromItsSpawn) {
    const fs::path file = fs::temp_directory_path() / ("bench-first-frame-" + std::to_string(::getpid()));
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    fs::remove(file);
    ASSERT_EQ(::setenv(engine::kFirstFrameFileVariable, file.c_str(), 1), 0);
    const bench::ProcessResult r = bench::RunProcess({self, "--child", "first-frame-after-ms", "150"});
    ::unsetenv(engine::kFirstFrameFileVariable);
    ASSERT_TRUE(r.ok()) << r.HowItEnded();
    const bench::FirstFrameTime t = bench::ReadFirstFrame(file.string(), r.spawnMonotonicNs);
    ASSERT_TRUE(t.ok) << t.error;
    EXPECT_GE(t.ms, 150.0);
    EXPECT_LE(t.ms, r.wallSeconds * 1000.0);

    fs::remove(file);
    ASSERT_TRUE(bench::RunProcess({self, "--child", "first-frame-after-ms", "0"}).ok());
    EXPECT_FALSE(fs::exists(file));
    const bench::FirstFrameTime none = bench::ReadFirstFrame(file.string(), r.spawnMonotonicNs);
    EXPECT_FALSE(none.ok);
    EXPECT_EQ(none.error, "it reported no first frame presented");
}

}  // namespace
