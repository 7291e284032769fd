/*
 * Starts a program, waits for it and gathers its times, peak memory and way of ending in one
 * ProcessResult. RunProcess fills the result in stages, so a failure returns early with the later
 * fields at their defaults; HowItEnded, PeakNote and ReportFailure turn the result into words.
 * RunProcess blocks until the child ends.
 */
#include "bench/process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>

extern char** environ;

namespace bench {

namespace {

double Seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; }

}  // namespace

long OwnPeakRssKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // The 6 steps over "VmHWM:"; strtol skips the blanks after it and stops at the unit.
        if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return 0;
}

// The order matters: after a failed wait `started` is true but neither an exit code nor a signal
// is known, so `error` is looked at before both.
std::string ProcessResult::HowItEnded() const {
    if (!started) return "not started: " + error;
    if (!error.empty()) return error;
    if (exited) return "exit code " + std::to_string(exitCode);
    return "signal " + std::to_string(signal) + " (" + strsignal(signal) + ")";
}

ProcessResult RunProcess(const std::vector<std::string>& args, const std::string& log,
                         const std::vector<std::string>* environment) {
    ProcessResult out;
    if (args.empty()) {
        out.error = "no program named";
        return out;
    }
    // These arrays point into the caller's strings, which must stay unchanged until the spawn;
    // posix_spawn needs a null pointer at the end of each.
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    if (environment != nullptr) {
        envp.reserve(environment->size() + 1);
        for (const std::string& e : *environment) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
    }

    posix_spawn_file_actions_t actions{};
    posix_spawn_file_actions_init(&actions);
    if (!log.empty()) {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // Duplicating the descriptor, not opening the log twice, gives both streams one file
        // offset, so neither writes over the other. It must follow the open, or errors would go to
        // the old standard output.
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    }
    // Read before the spawn, since the peak up to this moment is what the child's figure may
    // include.
    out.spawnerPeakKb = OwnPeakRssKb();
    const auto t0 = std::chrono::steady_clock::now();
    pid_t pid = 0;
    timespec spawnTime{};
    clock_gettime(CLOCK_MONOTONIC, &spawnTime);
    out.spawnMonotonicNs = static_cast<long long>(spawnTime.tv_sec) * 1000000000LL + spawnTime.tv_nsec;
    // posix_spawn returns the error number itself, so the message below uses `spawned` and not
    // errno.
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(),
                                      environment != nullptr ? envp.data() : environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        out.error = args[0] + ": " + std::strerror(spawned);
        return out;
    }
    out.started = true;
    int status = 0;
    struct rusage usage {};
    pid_t waited = -1;
    do {
        // A signal caught by this process can interrupt the wait while the child still runs;
        // waiting again keeps the child from being left unreaped.
        waited = ::wait4(pid, &status, 0, &usage);
    } while (waited < 0 && errno == EINTR);
    const auto t1 = std::chrono::steady_clock::now();
    if (waited != pid) {
        out.error = std::string("wait4 failed: ") + std::strerror(errno);
        return out;
    }
    out.wallSeconds = std::chrono::duration<double>(t1 - t0).count();
    out.userSeconds = Seconds(usage.ru_utime);
    out.systemSeconds = Seconds(usage.ru_stime);
    out.peakRssKb = usage.ru_maxrss;
    // After a signal `exitCode` stays -1, and after an exit `signal` stays 0.
    if (WIFEXITED(status)) {
        out.exited = true;
        out.exitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        out.signal = WTERMSIG(status);
    }
    return out;
}

std::vector<std::string> EnvironmentOf(const std::vector<std::string>& names) {
    std::vector<std::string> out;
    for (const std::string& name : names) {
        // A variable that is set but empty is kept, as "NAME=".
        if (const char* value = std::getenv(name.c_str())) out.push_back(name + "=" + value);
    }
    return out;
}

std::string PeakNote(const std::string& what, const ProcessResult& result) {
    // With a starter's peak of 50,000 KiB, a result of 51,024 still gets the note and 51,025 does
    // not.
    if (!result.started || result.peakIsOwn()) return {};
    char line[256] = {};
    std::snprintf(line, sizeof line,
                  "%s: peak resident memory %.1f MB is that of the process that started it (%.1f MB): its own is "
                  "at most that",
                  what.c_str(), result.peakRssMb(), static_cast<double>(result.spawnerPeakKb) / 1024.0);
    return line;
}

void ReportFailure(std::FILE* to, const std::string& what, const ProcessResult& result, const std::string& log) {
    std::fprintf(to, "%s did not end well (%s)", what.c_str(), result.HowItEnded().c_str());
    std::ifstream in(log);
    // With no log, or one that cannot be opened, the report ends after how the program ended; an
    // empty log is told as "(nothing)".
    if (log.empty() || !in) {
        std::fprintf(to, "\n");
        return;
    }
    std::fprintf(to, "; it said:\n");
    std::string line;
    bool any = false;
    while (std::getline(in, line)) {
        std::fprintf(to, "  %s\n", line.c_str());
        any = true;
    }
    if (!any) std::fprintf(to, "  (nothing)\n");
}

}  // namespace bench
