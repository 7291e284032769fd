#pragma once
// A booted world for the stage map and its popups: the build's assets in a
// folder of its own, with the riddle and title scenes replaced by empty
// stand-ins so that leaving the map shows only as a scene event; taps by
// object name and small journal queries.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "boot/BlackOutController.h"
#include "boot/LayoutController.h"
#include "engine/prefs/Prefs.h"
#include "engine/scene/Resources.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Ui.h"
#include "tests/game/GameTestSupport.h"

namespace map_test {

namespace fs = std::filesystem;
using game_test::TempDir;
using game_test::TestWorld;

inline fs::path MapAssets(const fs::path& dir) {
    const fs::path assets = dir / "assets";
    fs::copy(NEKONAZO_TEST_ASSETS, assets, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    for (const std::string s : {"TitleScene", "GameScene"}) {
        game_test::WriteText(assets / "Scenes" / (s + ".json"),
                             "{\"scene\": \"" + s + "\", \"objects\": [ {\"name\": \"" + s + "Stub\"} ]}");
    }
    return assets;
}

inline app::Options MapOptions(const fs::path& assets, const std::string& language) {
    app::Options o = game_test::OptionsWithAssets(assets);
    o.language = language;
    return o;
}

class MapWorld {
public:
    explicit MapWorld(const std::string& language = "Japanese")
        : assets_(MapAssets(dir_.path())), world_(MapOptions(assets_, language)) {
        game_test::BootToTitle(world_);
    }

    TestWorld& w() { return world_; }
    engine::Engine& e() { return world_.engine(); }
    const fs::path& assets() const { return assets_; }
    engine::Prefs& prefs() { return e().prefs(); }

    // Changes to the map through the fader and runs until it is up and the
    // fader idle; returns the frame of the scene load.
    uint64_t EnterMap() {
        InFrameChange("MapScene");
        uint64_t loaded = 0;
        EXPECT_TRUE(world_.RunUntil([&] {
            if (e().sceneName() == "MapScene" && loaded == 0) loaded = e().frame() - 1;
            return e().sceneName() == "MapScene" && !game::BlackOutController::isBlackOuting;
        })) << "did not reach the map";
        return loaded;
    }

    void InFrameChange(const std::string& scene) {
        game_test::InFrame(world_, [scene] { game::LayoutController::ChangeScene(scene); });
    }

    // A tap on the active object `name` in the next frame, which it runs;
    // returns that frame's number.
    uint64_t Tap(const std::string& name) {
        engine::GameObject* o = e().Find(name);
        EXPECT_NE(o, nullptr) << name;
        const uint64_t f = e().frame();
        if (o == nullptr) return f;
        engine::EventSystem& in = e().input();
        in.QueueDirect(o, engine::PointerEventKind::Down);
        in.QueueDirect(o, engine::PointerEventKind::Up);
        in.QueueDirect(o, engine::PointerEventKind::Click);
        world_.Frames(1);
        return f;
    }

    size_t Mark() { return world_.journal().events.size(); }

    // The `member` of every `ev` event since `from`.
    std::vector<std::string> Names(const std::string& ev, size_t from, const std::string& member = "name") {
        std::vector<std::string> out;
        for (const auto& x : game_test::EventsSince(world_.journal(), ev, from)) out.push_back(x.members.value(member, ""));
        return out;
    }

    // The first `scene` event since `from`, or none.
    std::optional<testing_support::Event> SceneEvent(size_t from) {
        for (const auto& x : game_test::EventsSince(world_.journal(), "scene", from)) return x;
        return std::nullopt;
    }

    std::string TextOf(const std::string& name) {
        engine::GameObject* o = e().Find(name);
        if (o == nullptr) return "<absent>";
        auto* t = o->GetComponent<engine::Text>();
        return t != nullptr ? t->text : "<no text>";
    }

    std::string SpriteOf(const std::string& name) {
        engine::GameObject* o = e().Find(name);
        if (o == nullptr) return "<absent>";
        auto* i = o->GetComponent<engine::Image>();
        return i != nullptr && i->sprite != nullptr ? i->sprite->name : "<none>";
    }

private:
    TempDir dir_;
    fs::path assets_;
    TestWorld world_;
};

}  // namespace map_test
