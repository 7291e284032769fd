#pragma once
// One world for the screen tests: the build's scenes, templates and sheets in
// a folder of its own, with the scenes around the screen under test replaced
// by stand-ins so that a route to them shows only as a scene event; taps by
// object name, object readers and journal queries.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "boot/BlackOutController.h"
#include "boot/LayoutController.h"
#include "engine/prefs/Prefs.h"
#include "engine/scene/Resources.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Ui.h"
#include "tests/game/GameTestSupport.h"

namespace game_test {

using testing_support::Event;

// What the folder of a world holds and how the world starts.
struct ScreenOptions {
    // Scenes replaced by a stand-in holding one plain object, `<scene>Stub`.
    std::vector<std::string> standIns;
    // Scenes written without any object, only where the build has none.
    std::vector<std::string> fillIns;
    // The build's sounds come along: effects are stopped only when they really play.
    bool sounds = true;
    // Files written after the stand-ins: path in the folder, text.
    std::vector<std::pair<std::string, std::string>> files;
    // Last changes to the folder, before the world is made on it.
    std::function<void(const fs::path&)> prepare;
    std::string language = "Japanese";
    // Stored before the boot, as a device that has them holds them.
    std::map<std::string, int> prefs;
    // Boots and runs until the title is up and the fader idle.
    bool bootToTitle = false;
};

class ScreenWorld {
public:
    explicit ScreenWorld(const ScreenOptions& options) : world_(Prepare(dir_.path(), options)) {
        for (const auto& [key, value] : options.prefs) e().prefs().SetInt(key, value);
        if (options.bootToTitle) BootToTitle(world_);
    }

    TestWorld& w() { return world_; }
    engine::Engine& e() { return world_.engine(); }
    const fs::path& assets() const { return dir_.path(); }

    // ------------------------------------------------------------ frames

    // Boots and runs until the title is up and the fader idle.
    void Boot() { BootToTitle(world_); }
    void Frames(int n) { world_.Frames(n); }
    template <class Pred>
    bool RunUntil(Pred pred, int max = 600) {
        return world_.RunUntil(pred, max);
    }
    // Runs `f` inside the next frame and returns that frame's number.
    uint64_t InFrame(std::function<void()> f) { return game_test::InFrame(world_, std::move(f)); }
    // Runs frames until `frame` is the next one to run.
    void RunUntilNext(uint64_t frame) { game_test::RunUntilNext(world_, frame); }

    // ------------------------------------------------------------ scenes

    // Changes to `scene` through the fader, as a screen does, and runs until
    // it is up and the fader idle. Returns the journal index at the change.
    size_t Enter(const std::string& scene) {
        const size_t mark = Mark();
        InFrame([scene] { game::LayoutController::ChangeScene(scene); });
        EXPECT_TRUE(RunUntil([&] { return e().sceneName() == scene && !game::BlackOutController::isBlackOuting; }))
            << "did not reach " << scene;
        return mark;
    }

    // Changes to `scene` through the fader and runs until the frame of its
    // load (L), which it returns. The screen is set up in L + 1 while the
    // fader holds black; taps from L + 4 on meet the screen lightening (its
    // first lightened picture was drawn at the end of L + 3) until L + 17.
    uint64_t Arrive(const std::string& scene) {
        const size_t mark = Mark();
        InFrame([scene] { game::LayoutController::ChangeScene(scene); });
        EXPECT_TRUE(RunUntil([&] { return SceneFrame(scene, mark) != 0; })) << "did not reach " << scene;
        return SceneFrame(scene, mark);
    }

    // Loads `scene` without the fader at the end of the next frame; returns
    // the frame of the load (the screen's set-up runs in the frame after).
    uint64_t Load(const std::string& scene) {
        return InFrame([this, scene] { e().LoadScene(scene); });
    }

    // ------------------------------------------------------------ taps

    // `times` whole taps (press, release, click) on the active object `name`
    // in the next frame, which it runs; returns that frame's number.
    uint64_t Tap(const std::string& name, int times = 1) {
        engine::GameObject& o = Named(name);
        const uint64_t f = e().frame();
        for (int i = 0; i < times; ++i) Queue(o);
        Frames(1);
        return f;
    }

    // A tap on the object `name`, active or not, in frame `frame`, which it
    // runs: frames run up to it first.
    void TapAt(const std::string& name, uint64_t frame) {
        RunUntilNext(frame);
        engine::GameObject* o = Obj(name);
        if (o == nullptr) Missing("no object " + name);
        Queue(*o);
        Frames(1);
    }

    // ------------------------------------------------------------ objects

    // The active object `name`; fails the test and throws when there is none.
    engine::GameObject& Named(const std::string& name) {
        engine::GameObject* o = e().Find(name);
        if (o == nullptr) Missing("no active object " + name);
        return *o;
    }

    // Any object of the world with that name, active or not.
    engine::GameObject* Obj(const std::string& name) {
        engine::GameObject* found = nullptr;
        e().Walk(
            [&](engine::GameObject& o) {
                if (found == nullptr && o.name() == name && !o.pendingDestroy()) found = &o;
            },
            false);
        return found;
    }

    bool ActiveSelf(const std::string& name) {
        engine::GameObject* o = Obj(name);
        return o != nullptr && o->activeSelf();
    }

    // The text and the picture of the active object `name`.
    std::string TextOf(const std::string& name) { return TextIn(e().Find(name), name); }
    std::string SpriteOf(const std::string& name) { return SpriteIn(e().Find(name), name); }
    // The same of the object `name`, active or not.
    std::string TextOfObj(const std::string& name) { return TextIn(Obj(name), name); }
    std::string SpriteOfObj(const std::string& name) { return SpriteIn(Obj(name), name); }

    // ------------------------------------------------------------ journal

    size_t Mark() { return world_.journal().events.size(); }

    std::vector<Event> EventsSince(const std::string& ev, size_t from = 0) {
        return game_test::EventsSince(world_.journal(), ev, from);
    }

    // The `member` of every `ev` event since `from`.
    std::vector<std::string> Names(const std::string& ev, size_t from, const std::string& member = "name") {
        std::vector<std::string> out;
        for (const Event& x : EventsSince(ev, from)) out.push_back(x.members.value(member, ""));
        return out;
    }

    // Events of kind `ev` in frame `f`, and in the frames `from` to `to`.
    std::vector<Event> At(const std::string& ev, uint64_t f) { return Between(ev, f, f); }
    std::vector<Event> Between(const std::string& ev, uint64_t from, uint64_t to) {
        std::vector<Event> out;
        for (const Event& x : world_.journal().Of(ev)) {
            if (x.f >= from && x.f <= to) out.push_back(x);
        }
        return out;
    }

    // The frame of the last load of `scene`, or 0.
    uint64_t LastSceneFrame(const std::string& scene) {
        uint64_t f = 0;
        for (const Event& x : world_.journal().Of("scene")) {
            if (x.members["name"] == scene) f = x.f;
        }
        return f;
    }

    // The frame of the first load of `scene` since `from`, or 0.
    uint64_t SceneFrame(const std::string& scene, size_t from) {
        for (const Event& x : EventsSince("scene", from)) {
            if (x.members.value("name", "") == scene) return x.f;
        }
        return 0;
    }

    // The first `scene` event since `from`, or none.
    std::optional<Event> SceneEvent(size_t from) {
        for (const Event& x : EventsSince("scene", from)) return x;
        return std::nullopt;
    }

    // Calls of the mediation SDK's interstitial since `from`.
    int Interstitials(size_t from) {
        int n = 0;
        for (const Event& x : EventsSince("ad", from)) n += x.members.value("call", "") == "showInterstitial" ? 1 : 0;
        return n;
    }

    // The last call ("show" or "hide") a banner view of `size` ("banner" or
    // "medium-rectangle") got since `from`, or "" when it got none.
    std::string LastBannerCall(const std::string& size, size_t from) {
        std::string last;
        for (const Event& x : EventsSince("ad", from)) {
            if (x.members.value("sdk", "") != "banner") continue;
            const auto& args = x.members.value("args", nlohmann::json::array());
            if (args.size() >= 2 && args[1] == size) last = x.members.value("call", "");
        }
        return last;
    }

    // The `ad` calls since `from`, as "call", "call size" for banners and
    // "network call" for the second network.
    std::vector<std::string> AdCalls(size_t from) {
        std::vector<std::string> out;
        for (const Event& x : EventsSince("ad", from)) {
            std::string s = x.members.value("call", "");
            if (x.members.value("sdk", "") == "banner") s += " " + x.members["args"][1].get<std::string>();
            if (x.members.value("sdk", "") == "network") s = "network " + s;
            out.push_back(s);
        }
        return out;
    }

private:
    // Fills `dir` as `options` asks and returns the world's options on it.
    static app::Options Prepare(const fs::path& dir, const ScreenOptions& options) {
        CopyBuildScenes(dir);
        if (options.sounds) {
            fs::copy(fs::path(NEKONAZO_TEST_ASSETS) / "Sounds", dir / "Sounds",
                     fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        }
        for (const std::string& scene : options.standIns) {
            WriteScene(dir, scene, R"([{"name": ")" + scene + R"(Stub"}])");
        }
        for (const std::string& scene : options.fillIns) {
            if (!fs::exists(SceneFile(dir, scene))) WriteScene(dir, scene, "[]");
        }
        for (const auto& [file, text] : options.files) WriteText(dir / file, text);
        if (options.prepare) options.prepare(dir);
        app::Options o = OptionsWithAssets(dir);
        o.language = options.language;
        return o;
    }
    static fs::path SceneFile(const fs::path& dir, const std::string& scene) {
        return dir / "Scenes" / (scene + ".json");
    }
    static void WriteScene(const fs::path& dir, const std::string& scene, const std::string& objects) {
        WriteText(SceneFile(dir, scene), R"({"scene": ")" + scene + R"(", "objects": )" + objects + "}");
    }

    void Queue(engine::GameObject& o) {
        for (engine::PointerEventKind k :
             {engine::PointerEventKind::Down, engine::PointerEventKind::Up, engine::PointerEventKind::Click}) {
            e().input().QueueDirect(&o, k);
        }
    }

    [[noreturn]] static void Missing(const std::string& what) {
        ADD_FAILURE() << what;
        throw std::runtime_error(what);
    }
    static std::string TextIn(engine::GameObject* o, const std::string& name) {
        if (o == nullptr) return "<missing " + name + ">";
        const auto* t = o->GetComponent<engine::Text>();
        return t != nullptr ? t->text : "<no text on " + name + ">";
    }
    // The sprite's name, "" when the image shows none.
    static std::string SpriteIn(engine::GameObject* o, const std::string& name) {
        if (o == nullptr) return "<missing " + name + ">";
        const auto* img = o->GetComponent<engine::Image>();
        if (img == nullptr) return "<no image on " + name + ">";
        return img->sprite != nullptr ? img->sprite->name : "";
    }

    TempDir dir_;
    TestWorld world_;
};

// How often `s` is in `v`.
inline int Count(const std::vector<std::string>& v, const std::string& s) {
    int n = 0;
    for (const auto& x : v) n += x == s ? 1 : 0;
    return n;
}

// ------------------------------------------------------------ the worlds of the screens

// The riddle and result screens: every scene they lead to is a stand-in.
inline ScreenOptions PlayScreens(std::function<void(const fs::path&)> prepare = nullptr) {
    return {.standIns = {"TitleScene", "MapScene", "HintScene", "MangaScene", "ClearScene"},
            .prepare = std::move(prepare)};
}

// The story screens (manga, clear, rooms) on the build's own scenes, with a
// scene of no objects for any the flow leads to that the build lacks, and no sounds.
inline ScreenOptions StoryScreens() {
    return {.fillIns = {"MapScene", "GameScene", "ClearScene", "TitleScene", "MangaScene"}, .sounds = false};
}

// The title and its review popup: the map and the manga are stand-ins.
inline ScreenOptions TitleScreens(const std::map<std::string, int>& prefs = {},
                                  const std::string& language = "Japanese") {
    return {.standIns = {"MapScene", "MangaScene"}, .language = language, .prefs = prefs};
}

// The stage map and its popups, booted to the title: the title and the
// riddle screen are stand-ins.
inline ScreenOptions MapScreens(const std::string& language = "Japanese") {
    return {.standIns = {"TitleScene", "GameScene"}, .language = language, .bootToTitle = true};
}

// The hint screen and its popups, booted to the title, with `files` added:
// the riddle scene belongs to another screen, the back button only needs a
// scene of that name.
inline ScreenOptions HintScreens(const std::string& language = "Japanese",
                                 const std::vector<std::pair<std::string, std::string>>& files = {}) {
    return {.standIns = {"GameScene"}, .files = files, .language = language, .bootToTitle = true};
}

}  // namespace game_test
