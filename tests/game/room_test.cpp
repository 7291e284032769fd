// The room-escape scenes: the room layout's set-up, the clear button's
// route and guards, the game-over animation's hooks at their moments, and
// entering and leaving every scene of the layer through runner scripts.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/Headless.h"
#include "boot/ObjectController.h"
#include "data/UserData.h"
#include "screens/RoomScenes.h"
#include "tests/game/ScreenWorld.h"

namespace {

namespace fs = std::filesystem;
using game::ObjectController;
using game::Room1Controller;
using game::UserData;
using game_test::ScreenWorld;
using game_test::TempDir;
using game_test::TestWorld;
using Strings = std::vector<std::string>;

// Frames after the scene load at which the timelines call their hooks: a
// hook at t seconds runs in frame load + ceil(60 t).
constexpr uint64_t kGreetingEnd = 60;
constexpr uint64_t kGameOverStart = 1;
constexpr uint64_t kStupid = 60;
constexpr uint64_t kGameOverEnd = 150;
constexpr uint64_t kGameOverChange = 180;
// The fader darkens for 14 frames before the new scene loads.
constexpr uint64_t kFade = 14;

class RoomTest : public ::testing::Test {
protected:
    void SetUp() override { s.Boot(); }
    uint64_t EnterScene(const std::string& scene) {
        from = s.Mark();
        return s.Load(scene);
    }
    // Scene loads since `from` as (frame, name).
    std::vector<std::pair<uint64_t, std::string>> Scenes() {
        std::vector<std::pair<uint64_t, std::string>> out;
        for (const auto& e : s.EventsSince("scene", from)) out.emplace_back(e.f, e.members.value("name", ""));
        return out;
    }

    ScreenWorld s{game_test::StoryScreens()};
    size_t from = 0;
};

TEST_F(RoomTest, RoomLayoutKeepsItsObjectsAndEmptiesTheRegistry) {
    UserData::isDetail = true;
    // A name left in the registry by an object that outlives scene loads.
    engine::GameObject& survivor = s.e().CreateObject("LeftOver");
    s.e().DontDestroyOnLoad(survivor);
    ObjectController::ObjectGO->insert_or_assign("LeftOver", engine::ObjectRef(&survivor));
    const auto before = Room1Controller::roomGO;
    const uint64_t load = EnterScene("Room1Scene");
    s.RunUntilNext(load + 3);

    EXPECT_FALSE(UserData::isDetail);
    EXPECT_TRUE(ObjectController::ObjectGO->empty());
    const game::ObjectDictionary& room = *Room1Controller::roomGO;
    EXPECT_NE(Room1Controller::roomGO, before);
    for (const char* name : {"RoomWall", "Bookshelf", "Shelf", "WitchDoll1", "WitchDoll3", "Door", "Cat"}) {
        EXPECT_EQ(game::Lookup(room, name), s.Obj(name)) << name;
        EXPECT_NE(game::Lookup(room, name), nullptr) << name;
    }
    // Only the room's descendants: not the room itself, its siblings or leftovers.
    for (const char* name : {"Room1", "ButtonClear", "SafeArea", "LeftOver"}) {
        EXPECT_EQ(room.count(name), 0u) << name;
    }
    EXPECT_EQ(room.size(), 8u);
    engine::GameObject* roomObject = s.Obj("Room1");
    ASSERT_NE(roomObject, nullptr);
    const Room1Controller* controller = roomObject->GetComponent<Room1Controller>();
    ASSERT_NE(controller, nullptr);
    // The room scene has no riddle screen.
    EXPECT_EQ(controller->gameManager, nullptr);
}

TEST_F(RoomTest, ClearButtonWaitsForTheGreetingThenLeadsToTheClearScene) {
    const uint64_t load = EnterScene("Room1Scene");
    s.RunUntilNext(load + 2);
    EXPECT_TRUE(UserData::isAnimation) << "the greeting holds taps off";
    s.TapAt("ButtonClear", load + 40);
    s.RunUntilNext(load + kGreetingEnd);
    EXPECT_TRUE(UserData::isAnimation);
    s.Frames(1);
    EXPECT_FALSE(UserData::isAnimation) << "EndAnimation in frame load + 60";
    EXPECT_EQ(s.Names("se", from), Strings{});

    // Any animation that holds taps off refuses the button silently.
    UserData::isAnimation = true;
    s.TapAt("ButtonClear", load + 70);
    s.Frames(80);
    EXPECT_EQ(s.Names("se", from), Strings{});
    EXPECT_EQ(Scenes().size(), 1u);

    UserData::isAnimation = false;
    const uint64_t tap = load + 160;
    s.TapAt("ButtonClear", tap);
    // The second tap comes while the first one's scene change darkens: the
    // guarded click refuses it.
    s.TapAt("ButtonClear", tap + 5);
    s.Frames(40);
    EXPECT_EQ(s.Names("se", from), Strings{"pyoko"});
    const auto scenes = Scenes();
    ASSERT_EQ(scenes.size(), 2u);
    EXPECT_EQ(scenes[1], std::make_pair(tap + kFade, std::string("MiniGameClearScene")));
}

TEST_F(RoomTest, GameOverHooksRunAtTheirMomentsFrameExact) {
    const uint64_t load = EnterScene("RoomGameOverScene");
    s.RunUntilNext(load + kGameOverStart);
    EXPECT_FALSE(UserData::isAnimation);
    s.Frames(1);
    EXPECT_TRUE(UserData::isAnimation);

    s.RunUntilNext(load + kStupid);
    EXPECT_EQ(s.Names("se", from), Strings{});
    s.Frames(1);
    const auto se = s.EventsSince("se", from);
    ASSERT_EQ(se.size(), 1u);
    EXPECT_EQ(se[0].members.value("name", ""), "stupid");
    EXPECT_EQ(se[0].f, load + kStupid);

    s.RunUntilNext(load + kGameOverEnd);
    EXPECT_TRUE(UserData::isAnimation);
    s.Frames(1);
    EXPECT_FALSE(UserData::isAnimation);

    // Something holds taps off again: the change to the next scene still
    // lets them through there.
    UserData::isAnimation = true;
    s.RunUntilNext(load + kGameOverChange);
    EXPECT_EQ(Scenes().size(), 1u);
    s.Frames(1);
    EXPECT_FALSE(UserData::isAnimation);
    s.RunUntilNext(load + kGameOverChange + kFade + 1);
    const auto scenes = Scenes();
    ASSERT_EQ(scenes.size(), 2u);
    EXPECT_EQ(scenes[1], std::make_pair(load + kGameOverChange + kFade, std::string("MovieAdBeforeScene")));
    EXPECT_EQ(s.Names("se", from), Strings{"stupid"});
}

using testing_support::RunResult;
using testing_support::RunScript;

// Names of the scenes loaded after the title.
std::vector<std::string> ScenesAfterTitle(const RunResult& r) {
    std::vector<std::string> out;
    bool title = false;
    for (const auto& e : r.journal) {
        if (e["ev"] != "scene") continue;
        if (title) out.push_back(e["name"]);
        title = title || e["name"] == "TitleScene";
    }
    return out;
}

TEST(RoomRunner, EveryRoomSceneIsEnteredAndLeftThroughAScript) {
    struct Case {
        const char* name = "";
        const char* script = "";
        Strings scenes;
    };
    const Case cases[] = {
        {"room to clear to title",
         "until-scene TitleScene\nload-scene Room1Scene\nwait 1.1\ntap ButtonClear\nuntil-scene MiniGameClearScene\n"
         "wait 0.5\ntap ButtonTitle\nuntil-scene TitleScene\n",
         {"Room1Scene", "MiniGameClearScene", "TitleScene"}},
        {"game over to retry",
         "until-scene TitleScene\nload-scene RoomGameOverScene\nuntil-scene MovieAdBeforeScene\nwait 0.5\n"
         "tap ButtonRetry\nuntil-scene Room1Scene\n",
         {"RoomGameOverScene", "MovieAdBeforeScene", "Room1Scene"}},
        {"game over to title",
         "until-scene TitleScene\nload-scene MovieAdBeforeScene\nwait 0.5\ntap ButtonTitle\nuntil-scene TitleScene\n",
         {"MovieAdBeforeScene", "TitleScene"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult r = RunScript(c.script);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(ScenesAfterTitle(r), c.scenes);
    }
}

TEST(RoomRunner, RoomClearButtonIsSilentDuringTheGreeting) {
    // The greeting of the room holds taps off: a tap right after the room's
    // first-tap wait (0.3 s) is refused without a sound.
    const RunResult r = RunScript("until-scene TitleScene\nload-scene Room1Scene\nwait 0.5\ntap ButtonClear\nframes 40\n");
    ASSERT_EQ(r.status, 0) << r.err;
    for (const auto& e : r.journal) EXPECT_NE(e["ev"], "se") << e.dump();
    EXPECT_EQ(ScenesAfterTitle(r), Strings{"Room1Scene"});
}

}  // namespace
