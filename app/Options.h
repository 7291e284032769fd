#pragma once
// Command-line options of the program, for both faces: the headless runner
// and the window.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "engine/core/Math.h"

namespace app {

struct Options {
    bool headless = false;
    bool help = false;
    bool version = false;
    std::string script;
    std::string journal;
    std::filesystem::path dataDir;
    std::filesystem::path assets;
    std::string language;
    int screenW = 1080;
    int screenH = 1920;
    std::optional<engine::Rect> safeArea;
    uint64_t seed = 20261222;
    std::string scene;
    // Window options.
    int windowW = 0;
    int windowH = 0;
    bool fullscreen = false;
    bool mute = false;
    // How the window draws: "auto", "gpu" (the graphics card, through SDL's
    // accelerated renderer), "software" (on the processor, repainting only
    // what changed) or "gl" (OpenGL ES 2, as a browser's WebGL draws).
    std::string renderer = "auto";
    long long quitAfterFrames = -1;
    std::string quitOnScene;
    bool verbose = false;
};

// Throws std::invalid_argument with a message for the player.
Options ParseOptions(int argc, char** argv);
std::string UsageText();

// The device language, as the engine names it in English, from a locale
// string such as "ja_JP.UTF-8" (empty or "C": English).
std::string LanguageFromLocale(const std::string& locale);
// The user's data folder for the game (XDG).
std::filesystem::path DefaultDataDir();
// The asset folder of the program at EXE: assets/ beside it (the build
// folder), else the installed one, share/nekonazo of its prefix (the
// program in bin/). Neither there: the build folder's, for the error.
std::filesystem::path AssetsDirFor(const std::filesystem::path& exe);
// The asset folder of this program (/proc/self/exe).
std::filesystem::path DefaultAssetsDir();

}  // namespace app
