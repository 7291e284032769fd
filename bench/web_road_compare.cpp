// The whole road (tests/road/whole_road.txt) played by the WebAssembly
// runner under node next to the native runner, on the same machine, in the
// same temporary folder, round after round: each round runs every program
// once, afresh and from an empty data folder. What is measured is the CPU
// time (user + system, all threads) of each whole process, as wait4 gives
// it; the figures are medians over the rounds. Beside the two roads, what
// the web's figure holds that is not the game's: node starting an empty
// program, node compiling the runner's module alone (WebAssembly.Module,
// as node compiles it by default), and the runner's start (node, its glue,
// its module compiled and instantiated, main until --version answers).
//
// Every program runs in the same small environment: PATH, HOME, TMPDIR and
// the locale, as they are here, and nothing else of the measuring machine's
// settings. Node reads some of those at every start for work the runner
// never asks for (NODE_EXTRA_CA_CERTS has it read and parse a bundle of
// certificates, tens of milliseconds; NODE_OPTIONS may add flags); node
// starting the empty program in this process's whole environment is
// measured beside the rest, so that what such settings cost is seen, not
// hidden.
//
// The limit: the web's whole road (the whole process: what a user pays) at
// most 3 times the native's. Exits 1 when it fails, 2 when a program could
// not be run or did not end well. bench/web_road.sh runs it.
//
//   web_road_compare [--native PATH] [--node PATH] [--web-runner JS]
//                    [--script PATH] [--assets DIR] [--runs N]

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

constexpr double kRatioLimit = 3.0;

struct Config {
    std::string native = NEKONAZO_BINARY;
    std::string node = NEKONAZO_NODE;
    std::string webRunner = NEKONAZO_WEB_RUNNER;
    std::string script = NEKONAZO_ROAD_SCRIPT;
    // The native build's, which both read.
    std::string assets = NEKONAZO_ASSETS;
    int runs = 9;
};

// One kind of run, and the CPU seconds and peak memory of each of its runs.
struct Series {
    std::string name;
    std::vector<std::string> args;
    bool road = false;
    // Run in this process's own environment instead of the small one.
    bool ownEnvironment = false;
    std::vector<double> cpu;
    std::vector<double> wall;
    long peakKb = 0;
};

double Median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

bool ParseArgs(int argc, char** argv, Config& config) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--native" && hasValue) {
            config.native = argv[++i];
        } else if (a == "--node" && hasValue) {
            config.node = argv[++i];
        } else if (a == "--web-runner" && hasValue) {
            config.webRunner = argv[++i];
        } else if (a == "--script" && hasValue) {
            config.script = argv[++i];
        } else if (a == "--assets" && hasValue) {
            config.assets = argv[++i];
        } else if (a == "--runs" && hasValue) {
            config.runs = std::atoi(argv[++i]);
            if (config.runs < 1) return false;
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Config config;
    if (!ParseArgs(argc, argv, config)) {
        std::fprintf(stderr,
                     "usage: web_road_compare [--native PATH] [--node PATH] [--web-runner JS] [--script PATH] "
                     "[--assets DIR] [--runs N]\n");
        return 2;
    }
    for (const std::string& file : {config.native, config.node, config.webRunner, config.script, config.assets}) {
        if (!fs::exists(file)) {
            std::fprintf(stderr, "web_road_compare: %s is missing (the web runner: cmake --preset web && "
                                 "cmake --build --preset web)\n",
                         file.c_str());
            return 2;
        }
    }
    const fs::path dir = fs::temp_directory_path() / ("nekonazo-web-road-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string empty = (dir / "empty.js").string();
    std::ofstream(empty) << "";
    const std::string compile = (dir / "compile.js").string();
    std::ofstream(compile) << "new WebAssembly.Module(require('fs').readFileSync(process.argv[2]));\n";
    fs::path wasm = config.webRunner;
    wasm.replace_extension(".wasm");
    const std::string journal = (dir / "journal.jsonl").string();
    const std::string data = (dir / "data").string();
    const std::string log = (dir / "output.txt").string();
    const std::vector<std::string> road = {"--headless", "--script", config.script, "--journal", journal, "--data-dir",
                                           data,         "--assets",  config.assets};

    std::vector<Series> series = {
        {"native road", {config.native}, true},
        {"web road (node)", {config.node, config.webRunner}, true},
        {"node, empty program", {config.node, empty}},
        {"node, module compiled", {config.node, compile, wasm.string()}},
        {"web runner, --version", {config.node, config.webRunner, "--version"}},
        {"node, empty, machine env", {config.node, empty}, false, true},
    };
    const std::vector<std::string> environment = bench::EnvironmentOf({"PATH", "HOME", "TMPDIR", "LANG", "LC_ALL"});
    for (Series& s : series) {
        if (s.road) s.args.insert(s.args.end(), road.begin(), road.end());
    }

    int status = 0;
    for (int round = 0; round < config.runs && status == 0; ++round) {
        for (Series& s : series) {
            // Every road starts from an empty data folder, as a first start does.
            fs::remove_all(data);
            const bench::ProcessResult run = bench::RunProcess(s.args, log, s.ownEnvironment ? nullptr : &environment);
            if (!run.ok()) {
                bench::ReportFailure(stderr, "web_road_compare: " + s.name, run, log);
                status = 2;
                break;
            }
            s.cpu.push_back(run.cpuSeconds());
            s.wall.push_back(run.wallSeconds);
            s.peakKb = std::max(s.peakKb, run.peakRssKb);
        }
    }
    fs::remove_all(dir);
    if (status != 0) return status;

    const double native = Median(series[0].cpu);
    const double web = Median(series[1].cpu);
    const double nodeEmpty = Median(series[2].cpu);
    std::printf("%d rounds, in %s; CPU (user + system) of each whole process, median (min - max)\n", config.runs,
                fs::temp_directory_path().c_str());
    std::printf("environment: PATH, HOME, TMPDIR, LANG, LC_ALL only (machine env: all of this process's)\n");
    std::printf("%-24s %9s %17s %9s %9s %9s\n", "", "CPU s", "", "x native", "wall s", "peak MB");
    for (const Series& s : series) {
        const auto [lo, hi] = std::minmax_element(s.cpu.begin(), s.cpu.end());
        std::printf("%-24s %9.3f (%6.3f - %6.3f) %9.2f %9.3f %9.1f\n", s.name.c_str(), Median(s.cpu), *lo, *hi,
                    native > 0 ? Median(s.cpu) / native : 0.0, Median(s.wall), static_cast<double>(s.peakKb) / 1024.0);
    }
    const double ratio = native > 0 ? web / native : 0.0;
    std::printf("web road without node's own start (web road - empty program): %.3f s, %.2f x native\n",
                web - nodeEmpty, native > 0 ? (web - nodeEmpty) / native : 0.0);
    const bool pass = ratio <= kRatioLimit;
    std::printf("web road / native road: %.2f x (limit %.1f x, node's start included): %s\n", ratio, kRatioLimit,
                pass ? "PASS" : "FAIL");
    return pass ? 0 : 1;
}
