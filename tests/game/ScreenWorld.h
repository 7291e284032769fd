#pragma once
// A booted world for the riddle and result screens: the build's assets in a
// folder of its own, with the scenes around them (title, map, hint, manga)
// replaced by empty stand-ins, so that a route leaves a scene event and
// nothing else; taps by object name and journal queries.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "boot/BlackOutController.h"
#include "boot/LayoutController.h"
#include "engine/ui/EventSystem.h"
#include "tests/game/GameTestSupport.h"

namespace game_test {

inline void WriteStubScene(const fs::path& assets, const std::string& name) {
    WriteText(assets / "Scenes" / (name + ".json"),
              "{\"scene\": \"" + name + "\", \"objects\": [ {\"name\": \"" + name + "Stub\"} ]}");
}

// The build's asset folder copied into `dir`, with stand-in neighbour scenes.
inline fs::path ScreenAssets(const fs::path& dir) {
    const fs::path assets = dir / "assets";
    fs::copy(NEKONAZO_TEST_ASSETS, assets, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    for (const char* s : {"TitleScene", "MapScene", "HintScene", "MangaScene", "ClearScene"}) WriteStubScene(assets, s);
    return assets;
}

class ScreenWorld {
public:
    ScreenWorld() : assets_(ScreenAssets(dir_.path())), world_(OptionsWithAssets(assets_)) {}
    explicit ScreenWorld(const std::function<void(const fs::path&)>& prepare)
        : assets_(Prepared(dir_.path(), prepare)), world_(OptionsWithAssets(assets_)) {}

    TestWorld& w() { return world_; }
    engine::Engine& e() { return world_.engine(); }
    const fs::path& assets() const { return assets_; }

    void Boot() { BootToTitle(world_); }

    // Changes to `scene` through the fader, as a screen does, and runs until
    // it is up and the fader idle. Returns the journal index at the change.
    size_t Enter(const std::string& scene) {
        const size_t mark = world_.journal().events.size();
        InFrame(world_, [scene] { game::LayoutController::ChangeScene(scene); });
        EXPECT_TRUE(world_.RunUntil([&] { return e().sceneName() == scene && !game::BlackOutController::isBlackOuting; }))
            << "did not reach " << scene;
        return mark;
    }

    // A tap on the active object `name` in the next frame, which it runs.
    void Tap(const std::string& name) {
        engine::GameObject* o = e().Find(name);
        ASSERT_NE(o, nullptr) << name;
        engine::EventSystem& in = e().input();
        in.QueueDirect(o, engine::PointerEventKind::Down);
        in.QueueDirect(o, engine::PointerEventKind::Up);
        in.QueueDirect(o, engine::PointerEventKind::Click);
        world_.Frames(1);
    }

    size_t Mark() { return world_.journal().events.size(); }

    std::vector<std::string> Names(const std::string& ev, size_t from, const std::string& member = "name") {
        std::vector<std::string> out;
        for (const auto& x : EventsSince(world_.journal(), ev, from)) out.push_back(x.members.value(member, ""));
        return out;
    }

    // Calls of the mediation SDK's interstitial since `from`.
    int Interstitials(size_t from) {
        int n = 0;
        for (const auto& x : EventsSince(world_.journal(), "ad", from)) n += x.members.value("call", "") == "showInterstitial" ? 1 : 0;
        return n;
    }

    // Whether a banner view of `size` ("banner" or "medium-rectangle") got
    // `call` ("show" or "hide") since `from`, and which it got last.
    std::string LastBannerCall(const std::string& size, size_t from) {
        std::string last;
        for (const auto& x : EventsSince(world_.journal(), "ad", from)) {
            if (x.members.value("sdk", "") != "banner") continue;
            const auto& args = x.members.value("args", nlohmann::json::array());
            if (args.size() >= 2 && args[1] == size) last = x.members.value("call", "");
        }
        return last;
    }

private:
    static fs::path Prepared(const fs::path& dir, const std::function<void(const fs::path&)>& prepare) {
        fs::path a = ScreenAssets(dir);
        prepare(a);
        return a;
    }
    TempDir dir_;
    fs::path assets_;
    TestWorld world_;
};

}  // namespace game_test
