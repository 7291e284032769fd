// The game's window next to a bare SDL2 program (bare_window) on the same
// display, in one run: start to the first title frame on screen, the CPU of
// a steady title frame, and peak resident memory. Prints a table with the
// figures, the ratios and a verdict per limit; exits 1 when a limit fails,
// 2 when a program could not be run. bench/window_bench.sh runs it under a
// virtual display.
//
//   window_compare [--game PATH] [--bare PATH] [--window WxH] [--runs N]
//                  [--short-frames N] [--long-frames N] [--renderer NAME]
//
// --renderer is handed to the game (auto, gpu or software).

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

// The limits: start at most 1.3 times the bare program's, a steady frame's
// CPU at most 1.5 times, peak memory at most 50 MB more.
constexpr double kStartRatioLimit = 1.3;
constexpr double kFrameRatioLimit = 1.5;
constexpr double kMemoryExtraLimitMb = 50.0;

struct Config {
    std::string game = NEKONAZO_BINARY;
    std::string bare = BARE_WINDOW_BINARY;
    std::string window = "540x960";
    int runs = 5;
    long long shortFrames = 60;
    long long longFrames = 660;
    std::string renderer = "auto";
};

struct Outcome {
    bool ok = false;
    double wallSeconds = 0.0;
    double cpuSeconds = 0.0;
    long maxRssKb = 0;
};

double Seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; }

// Starts `argv` afresh and waits for it: wall time from spawn to exit, the
// CPU it used (user + system, all its threads) and its peak resident set.
// What it prints would break up the table: its output goes to `log`, shown
// only when it fails.
Outcome Run(const std::vector<std::string>& args, const std::string& log) {
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    Outcome out;
    posix_spawn_file_actions_t actions{};
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    const auto t0 = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        std::fprintf(stderr, "window_compare: cannot start %s\n", argv[0]);
        return out;
    }
    int status = 0;
    struct rusage usage {};
    if (::wait4(pid, &status, 0, &usage) != pid) return out;
    const auto t1 = std::chrono::steady_clock::now();
    out.wallSeconds = std::chrono::duration<double>(t1 - t0).count();
    out.cpuSeconds = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
    out.maxRssKb = usage.ru_maxrss;
    out.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!out.ok) {
        const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        const int signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        std::fprintf(stderr, "window_compare: %s did not end well (exit code %d, signal %d); it said:\n", argv[0], code,
                     signal);
        std::ifstream in(log);
        std::string line;
        while (std::getline(in, line)) std::fprintf(stderr, "  %s\n", line.c_str());
    }
    return out;
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

double Min(const std::vector<double>& v) { return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end()); }
double Max(const std::vector<double>& v) { return v.empty() ? 0.0 : *std::max_element(v.begin(), v.end()); }

bool Parse(int argc, char** argv, Config& c) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (i + 1 >= argc) return false;
        const std::string v = argv[++i];
        if (a == "--game") {
            c.game = v;
        } else if (a == "--bare") {
            c.bare = v;
        } else if (a == "--window") {
            c.window = v;
        } else if (a == "--runs") {
            c.runs = std::atoi(v.c_str());
        } else if (a == "--short-frames") {
            c.shortFrames = std::atoll(v.c_str());
        } else if (a == "--long-frames") {
            c.longFrames = std::atoll(v.c_str());
        } else if (a == "--renderer") {
            c.renderer = v;
        } else {
            return false;
        }
    }
    return c.runs > 0 && c.shortFrames > 0 && c.longFrames > c.shortFrames;
}

// What the bare program says of the renderer it chose.
std::string RendererOf(const std::string& bare, const std::string& window) {
    const std::string cmd = "'" + bare + "' --window " + window + " --quit-after-first-frame --report";
    FILE* p = ::popen(cmd.c_str(), "r");
    if (p == nullptr) return "?";
    char line[256] = {};
    std::string out;
    if (std::fgets(line, sizeof line, p) != nullptr) out = line;
    ::pclose(p);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out.empty() ? "?" : out;
}

struct Samples {
    std::vector<double> startMs;
    std::vector<double> frameMs;
    long peakKb = 0;
    bool ok = true;
    void Note(const Outcome& o) {
        ok = ok && o.ok;
        peakKb = std::max(peakKb, o.maxRssKb);
    }
};

const char* Verdict(bool pass) { return pass ? "PASS" : "FAIL"; }

}  // namespace

int main(int argc, char** argv) {
    Config c;
    if (!Parse(argc, argv, c)) {
        std::fprintf(stderr,
                     "usage: window_compare [--game PATH] [--bare PATH] [--window WxH] [--runs N]\n"
                     "                      [--short-frames N] [--long-frames N] [--renderer NAME]\n");
        return 2;
    }
    // No sound card is needed to measure.
    ::setenv("SDL_AUDIODRIVER", "dummy", 0);
    const fs::path tmp = fs::temp_directory_path() / ("nekonazo-window-bench-" + std::to_string(::getpid()));
    fs::create_directories(tmp);
    const std::string log = (tmp / "output.txt").string();
    int data = 0;
    // Each start of the game gets a fresh data folder: a first start.
    auto game = [&](const std::string& quitOption, const std::string& value) {
        const std::string dir = (tmp / ("data-" + std::to_string(data++))).string();
        return Run({c.game, "--window", c.window, quitOption, value, "--data-dir", dir, "--mute", "--renderer", c.renderer},
                   log);
    };
    auto bare = [&](long long frames) {
        if (frames < 0) return Run({c.bare, "--window", c.window, "--quit-after-first-frame"}, log);
        return Run({c.bare, "--window", c.window, "--quit-after-frames", std::to_string(frames)}, log);
    };

    const std::string renderer = RendererOf(c.bare, c.window);
    std::printf("window benchmark: window %s, bare_window: %s, nekonazo: --renderer %s, %d runs each, frames %lld and %lld\n",
                c.window.c_str(), renderer.c_str(), c.renderer.c_str(), c.runs, c.shortFrames, c.longFrames);
    std::fflush(stdout);

    Samples g;
    Samples b;
    // A start of each, not counted, brings the programs and libraries into
    // the page cache.
    g.Note(game("--quit-on-scene", "TitleScene"));
    b.Note(bare(-1));
    for (int i = 0; i < c.runs && g.ok && b.ok; ++i) {
        const Outcome go = game("--quit-on-scene", "TitleScene");
        const Outcome bo = bare(-1);
        g.Note(go);
        b.Note(bo);
        g.startMs.push_back(go.wallSeconds * 1000.0);
        b.startMs.push_back(bo.wallSeconds * 1000.0);
        std::printf("  start   run %d: nekonazo %8.1f ms   bare_window %8.1f ms\n", i + 1, go.wallSeconds * 1000.0,
                    bo.wallSeconds * 1000.0);
        std::fflush(stdout);
    }
    const double frames = static_cast<double>(c.longFrames - c.shortFrames);
    for (int i = 0; i < c.runs && g.ok && b.ok; ++i) {
        const Outcome gs = game("--quit-after-frames", std::to_string(c.shortFrames));
        const Outcome gl = game("--quit-after-frames", std::to_string(c.longFrames));
        const Outcome bs = bare(c.shortFrames);
        const Outcome bl = bare(c.longFrames);
        for (const Outcome* o : {&gs, &gl}) g.Note(*o);
        for (const Outcome* o : {&bs, &bl}) b.Note(*o);
        const double gf = (gl.cpuSeconds - gs.cpuSeconds) / frames * 1000.0;
        const double bf = (bl.cpuSeconds - bs.cpuSeconds) / frames * 1000.0;
        g.frameMs.push_back(gf);
        b.frameMs.push_back(bf);
        std::printf("  frame   run %d: nekonazo %8.3f ms   bare_window %8.3f ms   (CPU %.2f s / %.2f s and %.2f s / %.2f s)\n",
                    i + 1, gf, bf, gs.cpuSeconds, gl.cpuSeconds, bs.cpuSeconds, bl.cpuSeconds);
        std::fflush(stdout);
    }
    std::error_code ec;
    fs::remove_all(tmp, ec);
    if (!g.ok || !b.ok) {
        std::printf("a program did not run to its end: no figures\n");
        return 2;
    }

    const double gStart = Median(g.startMs);
    const double bStart = Median(b.startMs);
    const double gFrame = Median(g.frameMs);
    const double bFrame = Median(b.frameMs);
    const double gMb = static_cast<double>(g.peakKb) / 1024.0;
    const double bMb = static_cast<double>(b.peakKb) / 1024.0;
    const double startRatio = bStart > 0.0 ? gStart / bStart : 0.0;
    // A bare frame so cheap that it rounds to nothing makes no ratio: fail.
    const double frameRatio = bFrame > 0.0 ? gFrame / bFrame : 1e9;
    const double extraMb = gMb - bMb;
    const bool startPass = bStart > 0.0 && startRatio <= kStartRatioLimit;
    const bool framePass = bFrame > 0.0 && frameRatio <= kFrameRatioLimit;
    const bool memoryPass = extraMb <= kMemoryExtraLimitMb;

    std::printf("\n%-36s %12s %12s %10s %10s  %s\n", "measure (median of runs)", "nekonazo", "bare_window", "figure",
                "limit", "verdict");
    std::printf("%-36s %12.1f %12.1f %9.2fx %9.2fx  %s\n", "start to first title frame (ms)", gStart, bStart, startRatio,
                kStartRatioLimit, Verdict(startPass));
    std::printf("%-36s %12s %12s\n", "  spread (ms)",
                (std::to_string(static_cast<int>(Min(g.startMs))) + "-" + std::to_string(static_cast<int>(Max(g.startMs))))
                    .c_str(),
                (std::to_string(static_cast<int>(Min(b.startMs))) + "-" + std::to_string(static_cast<int>(Max(b.startMs))))
                    .c_str());
    std::printf("%-36s %12.3f %12.3f %9.2fx %9.2fx  %s\n", "steady title frame CPU (ms/frame)", gFrame, bFrame,
                frameRatio, kFrameRatioLimit, Verdict(framePass));
    std::printf("%-36s %12.1f %12.1f %+8.1fMB %+8.1fMB  %s\n", "peak resident memory (MB)", gMb, bMb, extraMb,
                kMemoryExtraLimitMb, Verdict(memoryPass));
    const bool pass = startPass && framePass && memoryPass;
    std::printf("\n%s\n", pass ? "all limits PASS" : "a limit FAILS");
    return pass ? 0 : 1;
}
