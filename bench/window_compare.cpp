// The game's window next to a bare SDL2 program (bare_window) on the same
// display, in one run: the time from starting a program to its exit after
// its first frame on screen (the game's first title frame), the CPU a frame
// of the title (the difference between a short and a long run over the
// frames between), and peak resident memory. The bare program runs both
// ways it can draw (--renderer gpu and --renderer software); the faster of
// the two to start is the floor the game is judged against. Prints a table
// with the figures of all three, the ratios to the floor and a verdict per
// limit; exits 1 when a limit fails, 2 when a program could not be run.
// bench/window_bench.sh runs it under a virtual display.
//
//   window_compare [--game PATH] [--bare PATH] [--window WxH] [--runs N]
//                  [--short-frames N] [--long-frames N] [--renderer NAME]
//
// --renderer is handed to the game (auto, gpu or software).

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/process.h"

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

// One run of a program: it ended with status 0, its wall time from start to
// exit, its CPU (user + system, all its threads) and its peak resident set.
struct Outcome {
    bool ok = false;
    double wallSeconds = 0.0;
    double cpuSeconds = 0.0;
    long maxRssKb = 0;
};

// Starts `args` afresh and waits for it. What it prints would break up the
// table: its output goes to `log`, shown only when it fails.
Outcome Run(const std::vector<std::string>& args, const std::string& log) {
    const bench::ProcessResult r = bench::RunProcess(args, log);
    if (!r.ok()) bench::ReportFailure(stderr, "window_compare: " + args[0], r, log);
    const std::string note = bench::PeakNote("window_compare: " + args[0], r);
    if (!note.empty()) std::fprintf(stderr, "%s\n", note.c_str());
    return {r.ok(), r.wallSeconds, r.cpuSeconds(), r.peakRssKb};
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
    auto bare = [&](const char* way, long long frames) {
        if (frames < 0) return Run({c.bare, "--window", c.window, "--renderer", way, "--quit-after-first-frame"}, log);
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
    for (int i = 0; i < c.runs && allOk(); ++i) {
        const Outcome go = game("--quit-on-scene", "TitleScene");
        g.Note(go);
        g.startMs.push_back(go.wallSeconds * 1000.0);
        std::printf("  start   run %d: nekonazo %8.1f ms", i + 1, go.wallSeconds * 1000.0);
        for (int w = 0; w < kBareWayCount; ++w) {
            const Outcome bo = bare(kBareWays[w], -1);
            b[w].Note(bo);
            b[w].startMs.push_back(bo.wallSeconds * 1000.0);
            std::printf("   bare %s %8.1f ms", kBareWays[w], bo.wallSeconds * 1000.0);
        }
        std::printf("\n");
        std::fflush(stdout);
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
        std::printf("a program did not run to its end: no figures\n");
        return 2;
    }

    // The floor: the bare way that starts sooner, all its figures with it.
    const int f = Median(b[1].startMs) < Median(b[0].startMs) ? 1 : 0;
    const double gStart = Median(g.startMs);
    const double gFrame = Median(g.frameMs);
    const double gMb = static_cast<double>(g.peakKb) / 1024.0;
    double bStart[kBareWayCount];
    double bFrame[kBareWayCount];
    double bMb[kBareWayCount];
    for (int w = 0; w < kBareWayCount; ++w) {
        bStart[w] = Median(b[w].startMs);
        bFrame[w] = Median(b[w].frameMs);
        bMb[w] = static_cast<double>(b[w].peakKb) / 1024.0;
    }
    const double startRatio = bStart[f] > 0.0 ? gStart / bStart[f] : 0.0;
    // A bare frame so cheap that it rounds to nothing makes no ratio: fail.
    const double frameRatio = bFrame[f] > 0.0 ? gFrame / bFrame[f] : 1e9;
    const double extraMb = gMb - bMb[f];
    const bool startPass = bStart[f] > 0.0 && startRatio <= kStartRatioLimit;
    const bool framePass = bFrame[f] > 0.0 && frameRatio <= kFrameRatioLimit;
    const bool memoryPass = extraMb <= kMemoryExtraLimitMb;

    auto spread = [](const std::vector<double>& v) {
        return std::to_string(static_cast<int>(Min(v))) + "-" + std::to_string(static_cast<int>(Max(v)));
    };
    std::printf("\nfloor: bare_window --renderer %s (the faster of the two to start)\n", kBareWays[f]);
    char frameLabel[64] = {};
    std::snprintf(frameLabel, sizeof frameLabel, "CPU a frame, frames %lld-%lld (ms)", c.shortFrames + 1, c.longFrames);
    std::printf("\n%-36s %10s %10s %10s %10s %10s  %s\n", "measure", "nekonazo", "bare gpu", "bare soft", "figure",
                "limit", "verdict");
    std::printf("%-36s %10.1f %10.1f %10.1f %9.2fx %9.2fx  %s\n", "start to 1st frame, to exit (ms)", gStart,
                bStart[0], bStart[1], startRatio, kStartRatioLimit, Verdict(startPass));
    std::printf("%-36s %10s %10s %10s\n", "  spread of runs (ms)", spread(g.startMs).c_str(),
                spread(b[0].startMs).c_str(), spread(b[1].startMs).c_str());
    std::printf("%-36s %10.3f %10.3f %10.3f %9.2fx %9.2fx  %s\n", frameLabel, gFrame, bFrame[0], bFrame[1], frameRatio,
                kFrameRatioLimit, Verdict(framePass));
    std::printf("%-36s %10.1f %10.1f %10.1f %+8.1fMB %+8.1fMB  %s\n", "peak resident memory, most (MB)", gMb, bMb[0],
                bMb[1], extraMb, kMemoryExtraLimitMb, Verdict(memoryPass));
    std::printf("\nstart and CPU: medians of the runs; the game's first frame is its first title frame; CPU a frame:\n"
                "the difference of a run of %lld frames and one of %lld, over the frames between; peak memory:\n"
                "the most of any run (the game's at the title)\n",
                c.longFrames, c.shortFrames);
    const bool pass = startPass && framePass && memoryPass;
    std::printf("\n%s\n", pass ? "all limits PASS" : "a limit FAILS");
    return pass ? 0 : 1;
}
