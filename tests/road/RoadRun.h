#pragma once
// What the in-process road tests share: the whole road's commands and the
// options of a run of it at a given screen size.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/Options.h"
#include "runner/Script.h"
#include "tests/support/TestWorld.h"

namespace road_support {

// The commands of tests/road/whole_road.txt; a test fails if it cannot be read.
inline std::vector<runner::Command> WholeRoadScript() {
    std::string text;
    std::string why;
    EXPECT_TRUE(runner::ReadScriptFile(NEKONAZO_ROAD_SCRIPT, text, why)) << why;
    return runner::ParseScript(text);
}

// A run on a w x h screen keeping its data in `dataDir`.
inline app::Options RoadOptions(const std::filesystem::path& dataDir, int w, int h) {
    app::Options o = testing_support::TestWorld::DefaultOptions();
    o.screenW = w;
    o.screenH = h;
    o.dataDir = dataDir;
    return o;
}

}  // namespace road_support
