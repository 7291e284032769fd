// The game's window next to a bare SDL2 program (bare_window) on the same
// display, in one run: the time from starting a program to its first frame
// presented (the game's first title frame), as the program itself tells it
// (engine/platform/sdl/FirstFrameReport.h) against the time it was started,
// and beside it the time to its exit after that frame; the CPU a frame of
// the title (the difference between a short and a long run over the frames
// between), and peak resident memory. The bare program runs both ways it
// can draw (--renderer gpu and --renderer software); the faster of the two
// to its first frame is the floor the game is judged against. Prints a
// table with the figures of all three, the ratios to the floor and a
// verdict per limit; exits 1 when a limit fails, 2 when a program could not
// be run or did not report its first frame.
// bench/window_bench.sh runs it under a virtual display.
//
//   window_compare [--game PATH] [--bare PATH] [--window WxH] [--runs N]
//                  [--short-frames N] [--long-frames N] [--renderer NAME]
//
// --renderer is handed to the game (auto, gpu or software).

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bench/first_frame.h"
#include "bench/process.h"
#include "engine/platform/sdl/FirstFrameReport.h"

namespace {

namespace fs = std::filesystem;

// The limits, against the floor: start at most 1.3 times the floor's, a
// title frame's CPU at most 1.5 times, peak memory at most 30 MB more.
constexpr double kStartRatioLimit = 1.3;
constexpr double kFrameRatioLimit = 1.5;
constexpr double kMemoryExtraLimitMb = 30.0;

// The two ways the bare program draws.
constexpr const char* kBareWays[] = {"gpu", "software"};
constexpr int kBareWayCount = 2;

struct Config {
    std::string game = NEKONAZO_BINARY;
    std::string bare = BARE_WINDOW_BINARY;
    std::string window = "540x960";
    int runs = 5;
    long long shortFrames = 60;
    long long longFrames = 660;
    std::string renderer = "auto";
};

// One run of a program: it ended with status 0 (and, when asked, reported
// its first frame), its wall time from start to exit, from start to its
// first frame presented when asked, its CPU (user + system, all its
// threads) and its peak resident set.
// How long a start waits for the display to settle (see Run).
constexpr std::chrono::milliseconds kSettle{250};

struct Outcome {
    bool ok = false;
    double wallSeconds = 0.0;
    double firstFrameMs = 0.0;
    double cpuSeconds = 0.0;
    long maxRssKb = 0;
};

// Starts `args` afresh and waits for it. What it prints would break up the
// table: its output goes to `log`, shown only when it fails. With a
// `firstFrameFile`, the program is asked to write there when its first
// frame was presented; a run that does not is a failure.
Outcome Run(const std::vector<std::string>& args, const std::string& log, const std::string& firstFrameFile = {}) {
    std::error_code ec;
    if (!firstFrameFile.empty()) {
        // A start begins on a quiet display: the display server is still
        // taking down the window of the program before for a while after that
        // one has ended, and a start in that time is slowed by it (by up to a
        // fifth, more for a small program than a large one).
        std::this_thread::sleep_for(kSettle);
        fs::remove(firstFrameFile, ec);
        ::setenv(engine::kFirstFrameFileVariable, firstFrameFile.c_str(), 1);
    }
    const bench::ProcessResult r = bench::RunProcess(args, log);
    ::unsetenv(engine::kFirstFrameFileVariable);
    if (!r.ok()) bench::ReportFailure(stderr, "window_compare: " + args[0], r, log);
    const std::string note = bench::PeakNote("window_compare: " + args[0], r);
    if (!note.empty()) std::fprintf(stderr, "%s\n", note.c_str());
    Outcome o{r.ok(), r.wallSeconds, 0.0, r.cpuSeconds(), r.peakRssKb};
    if (o.ok && !firstFrameFile.empty()) {
        const bench::FirstFrameTime t = bench::ReadFirstFrame(firstFrameFile, r.spawnMonotonicNs);
        if (t.ok) {
            o.firstFrameMs = t.ms;
        } else {
            std::fprintf(stderr, "window_compare: %s: no time to its first frame: %s\n", args[0].c_str(),
                         t.error.c_str());
            o.ok = false;
        }
    }
    return o;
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
std::string RendererOf(const std::string& bare, const std::string& window, const std::string& way,
                       const std::string& log) {
    const Outcome o =
        Run({bare, "--window", window, "--renderer", way, "--quit-after-first-frame", "--report"}, log);
    if (!o.ok) return "?";
    std::ifstream in(log);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("renderer ", 0) == 0) return line;
    }
    return "?";
}

struct Samples {
    std::vector<double> firstMs;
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
    const std::string firstFrame = (tmp / "first-frame.txt").string();
    int data = 0;
    // Each start of the game gets a fresh data folder: a first start. A run
    // to the title is asked when its first frame was presented.
    auto game = [&](const std::string& quitOption, const std::string& value) {
        const std::string dir = (tmp / ("data-" + std::to_string(data++))).string();
        return Run({c.game, "--window", c.window, quitOption, value, "--data-dir", dir, "--mute", "--renderer", c.renderer},
                   log, quitOption == "--quit-on-scene" ? firstFrame : std::string());
    };
    auto bare = [&](const char* way, long long frames) {
        if (frames < 0) {
            return Run({c.bare, "--window", c.window, "--renderer", way, "--quit-after-first-frame"}, log, firstFrame);
        }
        return Run({c.bare, "--window", c.window, "--renderer", way, "--quit-after-frames", std::to_string(frames)}, log);
    };

    std::printf("window benchmark: window %s, nekonazo: --renderer %s, %d runs each, frames %lld and %lld\n",
                c.window.c_str(), c.renderer.c_str(), c.runs, c.shortFrames, c.longFrames);
    for (const char* way : kBareWays) {
        std::printf("  bare_window --renderer %-8s: %s\n", way, RendererOf(c.bare, c.window, way, log).c_str());
    }
    std::fflush(stdout);

    Samples g;
    Samples b[kBareWayCount];
    auto allOk = [&] { return g.ok && b[0].ok && b[1].ok; };
    // A start of each, not counted, brings the programs and libraries into
    // the page cache.
    g.Note(game("--quit-on-scene", "TitleScene"));
    for (int w = 0; w < kBareWayCount; ++w) b[w].Note(bare(kBareWays[w], -1));
    // First frame / exit, each from the start: the game and the bare
    // software way by turns, then the bare accelerated way in a block of its
    // own. OpenGL on a rasteriser leaves the machine busy for a while after
    // it has exited (some 100 MB handed back, a thread a core winding down):
    // run between the others, it slowed the start after next by 4-5 ms, the
    // game's (which takes more memory) more than the bare program's.
    auto start = [&](int w) {
        const Outcome bo = bare(kBareWays[w], -1);
        b[w].Note(bo);
        b[w].firstMs.push_back(bo.firstFrameMs);
        b[w].startMs.push_back(bo.wallSeconds * 1000.0);
        std::printf("   bare %s %6.1f / %6.1f ms", kBareWays[w], bo.firstFrameMs, bo.wallSeconds * 1000.0);
    };
    for (int i = 0; i < c.runs && allOk(); ++i) {
        const Outcome go = game("--quit-on-scene", "TitleScene");
        g.Note(go);
        g.firstMs.push_back(go.firstFrameMs);
        g.startMs.push_back(go.wallSeconds * 1000.0);
        std::printf("  start   run %d: nekonazo %6.1f / %6.1f ms", i + 1, go.firstFrameMs, go.wallSeconds * 1000.0);
        for (int w = 0; w < kBareWayCount; ++w) {
            if (std::string_view(kBareWays[w]) != "gpu") start(w);
        }
        std::printf("\n");
        std::fflush(stdout);
    }
    for (int w = 0; w < kBareWayCount; ++w) {
        if (std::string_view(kBareWays[w]) != "gpu") continue;
        for (int i = 0; i < c.runs && allOk(); ++i) {
            std::printf("  start   run %d:", i + 1);
            start(w);
            std::printf("\n");
            std::fflush(stdout);
        }
    }
    const double frames = static_cast<double>(c.longFrames - c.shortFrames);
    for (int i = 0; i < c.runs && allOk(); ++i) {
        const Outcome gs = game("--quit-after-frames", std::to_string(c.shortFrames));
        const Outcome gl = game("--quit-after-frames", std::to_string(c.longFrames));
        for (const Outcome* o : {&gs, &gl}) g.Note(*o);
        const double gf = (gl.cpuSeconds - gs.cpuSeconds) / frames * 1000.0;
        g.frameMs.push_back(gf);
        std::printf("  frame   run %d: nekonazo %8.3f ms", i + 1, gf);
        for (int w = 0; w < kBareWayCount; ++w) {
            const Outcome bs = bare(kBareWays[w], c.shortFrames);
            const Outcome bl = bare(kBareWays[w], c.longFrames);
            for (const Outcome* o : {&bs, &bl}) b[w].Note(*o);
            const double bf = (bl.cpuSeconds - bs.cpuSeconds) / frames * 1000.0;
            b[w].frameMs.push_back(bf);
            std::printf("   bare %s %8.3f ms", kBareWays[w], bf);
        }
        std::printf("\n");
        std::fflush(stdout);
    }
    std::error_code ec;
    fs::remove_all(tmp, ec);
    if (!allOk()) {
        std::printf("a program did not run to its end or did not report its first frame: no figures\n");
        return 2;
    }

    // The floor: the bare way sooner to its first frame, all its figures
    // with it.
    const int f = Median(b[1].firstMs) < Median(b[0].firstMs) ? 1 : 0;
    const double gFirst = Median(g.firstMs);
    const double gStart = Median(g.startMs);
    const double gFrame = Median(g.frameMs);
    const double gMb = static_cast<double>(g.peakKb) / 1024.0;
    double bFirst[kBareWayCount];
    double bStart[kBareWayCount];
    double bFrame[kBareWayCount];
    double bMb[kBareWayCount];
    for (int w = 0; w < kBareWayCount; ++w) {
        bFirst[w] = Median(b[w].firstMs);
        bStart[w] = Median(b[w].startMs);
        bFrame[w] = Median(b[w].frameMs);
        bMb[w] = static_cast<double>(b[w].peakKb) / 1024.0;
    }
    const double firstRatio = bFirst[f] > 0.0 ? gFirst / bFirst[f] : 0.0;
    // Shown beside it, not judged: the same to the program's exit.
    const double exitRatio = bStart[f] > 0.0 ? gStart / bStart[f] : 0.0;
    // A bare frame so cheap that it rounds to nothing makes no ratio: fail.
    const double frameRatio = bFrame[f] > 0.0 ? gFrame / bFrame[f] : 1e9;
    const double extraMb = gMb - bMb[f];
    const bool startPass = bFirst[f] > 0.0 && firstRatio <= kStartRatioLimit;
    const bool framePass = bFrame[f] > 0.0 && frameRatio <= kFrameRatioLimit;
    const bool memoryPass = extraMb <= kMemoryExtraLimitMb;

    auto spread = [](const std::vector<double>& v) {
        return std::to_string(static_cast<int>(Min(v))) + "-" + std::to_string(static_cast<int>(Max(v)));
    };
    std::printf("\nfloor: bare_window --renderer %s (the sooner of the two to its first frame)\n", kBareWays[f]);
    char frameLabel[64] = {};
    std::snprintf(frameLabel, sizeof frameLabel, "CPU a frame, frames %lld-%lld (ms)", c.shortFrames + 1, c.longFrames);
    std::printf("\n%-40s %10s %10s %10s %10s %10s  %s\n", "measure", "nekonazo", "bare gpu", "bare soft", "figure",
                "limit", "verdict");
    std::printf("%-40s %10.1f %10.1f %10.1f %9.2fx %9.2fx  %s\n", "start to first presented title frame (ms)",
                gFirst, bFirst[0], bFirst[1], firstRatio, kStartRatioLimit, Verdict(startPass));
    std::printf("%-40s %10s %10s %10s\n", "  spread of runs (ms)", spread(g.firstMs).c_str(),
                spread(b[0].firstMs).c_str(), spread(b[1].firstMs).c_str());
    std::printf("%-40s %10.1f %10.1f %10.1f %9.2fx %10s  %s\n", "start to exit after that frame (ms)", gStart,
                bStart[0], bStart[1], exitRatio, "-", "shown");
    std::printf("%-40s %10s %10s %10s\n", "  spread of runs (ms)", spread(g.startMs).c_str(),
                spread(b[0].startMs).c_str(), spread(b[1].startMs).c_str());
    std::printf("%-40s %10.3f %10.3f %10.3f %9.2fx %9.2fx  %s\n", frameLabel, gFrame, bFrame[0], bFrame[1], frameRatio,
                kFrameRatioLimit, Verdict(framePass));
    std::printf("%-40s %10.1f %10.1f %10.1f %+8.1fMB %+8.1fMB  %s\n", "peak resident memory, most (MB)", gMb, bMb[0],
                bMb[1], extraMb, kMemoryExtraLimitMb, Verdict(memoryPass));
    std::printf("\nstart and CPU: medians of the runs; start: from just before the program is spawned to the time\n"
                "it reports right after presenting its first frame (the game's first title frame), both on\n"
                "CLOCK_MONOTONIC, each start %lld ms after the program before ended (a quiet display),\n"
                "the game and bare software by turns, bare gpu's starts after them (OpenGL's aftermath);\n"
                "to exit: the same run to its end (teardown and exit counted), not judged;\n"
                "CPU a frame: the difference of a run of %lld frames and one of %lld, over the frames between;\n"
                "peak memory: the most of any run (the game's at the title)\n",
                static_cast<long long>(kSettle.count()), c.longFrames, c.shortFrames);
    const bool pass = startPass && framePass && memoryPass;
    std::printf("\n%s\n", pass ? "all limits PASS" : "a limit FAILS");
    return pass ? 0 : 1;
}
