#pragma once
// Starting a program afresh and accounting for what it used: the one way the
// benchmarks run the game and the bare window. A program is started with
// posix_spawn and waited for with wait4, which gives its own CPU time (user
// and system, all its threads) and its peak resident set.

#include <cstdio>
#include <string>
#include <vector>

namespace bench {

struct ProcessResult {
    // The program was started (posix_spawn succeeded).
    bool started = false;
    // Why it could not be started, or why it could not be waited for.
    std::string error;
    // How it ended: its exit code, or the signal that ended it.
    bool exited = false;
    int exitCode = -1;
    int signal = 0;
    // From the start to its end as seen by wait4.
    double wallSeconds = 0.0;
    // CLOCK_MONOTONIC in nanoseconds just before posix_spawn: what a time
    // the program reports on the same clock is measured from.
    long long spawnMonotonicNs = 0;
    double userSeconds = 0.0;
    double systemSeconds = 0.0;
    // Its peak resident set, in KiB (ru_maxrss). Linux counts in it the
    // peak of the memory it ran in before it became the program: that of
    // the process that started it. So the figure is the larger of the
    // program's own peak and the starter's peak when it started it
    // (`spawnerPeakKb`, this process's VmHWM); when it is not larger, the
    // program's own peak is not known, only that it is no more than that.
    long peakRssKb = 0;
    long spawnerPeakKb = 0;

    // Started and exited with status 0.
    bool ok() const { return started && exited && exitCode == 0; }
    double cpuSeconds() const { return userSeconds + systemSeconds; }
    double peakRssMb() const { return static_cast<double>(peakRssKb) / 1024.0; }
    // The peak is the program's own, not the starter's (with a margin for
    // what starting it touched in the starter's memory).
    bool peakIsOwn() const { return peakRssKb > spawnerPeakKb + kSpawnMarginKb; }
    static constexpr long kSpawnMarginKb = 1024;
    // One phrase for a report: "exit code 0", "signal 9", "not started: ...".
    std::string HowItEnded() const;
};

// Runs `args` (args[0] is the program's path; it is not looked up in PATH)
// and waits for it. With a `log`, its standard output and error both go to
// that file (made anew); without, they are this process's own. Its
// environment is `environment` ("NAME=value" each) when given, this
// process's own otherwise.
ProcessResult RunProcess(const std::vector<std::string>& args, const std::string& log = {},
                         const std::vector<std::string>* environment = nullptr);

// The variables of this process's environment that are named in `names`, as
// "NAME=value", in the order of `names` (a name that is not set is left out):
// an environment to run programs in that the measuring machine's other
// settings do not reach.
std::vector<std::string> EnvironmentOf(const std::vector<std::string>& names);

// This process's peak resident set so far, in KiB (VmHWM of /proc/self/status;
// 0 when it cannot be read).
long OwnPeakRssKb();

// When `result`'s peak is not the program's own: a line that says so, for a
// report; empty otherwise.
std::string PeakNote(const std::string& what, const ProcessResult& result);

// Tells on `to` that `what` did not end well (how it ended) and copies the
// lines of its `log` after it, indented: what a failed run said.
void ReportFailure(std::FILE* to, const std::string& what, const ProcessResult& result, const std::string& log);

}  // namespace bench
