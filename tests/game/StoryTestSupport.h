#pragma once
// Shared by the story screen tests: a booted world on a copy of the build's
// assets (with a plain stand-in for any scene the flow leads to that the
// build does not hold yet), a direct scene entry and taps by object name.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/ui/EventSystem.h"
#include "tests/game/GameTestSupport.h"

namespace story_test {

using game_test::TestWorld;
namespace fs = std::filesystem;

inline app::Options StoryAssets(const fs::path& dir) {
    game_test::CopyBuildScenes(dir);
    for (const char* scene : {"MapScene", "GameScene", "ClearScene", "TitleScene", "MangaScene"}) {
        const fs::path file = dir / "Scenes" / (std::string(scene) + ".json");
        if (!fs::exists(file)) game_test::WriteText(file, std::string(R"({"scene": ")") + scene + R"(", "objects": []})");
    }
    return game_test::OptionsWithAssets(dir);
}

// Any object of the world with that name, active or not.
inline engine::GameObject* Obj(TestWorld& w, const std::string& name) {
    engine::GameObject* found = nullptr;
    w.engine().Walk([&](engine::GameObject& o) {
        if (found == nullptr && o.name() == name && !o.pendingDestroy()) found = &o;
    }, false);
    return found;
}

// Loads `scene` without the fader at the end of the next frame; returns the
// frame of the load (the screen's set-up runs in the frame after).
inline uint64_t Enter(TestWorld& w, const std::string& scene) {
    return game_test::InFrame(w, [&w, scene] { w.engine().LoadScene(scene); });
}

// A tap on `name` in frame `frame` as the runner delivers it: press, release
// and click, then that frame runs.
inline void TapAt(TestWorld& w, const std::string& name, uint64_t frame) {
    game_test::RunUntilNext(w, frame);
    engine::GameObject* o = Obj(w, name);
    ASSERT_NE(o, nullptr) << name;
    for (engine::PointerEventKind k : {engine::PointerEventKind::Down, engine::PointerEventKind::Up,
                                       engine::PointerEventKind::Click}) {
        w.engine().input().QueueDirect(o, k);
    }
    w.Frames(1);
}

// Names of the events of kind `ev` (their `name` member) since journal index `from`.
inline std::vector<std::string> Names(TestWorld& w, const std::string& ev, size_t from) {
    std::vector<std::string> out;
    for (const auto& e : game_test::EventsSince(w.journal(), ev, from)) out.push_back(e.members.value("name", ""));
    return out;
}

}  // namespace story_test
