/*
 * Runs the game in two ways: as a session stepped frame by frame, or as a whole scripted run whose
 * journal is read back from its file.
 */
#include "tests/support/TestWorld.h"

#include <fstream>
#include <sstream>

#include "app/Headless.h"

namespace testing_support {

app::Options TestWorld::DefaultOptions() {
    app::Options o;
    o.headless = true;
    o.language = "Japanese";
    o.assets = NEKONAZO_TEST_ASSETS;
    return o;
}

TestWorld::TestWorld(app::Options options) {
    if (options.dataDir.empty()) options.dataDir = data_.path();
    session_ = std::make_unique<app::Session>(options, &journal_);
}

// Ends the session while its journal and data folder still exist.
TestWorld::~TestWorld() { session_.reset(); }

void TestWorld::Frames(int n) {
    for (int i = 0; i < n; ++i) engine().RunFrame();
}

RunResult RunScript(const std::string& script, app::Options o) {
    TempDir dir;
    const std::filesystem::path scriptFile = dir.path() / "s.txt";
    // The temporary stream closes with this statement, so the script is on disk before the run.
    std::ofstream(scriptFile) << script;
    o.script = scriptFile.string();
    o.journal = (dir.path() / "j.jsonl").string();
    if (o.dataDir.empty()) o.dataDir = dir.path() / "data";
    std::ostringstream err;
    RunResult r;
    r.status = app::RunHeadless(o, err);
    r.err = err.str();
    // Read before returning, since `dir` removes its folder then.
    std::ifstream in(o.journal);
    std::string line;
    while (std::getline(in, line)) r.journal.push_back(nlohmann::json::parse(line));
    return r;
}

}  // namespace testing_support
