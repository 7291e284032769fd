#pragma once
// Shared by the hint screen and video popup tests: a world on a copy of the
// build's assets with a plain riddle scene to go back to, taps by name, and
// small readers of texts, sprites and journal events.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Resources.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Ui.h"
#include "sdk/standin/AdStandIns.h"
#include "tests/game/GameTestSupport.h"

namespace hint_test {

using game_test::TempDir;
using game_test::TestWorld;

// A world whose assets are the build's plus `extra` scene files (name, json).
struct World {
    explicit World(const std::string& language = "Japanese",
                   const std::vector<std::pair<std::string, std::string>>& extra = {}) {
        game_test::CopyBuildScenes(assets.path());
        // Effects are stopped only when they really play, so the sounds come along.
        game_test::fs::copy(game_test::fs::path(NEKONAZO_TEST_ASSETS) / "Sounds", assets.path() / "Sounds",
                            game_test::fs::copy_options::recursive | game_test::fs::copy_options::overwrite_existing);
        // The riddle scene belongs to another screen; the back button only needs a scene of that name.
        game_test::WriteText(assets.path() / "Scenes" / "GameScene.json",
                             R"({"scene": "GameScene", "objects": [{"name": "Plain"}]})");
        for (const auto& [file, json] : extra) game_test::WriteText(assets.path() / file, json);
        app::Options o = game_test::OptionsWithAssets(assets.path());
        o.language = language;
        w = std::make_unique<TestWorld>(o);
        game_test::BootToTitle(*w);
    }
    World(const World&) = delete;
    World& operator=(const World&) = delete;
    engine::Engine& e() { return w->engine(); }
    testing_support::MemoryJournal& j() { return w->journal(); }
    size_t mark() const { return w->journal().events.size(); }

    TempDir assets;
    std::unique_ptr<TestWorld> w;
};

inline sdk::StandInMediation& Mediation() { return dynamic_cast<sdk::StandInMediation&>(sdk::Mediation()); }

// The active object named `name`, failing the test when there is none.
inline engine::GameObject& Named(engine::Engine& e, const std::string& name) {
    engine::GameObject* o = e.Find(name);
    if (o == nullptr) {
        ADD_FAILURE() << "no active object " << name;
        throw std::runtime_error("no active object " + name);
    }
    return *o;
}

// Queues a whole tap (down, up, click) on `name` for the next frame; `times` taps in that one frame.
inline void QueueTap(engine::Engine& e, const std::string& name, int times = 1) {
    engine::GameObject& o = Named(e, name);
    for (int i = 0; i < times; ++i) {
        e.input().QueueDirect(&o, engine::PointerEventKind::Down);
        e.input().QueueDirect(&o, engine::PointerEventKind::Up);
        e.input().QueueDirect(&o, engine::PointerEventKind::Click);
    }
}

// Taps `name` in the next frame and runs it; returns that frame's number.
inline uint64_t Tap(World& world, const std::string& name, int times = 1) {
    const uint64_t f = world.e().frame();
    QueueTap(world.e(), name, times);
    world.w->Frames(1);
    return f;
}

// The object `name` anywhere in the world, active or not.
inline engine::GameObject* Any(engine::Engine& e, const std::string& name) {
    engine::GameObject* found = nullptr;
    e.Walk(
        [&](engine::GameObject& o) {
            if (found == nullptr && o.name() == name && !o.pendingDestroy()) found = &o;
        },
        false);
    return found;
}

inline std::string TextOf(engine::Engine& e, const std::string& name) {
    engine::GameObject* o = Any(e, name);
    if (o == nullptr) return "<missing " + name + ">";
    auto* t = o->GetComponent<engine::Text>();
    return t != nullptr ? t->text : "<no text on " + name + ">";
}

inline std::string SpriteOf(engine::Engine& e, const std::string& name) {
    engine::GameObject* o = Any(e, name);
    if (o == nullptr) return "<missing " + name + ">";
    auto* img = o->GetComponent<engine::Image>();
    if (img == nullptr) return "<no image on " + name + ">";
    return img->sprite != nullptr ? img->sprite->name : "";
}

inline bool ActiveSelf(engine::Engine& e, const std::string& name) {
    engine::GameObject* o = Any(e, name);
    return o != nullptr && o->activeSelf();
}

// The `ad` calls from journal index `from`, as "call" or "call size" for banners.
inline std::vector<std::string> AdCalls(const testing_support::MemoryJournal& j, size_t from) {
    std::vector<std::string> out;
    for (const auto& ev : game_test::EventsSince(j, "ad", from)) {
        std::string s = ev.members.value("call", "");
        if (ev.members.value("sdk", "") == "banner") s += " " + ev.members["args"][1].get<std::string>();
        if (ev.members.value("sdk", "") == "network") s = "network " + s;
        out.push_back(s);
    }
    return out;
}

inline int Count(const std::vector<std::string>& v, const std::string& s) {
    int n = 0;
    for (const auto& x : v) n += x == s ? 1 : 0;
    return n;
}

// Names of the `se` starts from journal index `from`.
inline std::vector<std::string> EffectStarts(const testing_support::MemoryJournal& j, size_t from) {
    std::vector<std::string> out;
    for (const auto& ev : game_test::EventsSince(j, "se", from)) out.push_back(ev.members.value("name", ""));
    return out;
}

}  // namespace hint_test
