#pragma once
// Shared by the title and review popup tests: an asset folder like the
// build's whose map and manga scenes are empty stand-ins, a world booted to
// the title with chosen stored values, taps by object name and journal
// queries by frame.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/prefs/Prefs.h"
#include "engine/ui/EventSystem.h"
#include "tests/game/GameTestSupport.h"

namespace title_test {

namespace fs = std::filesystem;
using game_test::TempDir;
using game_test::TestWorld;
using testing_support::Event;

class TitleAssets {
public:
    TitleAssets() {
        game_test::CopyBuildScenes(dir.path());
        const fs::path build = NEKONAZO_TEST_ASSETS;
        fs::copy(build / "Sounds", dir.path() / "Sounds",
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        for (const char* scene : {"MapScene", "MangaScene"}) {
            game_test::WriteText(dir.path() / "Scenes" / (std::string(scene) + ".json"),
                                 std::string(R"({"scene": ")") + scene + R"(", "objects": [{"name": "Stand-in"}]})");
        }
    }
    TempDir dir;
};

// Logo animation length in frames: its hook fires this many frames after
// the title's scene event.
inline constexpr uint64_t kLogoFrames = 96;

class TitleFixture : public ::testing::Test {
protected:
    TitleFixture() : world_(game_test::OptionsWithAssets(assets_.dir.path())) {}

    // Stores `prefs` as a device that has them would hold them, then boots
    // and runs the title's first frame (its scene event frame plus one).
    void BootTitle(const std::map<std::string, int>& prefs = {}, const std::string& language = "Japanese") {
        for (const auto& [k, v] : prefs) world_.engine().prefs().SetInt(k, v);
        world_.engine().mutableDevice().language = language;
        world_.Boot();
        ASSERT_TRUE(world_.RunUntil([&] { return world_.engine().sceneName() == "TitleScene"; }));
        titleFrame_ = LastSceneFrame("TitleScene");
        game_test::RunUntilNext(world_, titleFrame_ + 2);
    }

    uint64_t LastSceneFrame(const std::string& name) {
        uint64_t f = 0;
        for (const Event& e : world_.journal().Of("scene")) {
            if (e.members["name"] == name) f = e.f;
        }
        return f;
    }

    engine::Engine& engine() { return world_.engine(); }

    engine::GameObject& Named(const std::string& name) {
        engine::GameObject* o = engine().Find(name);
        if (o == nullptr) throw std::runtime_error("no active object " + name);
        return *o;
    }

    // A tap on the active object `name` in the next frame, as the runner's
    // `tap`; returns that frame's number.
    uint64_t Tap(const std::string& name) {
        engine::GameObject& o = Named(name);
        const uint64_t f = engine().frame();
        for (auto kind : {engine::PointerEventKind::Down, engine::PointerEventKind::Up, engine::PointerEventKind::Click}) {
            engine().input().QueueDirect(&o, kind);
        }
        world_.Frames(1);
        return f;
    }

    // Events of kind `ev` in frame `f` (all frames when `f` is omitted).
    std::vector<Event> At(const std::string& ev, int64_t f = -1) {
        std::vector<Event> out;
        for (const Event& e : world_.journal().Of(ev)) {
            if (f < 0 || e.f == static_cast<uint64_t>(f)) out.push_back(e);
        }
        return out;
    }
    std::vector<Event> Between(const std::string& ev, uint64_t from, uint64_t to) {
        std::vector<Event> out;
        for (const Event& e : world_.journal().Of(ev)) {
            if (e.f >= from && e.f <= to) out.push_back(e);
        }
        return out;
    }
    // `ad` events of the second network's full-screen spot.
    std::vector<Event> FullScreenAds(uint64_t from, uint64_t to) {
        std::vector<Event> out;
        for (const Event& e : Between("ad", from, to)) {
            if (e.members["call"] == "showFullScreen") out.push_back(e);
        }
        return out;
    }
    // The live review popups under the title's popup holder.
    int ReviewPopups() { return game_test::CountObjects(engine(), "Popup_Review"); }

    TitleAssets assets_;
    TestWorld world_;
    uint64_t titleFrame_ = 0;
};

}  // namespace title_test
