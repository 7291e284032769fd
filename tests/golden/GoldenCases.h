#pragma once
// The golden cases (tests/golden/cases/) at each screen shape of
// shapes.json, and a session that plays one of them, for the tests that look
// at the screens the golden pictures show.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/Session.h"
#include "runner/Runner.h"
#include "runner/Script.h"
#include "tests/support/TestWorld.h"

namespace golden {

struct Shot {
    std::string caseName;
    std::string shape;
    std::string scene;
    std::string script;
    int w = 1080;
    int h = 1920;
    std::optional<engine::Rect> safeArea;
    std::string Name() const { return caseName + "-" + shape; }
    friend void PrintTo(const Shot& s, std::ostream* os) { *os << s.Name(); }
};

// shapes.json names the screen shapes; each file in cases/ is one screen:
// {"name": ..., "scene": optional start scene, "script": [lines]}.
inline std::vector<Shot> LoadCases() {
    namespace fs = std::filesystem;
    std::ifstream in(fs::path(NEKONAZO_GOLDEN_DIR) / "shapes.json");
    const nlohmann::json j = nlohmann::json::parse(in);
    std::vector<fs::path> files;
    for (const auto& f : fs::directory_iterator(fs::path(NEKONAZO_GOLDEN_DIR) / "cases")) {
        if (f.path().extension() == ".json") files.push_back(f.path());
    }
    std::sort(files.begin(), files.end());
    std::vector<Shot> out;
    for (const fs::path& file : files) {
        std::ifstream cin(file);
        const nlohmann::json c = nlohmann::json::parse(cin);
        for (auto it = j["shapes"].begin(); it != j["shapes"].end(); ++it) {
            Shot s;
            s.caseName = c["name"];
            s.shape = it.key();
            s.scene = c.value("scene", "");
            for (const auto& line : c["script"]) s.script += line.get<std::string>() + "\n";
            s.w = it.value()["screen"][0];
            s.h = it.value()["screen"][1];
            if (it.value().contains("safeArea")) {
                const auto& a = it.value()["safeArea"];
                s.safeArea = engine::Rect{a[0], a[1], a[2], a[3]};
            }
            out.push_back(s);
        }
    }
    return out;
}

// The name of a parameterised test of a shot.
inline std::string TestName(const ::testing::TestParamInfo<Shot>& info) {
    std::string n = info.param.Name();
    for (char& c : n) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    }
    return n;
}

// A session that has played a shot's script to its end, where the golden
// picture is taken.
class Played {
public:
    explicit Played(const Shot& shot) {
        app::Options o = testing_support::TestWorld::DefaultOptions();
        o.screenW = shot.w;
        o.screenH = shot.h;
        o.safeArea = shot.safeArea;
        o.scene = shot.scene;
        o.dataDir = dir_.path() / "data";
        session_ = std::make_unique<app::Session>(o, &journal_);
        runner::Runner run(session_->engine(), session_->RunnerHooks());
        session_->Boot();
        run.Run(runner::ParseScript(shot.script));
    }
    app::Session& session() { return *session_; }
    engine::Engine& engine() { return session_->engine(); }

private:
    testing_support::TempDir dir_;
    testing_support::MemoryJournal journal_;
    std::unique_ptr<app::Session> session_;
};

}  // namespace golden
