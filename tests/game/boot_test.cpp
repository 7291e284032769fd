// Start-up: the one-time set-up, the hand-over to the title scene, the
// device language, the platform mode and the push-notification calls.

#include <gtest/gtest.h>

#include <regex>
#include <ostream>
#include <string>
#include <vector>

#include "boot/BlackOutController.h"
#include "boot/Initializer.h"
#include "tests/game/GameTestSupport.h"

namespace {

using game::Initializer;
using game_test::CountObjects;
using game_test::EventsSince;
using game_test::InFrame;
using game_test::TempDir;
using game_test::TestWorld;

// An asset folder like the build's, plus a boot scene whose two components
// come in the other order.
class BootAssets {
public:
    BootAssets() {
        // The extra scene is written into a temporary copy, so the build's own scenes stay as they
        // are.
        game_test::CopyBuildScenes(dir.path());
        game_test::WriteText(dir.path() / "Scenes" / "BootSceneInitializerFirst.json",
                             R"({"scene": "BootSceneInitializerFirst", "objects": [)"
                             R"({"name": "Initializer", "components": [{"type": "Initializer"}]},)"
                             R"({"name": "BootManager", "components": [{"type": "BootManager"}]}]})");
    }
    // A world reads its assets from this folder, so the BootAssets object must be declared before
    // the world and thus be destroyed after it.
    TempDir dir;
};

struct OrderCase {
    // Found by GoogleTest when it prints a parameter, so failures show the case's name instead of
    // raw bytes.
    friend void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.name; }
    const char* name = "";
    const char* scene = "";
    // Frame of the title scene's load: the hand-over tests at once when the
    // set-up has already run, else one frame later.
    uint64_t titleFrame = 0;
};

class BootOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(BootOrder, OneSetUpAndOneTitleLoad) {
    const OrderCase c = GetParam();
    BootAssets assets;
    app::Options o = game_test::OptionsWithAssets(assets.dir.path());
    o.scene = c.scene;
    TestWorld w(o);
    // A value other than 1 is set before the boot, so the check for 1.0 below proves that the
    // set-up wrote it.
    w.engine().SetTimeScale(0.25f);
    w.Boot();
    // Far more frames than the hand-over needs, so that a second title load or a second set-up
    // would have time to reach the journal.
    w.Frames(60);
    engine::Engine& e = w.engine();

    EXPECT_TRUE(Initializer::isInitialized);
    EXPECT_FLOAT_EQ(e.timeScale(), 1.0f);
    EXPECT_EQ(e.sceneName(), "TitleScene");
    std::vector<testing_support::Event> titles;
    for (const auto& s : w.journal().Of("scene")) {
        if (s.members["name"] == "TitleScene") titles.push_back(s);
    }
    // Fatal, because the next line indexes the list.
    ASSERT_EQ(titles.size(), 1u);
    EXPECT_EQ(titles[0].f, c.titleFrame);

    int startInits = 0;
    for (const auto& p : w.journal().Of("push")) startInits += p.members["call"] == "startInit" ? 1 : 0;
    EXPECT_EQ(startInits, 1);

    // The long-lived objects, once each, all surviving scene loads.
    for (const char* name : {"AdController", "VideoScript", "BlackOut", "Sound"}) {
        EXPECT_EQ(CountObjects(e, name), 1) << name;
        bool persistent = false;
        // Being present is not enough: only an object among the persistent roots outlives the next
        // scene load.
        for (const auto& r : e.persistentRoots()) persistent = persistent || r->name() == name;
        EXPECT_TRUE(persistent) << name;
    }
    // Both belong to the boot scene and must be gone once the title has replaced it.
    EXPECT_EQ(CountObjects(e, "Initializer"), 0);
    EXPECT_EQ(CountObjects(e, "BootManager"), 0);
    ASSERT_TRUE(game::BlackOutController::GO);
    EXPECT_EQ(game::BlackOutController::GO->name(), "BlackOut");
}

// With BootManager first, its test in frame 0 comes before the set-up, so the title loads in frame
// 1. With Initializer first, the set-up is already done and the title loads in frame 0.
INSTANTIATE_TEST_SUITE_P(Orders, BootOrder,
                         ::testing::Values(OrderCase{"BootManagerFirst", "BootScene", 1},
                                           OrderCase{"InitializerFirst", "BootSceneInitializerFirst", 0}),
                         [](const ::testing::TestParamInfo<OrderCase>& i) { return std::string(i.param.name); });

TEST(Boot, SecondLoadOfTheBootSceneOnlyLoadsTheTitle) {
    TestWorld w;
    game_test::BootToTitle(w);
    w.Frames(5);
    engine::Engine& e = w.engine();
    // Kept only to compare addresses: a second fader put in place of the first would still have
    // the right name and count.
    const engine::GameObject* fader = game::BlackOutController::GO.get();
    // The set-up resets the scale to 1, so finding 0.5 at the end shows that it did not run again.
    e.SetTimeScale(0.5f);
    // Everything in the journal before this index belongs to the first boot and is left out of the
    // counts below.
    const size_t mark = w.journal().events.size();

    const uint64_t load = InFrame(w, [&] { e.LoadScene("BootScene"); });
    ASSERT_EQ(e.sceneName(), "BootScene");
    w.Frames(30);

    const auto scenes = EventsSince(w.journal(), "scene", mark);
    ASSERT_EQ(scenes.size(), 2u);
    EXPECT_EQ(scenes[0].members["name"], "BootScene");
    EXPECT_EQ(scenes[1].members["name"], "TitleScene");
    // The hand-over finds the set-up done on its first test.
    EXPECT_EQ(scenes[1].f, load + 1);
    EXPECT_TRUE(EventsSince(w.journal(), "push", mark).empty());
    EXPECT_FLOAT_EQ(e.timeScale(), 0.5f);
    for (const char* name : {"AdController", "VideoScript", "BlackOut", "Sound"}) EXPECT_EQ(CountObjects(e, name), 1) << name;
    EXPECT_EQ(game::BlackOutController::GO.get(), fader);
    EXPECT_EQ(CountObjects(e, "BootManager"), 0);
}

class Language : public ::testing::TestWithParam<const char*> {};

TEST_P(Language, DeviceLanguageNameIsRecorded) {
    app::Options o = TestWorld::DefaultOptions();
    o.language = GetParam();
    TestWorld w(o);
    // Checked before the boot, so that a name recorded by an earlier case cannot pass for this
    // one's.
    EXPECT_EQ(Initializer::language, "");
    w.Boot();
    w.Frames(1);
    EXPECT_EQ(Initializer::language, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Devices, Language, ::testing::Values("English", "French", "Japanese"));

TEST(Boot, PlatformModeReadsAndroidWhateverWasStored) {
    TestWorld w;
    EXPECT_EQ(Initializer::_platformMode, Initializer::PlatformMode::Auto);
    Initializer::SetPlatformMode(Initializer::PlatformMode::iOS);
    EXPECT_EQ(Initializer::_platformMode, Initializer::PlatformMode::iOS);
    // The stored field keeps iOS, yet the accessor answers Android. Code that asks platformMode()
    // does not see what SetPlatformMode stored.
    EXPECT_EQ(Initializer::platformMode(), Initializer::PlatformMode::Android);
}

TEST(Boot, PushCallsInOrderWithTheApplicationIdAndNotificationMode) {
    TestWorld w;
    game_test::BootToTitle(w);
    const auto push = w.journal().Of("push");
    std::vector<std::string> calls;
    for (const auto& p : push) calls.push_back(p.members["call"].get<std::string>());
    // Fatal, since push[0] and push[3] are read below and need all four calls in this order.
    ASSERT_EQ(calls, (std::vector<std::string>{"startInit", "setNotificationOpenedHandler", "endInit",
                                               "setInFocusDisplaying"}));
    const nlohmann::json& id = push[0].members["args"];
    ASSERT_TRUE(id.is_array());
    ASSERT_EQ(id.size(), 1u);
    // Only the form of the id is checked, five groups of 8, 4, 4, 4 and 12 hex digits, so another
    // id of that form passes too.
    const std::regex uuid("^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$");
    EXPECT_TRUE(std::regex_match(id[0].get<std::string>(), uuid)) << id[0];
    EXPECT_EQ(push[3].members["args"], nlohmann::json::array({2}));
    // All in the one set-up frame, before the title is up.
    for (const auto& p : push) EXPECT_EQ(p.f, push[0].f);
}

}  // namespace
