// The whole road (tests/road/whole_road.txt) played in the game's window,
// from an empty data folder, silent: the peak resident memory of the program
// against its limit, and per scene the picture memory the window holds
// decoded, from the lines it writes with --verbose
// ("decoded pictures after SCENE: TOTAL KiB (...)", bench/decoded_pictures.h)
// and the scene events of its journal. A scripted window holds 60 frames a
// second, so the road takes as long as a player's would without pauses.
// Exits 1 when the memory limit fails, 2 when the road did not run to its
// end or the decoded-picture lines could not be read.
// bench/window_road.sh runs it under a virtual display.
//
//   window_road [--game PATH] [--script FILE] [--window WxH] [--renderer NAME]

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/decoded_pictures.h"
#include "bench/process.h"

namespace {

namespace fs = std::filesystem;

constexpr double kPeakLimitMb = 100.0;
// Entries shown per scene in the table.
constexpr size_t kLargestShown = 3;

struct Config {
    std::string game = NEKONAZO_BINARY;
    std::string script = NEKONAZO_ROAD_SCRIPT;
    std::string window = "540x960";
    std::string renderer;
};

bool Parse(int argc, char** argv, Config& c) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (i + 1 >= argc) return false;
        const std::string v = argv[++i];
        if (a == "--game") {
            c.game = v;
        } else if (a == "--script") {
            c.script = v;
        } else if (a == "--window") {
            c.window = v;
        } else if (a == "--renderer") {
            c.renderer = v;
        } else {
            return false;
        }
    }
    return true;
}

std::string Kib(long kib) { return kib < 0 ? "-" : std::to_string(kib); }

}  // namespace

int main(int argc, char** argv) {
    Config c;
    if (!Parse(argc, argv, c)) {
        std::fprintf(stderr, "usage: window_road [--game PATH] [--script FILE] [--window WxH] [--renderer NAME]\n");
        return 2;
    }
    ::setenv("SDL_AUDIODRIVER", "dummy", 0);
    const fs::path tmp = fs::temp_directory_path() / ("nekonazo-window-road-" + std::to_string(::getpid()));
    fs::remove_all(tmp);
    fs::create_directories(tmp);
    const std::string log = (tmp / "output.txt").string();
    const std::string journal = (tmp / "journal.jsonl").string();
    std::vector<std::string> args = {c.game,     "--window",   c.window,
                                      "--mute",   "--verbose",  "--script",
                                      c.script,   "--data-dir", (tmp / "data").string(),
                                      "--journal", journal};
    if (!c.renderer.empty()) {
        args.push_back("--renderer");
        args.push_back(c.renderer);
    }
    std::printf("window road benchmark: %s in a %s window, --mute%s%s, from an empty data folder\n",
                fs::path(c.script).filename().c_str(), c.window.c_str(), c.renderer.empty() ? "" : " --renderer ",
                c.renderer.c_str());
    std::printf("  (a scripted window holds 60 frames a second: this takes minutes)\n");
    std::fflush(stdout);

    const bench::ProcessResult run = bench::RunProcess(args, log);
    auto cleanUp = [&] {
        std::error_code ec;
        fs::remove_all(tmp, ec);
    };
    if (!run.ok()) {
        bench::ReportFailure(stderr, "window_road: the game", run, log);
        std::printf("the whole road did not run to its end in the window: no figures\n");
        cleanUp();
        return 2;
    }
    std::ifstream journalIn(journal);
    const std::vector<std::string> scenes = bench::ScenesEntered(journalIn);
    std::ifstream output(log);
    const bench::RoadPictures road = bench::SummarisePictures(scenes, output);
    cleanUp();

    std::printf("  played in %.1f s wall, %.1f s CPU (user %.1f, system %.1f); %zu scene loads\n", run.wallSeconds,
                run.cpuSeconds(), run.userSeconds, run.systemSeconds, scenes.size());

    std::printf("\npicture memory held decoded after each scene's first frame (KiB)\n");
    std::printf("%-16s %7s %7s %12s  %s\n", "scene", "entered", "lines", "max decoded", "largest entries at the max");
    for (const bench::SceneFigures& f : road.scenes) {
        const std::string largest = bench::LargestEntries(f, kLargestShown);
        std::printf("%-16s %7d %7d %12s  %s\n", f.scene.c_str(), f.entered, f.lines, Kib(f.maxKib).c_str(),
                    largest.empty() ? "-" : largest.c_str());
    }
    if (road.decodedLines == 0 && road.malformed.empty()) {
        std::printf("no decoded-picture lines in the game's output: the picture memory per scene is not known\n");
    } else {
        std::printf("%d decoded-picture lines read\n", road.decodedLines);
    }
    for (const auto& [line, why] : road.malformed) {
        std::printf("malformed decoded-picture line (%s):\n  %s\n", why.c_str(), line.c_str());
    }

    const double peakMb = run.peakRssMb();
    const bool pass = peakMb <= kPeakLimitMb;
    std::printf("\n%-40s %10s %10s  %s\n", "measure", "figure", "limit", "verdict");
    std::printf("%-40s %10.1f %10.1f  %s\n", "peak resident memory, whole road (MB)", peakMb, kPeakLimitMb,
                pass ? "PASS" : "FAIL");
    const std::string note = bench::PeakNote("the game", run);
    if (!note.empty()) std::printf("%s\n", note.c_str());
    if (!road.malformed.empty()) {
        std::printf("\n%zu decoded-picture lines could not be read: the table above is not whole\n",
                    road.malformed.size());
    }
    if (!pass) return 1;
    return road.malformed.empty() ? 0 : 2;
}
