// Scene animations: key frames interpolated over scaled game time, and hooks
// called once at their moment.

#include "engine/anim/Timeline.h"

#include <gtest/gtest.h>

#include <fstream>

#include "engine/platform/Headless.h"
#include "engine/scene/Registry.h"
#include "engine/ui/Ui.h"
#include "tests/support/TestWorld.h"

namespace {

namespace fs = std::filesystem;

// Stores the engine's frame number at each call, so one comparison of the list shows a call that
// is missing, doubled or a frame off.
struct Hook final : engine::Component {
    ENGINE_COMPONENT(Hook)
public:
    std::vector<uint64_t> at;
    void Fire() { at.push_back(engine().frame()); }
};

// Writes a scene file into a temporary folder, loads it by name and keeps the object the tests
// look at. The engine is declared after the folder and the platform it is built from, so it is
// destroyed before them.
class TimelineTest : public ::testing::Test {
protected:
    TimelineTest() {
        engine::EngineConfig config;
        config.assets = assets_.path();
        engine_ = std::make_unique<engine::Engine>(config, platform_);
        // The type has to be registered before the load below, since the scene names "Hook" and
        // "Fire" only as strings.
        engine_->registry().Add<Hook>().Method("Fire", &Hook::Fire);
        fs::create_directories(assets_.path() / "Scenes");
        // The unnamed stream closes at the end of this statement, so the whole file is on disk
        // before the scene is loaded.
        std::ofstream(assets_.path() / "Scenes/Anim.json") << R"({"scene": "Anim", "objects": [
          {"name": "Logo", "components": [{"type": "Image"}, {"type": "Hook"},
            {"type": "Timeline", "duration": 1.0, "tracks": [
               {"object": "Logo", "property": "scale", "keys": [[0.0, [0, 0, 1]], [0.5, [2, 2, 1]], [1.0, [1, 1, 1]]]},
               {"object": "Logo", "property": "alpha", "keys": [[0.25, 0], [0.75, 1]]}],
             "events": [{"time": 0.5, "call": {"object": "Logo", "component": "Hook", "method": "Fire"}},
                        {"time": 1.0, "call": {"object": "Logo", "component": "Hook", "method": "Fire"}}]}]}]})";
        engine_->LoadSceneNow("Anim");
        logo_ = engine_->Find("Logo");
    }
    testing_support::TempDir assets_;
    engine::HeadlessPlatform platform_;
    std::unique_ptr<engine::Engine> engine_;
    engine::GameObject* logo_ = nullptr;
};

TEST_F(TimelineTest, KeysInterpolateAndHooksFireOnceAtTheirMoment) {
    ASSERT_NE(logo_, nullptr);
    // Frame f runs at time f/60 after its step: 15 frames reach 0.25 s.
    struct Moment {
        int frames;
        float scale;
        float alpha;
    };
    // The scale at 0.25 s is halfway from 0 to 2, so 1, and at 0.75 s halfway from 2 back to 1, so
    // 1.5. Alpha has no key before 0.25 s or after 0.75 s: it reaches 0.5 midway at 0.5 s and
    // still holds 1 at 1.0 s.
    const Moment moments[] = {{15, 1.0f, 0.0f}, {30, 2.0f, 0.5f}, {45, 1.5f, 1.0f}, {60, 1.0f, 1.0f}};
    int ran = 0;
    for (const Moment& m : moments) {
        while (ran < m.frames) {
            engine_->RunFrame();
            ++ran;
        }
        EXPECT_NEAR(logo_->transform().localScale.x, m.scale, 1e-3f) << m.frames;
        EXPECT_NEAR(logo_->GetComponent<engine::Image>()->color.a, m.alpha, 1e-3f) << m.frames;
    }
    // A second more, past the duration, would add entries to the list if the timeline looped or
    // called its hooks again.
    for (int i = 0; i < 60; ++i) engine_->RunFrame();
    // The step of frame 29 brings the time to 0.5 s; of frame 59 to 1.0 s.
    EXPECT_EQ(logo_->GetComponent<Hook>()->at, (std::vector<uint64_t>{29, 59}));
    EXPECT_FALSE(logo_->GetComponent<engine::Timeline>()->playing());
}

TEST_F(TimelineTest, BadTracksAreRefused) {
    // The scene is well formed except for the property name, so the error can be pinned on the
    // track.
    std::ofstream(assets_.path() / "Scenes/Bad.json") << R"({"scene": "Bad", "objects": [{"name": "A", "components": [
        {"type": "Timeline", "duration": 1.0, "tracks": [{"object": "A", "property": "colour", "keys": [[0, 1]]}]}]}]})";
    try {
        engine_->LoadSceneNow("Bad");
        // Reached only if the load returns without throwing; the message check below then never
        // runs.
        FAIL() << "accepted";
    } catch (const engine::SceneError& e) {
        EXPECT_NE(std::string(e.what()).find("unknown property \"colour\""), std::string::npos) << e.what();
    }
}

}  // namespace
