// The command line: what each option sets, and the clear refusal of what it
// cannot take.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/Options.h"

namespace {

// Feeds argument lists to app::ParseOptions, checking either the Options it returns or the
// std::invalid_argument it throws, and then checks which folder app::AssetsDirFor picks for a
// program path. Parse stands in for the shell: it puts a program name first, as argv[0], and only
// then collects pointers, because the insert can move the strings. The pointers lead into its own
// copy of the arguments and end with the call, and no null pointer closes the array, so the parser
// has to go by the count. The asset test parses nothing and works on real folders under the test
// temp directory.
app::Options Parse(std::vector<std::string> args) {
    args.insert(args.begin(), "nekonazo");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    return app::ParseOptions(static_cast<int>(argv.size()), argv.data());
}

TEST(Options, EachOptionSetsWhatItSays) {
    struct Case {
        std::vector<std::string> args;
        // A predicate rather than a whole expected Options, so a row looks at the fields it is
        // about and stays valid when other defaults change.
        std::function<bool(const app::Options&)> holds;
        const char* what;
    };
    // The seed row holds 2^64 - 1, which a parser going through a signed 64-bit number or a double
    // could not return exactly.
    const Case cases[] = {
        {{}, [](const app::Options& o) { return !o.headless && o.renderer == "auto" && o.windowW == 0 && !o.mute; },
         "defaults"},
        {{"--window", "540x960"}, [](const app::Options& o) { return o.windowW == 540 && o.windowH == 960; }, "window"},
        {{"--fullscreen", "--mute"}, [](const app::Options& o) { return o.fullscreen && o.mute; }, "switches"},
        {{"--renderer", "software"}, [](const app::Options& o) { return o.renderer == "software"; }, "renderer"},
        {{"--renderer", "gpu"}, [](const app::Options& o) { return o.renderer == "gpu"; }, "renderer gpu"},
        {{"--renderer", "gl"}, [](const app::Options& o) { return o.renderer == "gl"; }, "renderer gl"},
        {{"--language", "French"}, [](const app::Options& o) { return o.language == "French"; }, "language"},
        {{"--data-dir", "/tmp/x"}, [](const app::Options& o) { return o.dataDir == "/tmp/x"; }, "data folder"},
        {{"--assets", "/srv/other-assets"}, [](const app::Options& o) { return o.assets == "/srv/other-assets"; },
         "assets folder over the one found from the program's place"},
        {{"--headless", "--script", "-", "--screen", "1080x2340", "--safe-area", "0,80,1080,2180"},
         [](const app::Options& o) {
             // The safe area is tested for presence before it is read. Its 80 + 2180 = 2260 stays
             // within the screen's height of 2340.
             return o.headless && o.script == "-" && o.screenH == 2340 && o.safeArea && o.safeArea->y == 80.0f;
         },
         "headless"},
        {{"--quit-after-frames", "12", "--quit-on-scene", "TitleScene"},
         [](const app::Options& o) { return o.quitAfterFrames == 12 && o.quitOnScene == "TitleScene"; }, "quits"},
        {{"--seed", "18446744073709551615"}, [](const app::Options& o) { return o.seed == 18446744073709551615ull; },
         "largest seed"},
        {{"--headless", "--version"}, [](const app::Options& o) { return o.version; }, "version needs no script"},
    };
    // Nothing is caught here: if Parse throws, the test ends at that row and the later ones are
    // not run.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(c.holds(Parse(c.args)));
    }
}

TEST(Options, WhatCannotBeTakenIsRefusedNamingTheOption) {
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    // Size text is split before its numbers are checked: "540" fails as a shape, while "0x960" has
    // the shape and fails on its width, quoted alone as "0". The safe area 0,0,200,50 fits a
    // 100x100 screen in height but not in width, and one side is enough for refusal.
    const Case cases[] = {
        {{"--frobnicate"}, "unknown option \"--frobnicate\""},
        {{"--window"}, "--window needs a value"},
        {{"--window", "540"}, "--window: \"540\" is not WxH"},
        {{"--window", "0x960"}, "--window: \"0\" is not a whole number"},
        {{"--renderer", "vulkan"}, "--renderer: \"vulkan\" is not auto, gpu, software or gl"},
        {{"--language", ""}, "--language needs a name"},
        {{"--seed", "-1"}, "--seed: \"-1\" is not a whole number"},
        {{"--headless"}, "--headless needs --script FILE"},
        {{"--screen", "100x100", "--safe-area", "0,0,200,50"}, "--safe-area lies outside the screen"},
        {{"--quit-after-frames", "soon"}, "--quit-after-frames: \"soon\" is not a whole number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        try {
            // Returning at all is the failure. Another exception type would pass the handler by
            // and end the test.
            Parse(c.args);
            ADD_FAILURE() << "taken";
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

}  // namespace

// The asset folder from the program's place: the build folder's beside it
// first, then the installed one of its prefix, wherever that prefix lies.
TEST(Options, AssetsAreFoundFromTheProgramsPlace) {
    namespace fs = std::filesystem;
    // The folder's name is fixed, so leftovers of an interrupted run are removed first; a stray
    // folder could change which candidate is found.
    const fs::path root = fs::path(::testing::TempDir()) / "nekonazo-assets-place";
    fs::remove_all(root);
    struct Case {
        std::vector<std::string> dirs;  // made under root
        std::string exe;                // the program, under root
        std::string found;              // the folder it is given, under root
        const char* what;
    };
    // Each row has a top folder of its own, so none sees another's folders. The program file
    // itself is never made: the path alone decides. With neither candidate present the answer is
    // still the one beside the program, so a returned folder need not exist.
    const Case cases[] = {
        {{"build/assets"}, "build/nekonazo", "build/assets", "build folder"},
        {{"usr/bin", "usr/share/nekonazo"}, "usr/bin/nekonazo", "usr/share/nekonazo", "installed"},
        {{"moved/prefix/bin", "moved/prefix/share/nekonazo"}, "moved/prefix/bin/nekonazo",
         "moved/prefix/share/nekonazo", "moved prefix"},
        {{"both/bin/assets", "both/share/nekonazo"}, "both/bin/nekonazo", "both/bin/assets", "beside first"},
        {{"none/bin"}, "none/bin/nekonazo", "none/bin/assets", "neither: beside, for the error"},
        {{"file/bin", "file/share"}, "file/bin/nekonazo", "file/bin/assets", "a file is no folder"},
    };
    for (const Case& c : cases) {
        for (const std::string& d : c.dirs) fs::create_directories(root / d);
        // The row is recognised by its label, so changing the label there means changing it here
        // too; otherwise no file is written and the row merely repeats the "neither" case. The
        // parent folder must already exist, and the temporary stream closes before the lookup.
        if (std::string(c.what) == "a file is no folder") std::ofstream(root / "file/share/nekonazo") << "x";
        EXPECT_EQ(app::AssetsDirFor(root / c.exe), root / c.found) << c.what;
    }
    fs::remove_all(root);
}
