// The stage map: the saved progress it creates on the first entry, the
// counter, the points and the cat, the scroll position, and what a tap on a
// point or on the title button does.

#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "boot/ObjectController.h"
#include "data/UserData.h"
#include "engine/scene/Registry.h"
#include "popups/RetryController.h"
#include "screens/MapManager.h"
#include "tests/game/ScreenWorld.h"

namespace {

using game_test::MapScreens;
using game_test::ScreenWorld;

// Keeps the journal's order and any repeated writes, which a map would lose. A missing key or
// value turns into "" or -1, which no expected entry contains, so it shows up as a mismatch.
std::vector<std::pair<std::string, int>> PrefWrites(ScreenWorld& m, size_t from) {
    std::vector<std::pair<std::string, int>> out;
    for (const auto& x : m.EventsSince("pref", from)) {
        out.emplace_back(x.members.value("key", ""), x.members.value("value", -1));
    }
    return out;
}

// Call only after the map is loaded. The object is looked up on each call, so the result belongs
// to the current scene and must not be kept across another Enter.
engine::ScrollRect& Scroll(ScreenWorld& m) {
    engine::GameObject* view = m.e().Find("ScrollView");
    EXPECT_NE(view, nullptr);
    return *view->GetComponent<engine::ScrollRect>();
}

// ------------------------------------------------------------ entering

TEST(MapEntry, FirstEntryStoresTheProgressInOrderOneFrameAfterTheLoad) {
    ScreenWorld m{MapScreens()};
    const size_t mark = m.Mark();
    m.Enter("MapScene");
    const uint64_t loaded = m.SceneFrame("MapScene", mark);
    const auto writes = PrefWrites(m, mark);
    // The whole list is compared, so an extra, missing or reordered write fails the test.
    const std::vector<std::pair<std::string, int>> expected = {
        {"MaxStage", 50}, {"OpenStage", 1}, {"ShowOpeningManga", 1}, {"Init", 1}, {"GameClear", 0}};
    EXPECT_EQ(writes, expected);
    // The writes belong to the set-up, which runs in the frame after the load, and must not spread
    // over several frames.
    for (const auto& x : m.EventsSince("pref", mark)) EXPECT_EQ(x.f, loaded + 1) << x.members;
    EXPECT_EQ(m.Names("bgm", mark), std::vector<std::string>{"Map"});

    // The counter reads OpenStage/MaxStage. With only stage 1 open, every other point is grey,
    // whether or not it is a fifth one.
    EXPECT_EQ(m.TextOf("StageNumber"), "1/50");
    EXPECT_EQ(m.SpriteOf("Stage1"), "PointSmall");
    for (int i = 2; i <= 50; ++i) EXPECT_EQ(m.SpriteOf("Stage" + std::to_string(i)), "PointBigGray") << i;
    EXPECT_FLOAT_EQ(Scroll(m).verticalNormalizedPosition(), 0.0f);
}

TEST(MapEntry, LaterEntriesKeepTheProgressAndClearGameClearEveryTime) {
    ScreenWorld m{MapScreens()};
    m.Enter("MapScene");
    // Stored before the mark, so these two writes do not appear among those of the entry.
    m.e().prefs().SetInt("OpenStage", 31);
    m.e().prefs().SetInt("GameClear", 1);
    const size_t mark = m.Mark();
    m.Enter("MapScene");
    // GameClear is the one value written on a later entry. It was set to 1 above, so the reset to
    // 0 can be seen in the journal.
    EXPECT_EQ(PrefWrites(m, mark), (std::vector<std::pair<std::string, int>>{{"GameClear", 0}}));
    EXPECT_EQ(m.e().prefs().GetInt("MaxStage", 0), 50);
    EXPECT_EQ(m.e().prefs().GetInt("OpenStage", 0), 31);
    EXPECT_EQ(m.TextOf("StageNumber"), "31/50");
}

TEST(MapEntry, BannersBottomShownRectangleHidden) {
    ScreenWorld m{MapScreens()};
    const size_t mark = m.Mark();
    m.Enter("MapScene");
    std::string bottom;
    std::string rectangle;
    // Later events overwrite earlier ones, so the last call for each kind of banner decides.
    for (const auto& x : m.EventsSince("ad", mark)) {
        if (x.members.value("sdk", "") != "banner") continue;
        const auto args = x.members.value("args", nlohmann::json::array());
        // The second argument tells the two kinds apart; whatever is not "banner" is taken as the
        // rectangle.
        if (args.size() < 2) continue;
        (args[1] == "banner" ? bottom : rectangle) = x.members.value("call", "");
    }
    EXPECT_EQ(bottom, "show");
    EXPECT_EQ(rectangle, "hide");
}

struct Progress {
    int openStage = 1;
    const char* counter = "";
    float scroll = 0.0f;
};

class MapProgress : public ::testing::TestWithParam<Progress> {};

TEST_P(MapProgress, CounterPointsCatAndScroll) {
    const Progress p = GetParam();
    ScreenWorld m{MapScreens()};
    // The first entry creates the progress and writes OpenStage 1. The stage under test is
    // therefore stored after it, and the second entry shows it.
    m.Enter("MapScene");
    m.e().prefs().SetInt("OpenStage", p.openStage);
    m.Enter("MapScene");
    EXPECT_EQ(m.TextOf("StageNumber"), p.counter);
    for (int i = 1; i <= 50; ++i) {
        // With OpenStage 12, points 5 and 10 are big, the others up to 12 are small, and 13 to 50
        // are grey.
        const std::string opened = i % 5 == 0 ? "PointBig" : "PointSmall";
        EXPECT_EQ(m.SpriteOf("Stage" + std::to_string(i)), i <= p.openStage ? opened : "PointBigGray") << i;
    }
    // The cat stands 50 units above the point of the highest open stage.
    const engine::Vec3 at = m.e().Find("Stage" + std::to_string(p.openStage))->transform().localPosition;
    const engine::Vec3 cat = m.e().Find("Point")->transform().localPosition;
    EXPECT_FLOAT_EQ(cat.x, at.x);
    EXPECT_FLOAT_EQ(cat.y, at.y + 50.0f);
    EXPECT_FLOAT_EQ(cat.z, 0.0f);
    EXPECT_FLOAT_EQ(Scroll(m).verticalNormalizedPosition(), p.scroll);
}

// The scroll value is the whole fives of the stage times 0.1: 12 / 5 = 2 gives 0.2, and 45 / 5 = 9
// gives 0.9.
INSTANTIATE_TEST_SUITE_P(Stages, MapProgress,
                         ::testing::Values(Progress{1, "1/50", 0.0f}, Progress{12, "12/50", 0.2f},
                                           Progress{45, "45/50", 0.9f}, Progress{50, "50/50", 1.0f}));

TEST(MapEntry, AStoredProgressBeyondThePointsIsShownWithoutThem) {
    ScreenWorld m{MapScreens()};
    m.Enter("MapScene");
    // OpenStage is 1 on this first entry, so the cat stands above Stage1, the same height the
    // layout gives it.
    const engine::Vec3 catBefore = m.e().Find("Point")->transform().localPosition;
    m.e().prefs().SetInt("MaxStage", 60);
    m.e().prefs().SetInt("OpenStage", 55);
    m.Enter("MapScene");
    EXPECT_EQ(m.TextOf("StageNumber"), "55/60");
    // All fifty points count as open because 50 is below 55, although stage 55 itself has no point
    // to place the cat on.
    EXPECT_EQ(m.SpriteOf("Stage50"), "PointBig");
    // The cat stays where the layout puts it when its stage has no point.
    const engine::Vec3 cat = m.e().Find("Point")->transform().localPosition;
    EXPECT_FLOAT_EQ(cat.y, m.e().Find("Stage1")->transform().localPosition.y + 50.0f);
    EXPECT_FLOAT_EQ(cat.y, catBefore.y);
}

TEST(MapScene, AMapWithoutOneOfItsPointsIsRefusedAtLoad) {
    ScreenWorld m{MapScreens()};
    const std::filesystem::path file = m.assets() / "Scenes" / "MapScene.json";
    nlohmann::json scene = engine::ReadDataFile(file, "MapScene");
    std::string dumped = scene.dump();
    // Matches the compact form that dump() writes, with no space after the colon. The closing
    // quote is part of the text, so only the full name matches.
    const std::string from = "\"name\":\"Stage37\"";
    // A search without a result would make replace throw, and the test would end for the wrong
    // reason.
    ASSERT_NE(dumped.find(from), std::string::npos);
    dumped.replace(dumped.find(from), from.size(), "\"name\":\"StageX\"");
    game_test::WriteText(file, dumped);
    try {
        // FAIL leaves the test if the load succeeds. The object is only renamed, so the refusal
        // must come from the missing name, and the message has to say which point it was.
        m.e().LoadSceneNow("MapScene");
        FAIL() << "the map loaded without Stage37";
    } catch (const engine::SceneError& e) {
        EXPECT_NE(std::string(e.what()).find("Stage37"), std::string::npos) << e.what();
    }
}

// ------------------------------------------------------------ scroll

TEST(MapScroll, PositionByTheFivesOfTheStageAndNoneBeyondTheLast) {
    struct Case {
        int stage;
        std::optional<float> position;
    };
    // Integer division sets the steps: 44 / 5 = 8 gives 0.8, while 45 gives 0.9. Stages below 5,
    // negative ones included, stay at 0, and 51 gives no position at all.
    const Case cases[] = {{-3, 0.0f}, {0, 0.0f}, {4, 0.0f}, {5, 0.1f},  {9, 0.1f},  {10, 0.2f}, {14, 0.2f},
                          {25, 0.5f}, {44, 0.8f}, {45, 0.9f}, {49, 0.9f}, {50, 1.0f}, {51, std::nullopt}};
    for (const Case& c : cases) {
        const std::optional<float> got = game::ScrollController::PositionFor(c.stage);
        // Stops unless both sides agree on having a value, so the expected position can be read
        // once `got` holds one.
        ASSERT_EQ(got.has_value(), c.position.has_value()) << c.stage;
        if (got) {
            EXPECT_FLOAT_EQ(*got, *c.position) << c.stage;
        }
    }
    ScreenWorld m{MapScreens()};
    m.Enter("MapScene");
    auto* scroll = m.e().Find("ScrollView")->GetComponent<game::ScrollController>();
    scroll->ScrollPosition(30);
    EXPECT_FLOAT_EQ(Scroll(m).verticalNormalizedPosition(), 0.6f);
    // No position exists for 51, so the view keeps the 0.6 set for stage 30 instead of jumping to
    // an end.
    scroll->ScrollPosition(51);
    EXPECT_FLOAT_EQ(Scroll(m).verticalNormalizedPosition(), 0.6f);
}

// ------------------------------------------------------------ taps

struct StageTap {
    int openStage = 12;
    int tapped = 12;
    const char* leadsTo = "";   // scene, or "" to stay on the map
    bool popup = false;
    bool sound = false;
};

class MapStageTap : public ::testing::TestWithParam<StageTap> {};

TEST_P(MapStageTap, StartsOffersOrIgnores) {
    const StageTap t = GetParam();
    ScreenWorld m{MapScreens()};
    m.Enter("MapScene");
    m.e().prefs().SetInt("OpenStage", t.openStage);
    m.Enter("MapScene");
    // No point has the number 99, so it still stands there afterwards if the tap wrote nothing.
    game::UserData::nowStage = 99;
    game::UserData::changeBGM = false;
    const size_t mark = m.Mark();
    const uint64_t f = m.Tap("Stage" + std::to_string(t.tapped));

    EXPECT_EQ(m.Names("log", mark, "text"), std::vector<std::string>{"Tester  ステージ" + std::to_string(t.tapped) + "押したよ"});
    // The request for new music is made even by a tap on a locked point, as is the log line above;
    // nowStage and the sound are not.
    EXPECT_TRUE(game::UserData::changeBGM);
    EXPECT_EQ(game::UserData::nowStage, t.sound ? t.tapped : 99);
    EXPECT_EQ(m.Names("se", mark), t.sound ? std::vector<std::string>{"pyoko"} : std::vector<std::string>{});
    const auto popupHolder = m.e().Find("Popup");
    ASSERT_NE(popupHolder, nullptr);
    // The popup is created as a child of the holder, so counting children tells whether one was
    // opened.
    EXPECT_EQ(popupHolder->children().size(), t.popup ? 1u : 0u);

    // Long enough to pass the load 14 frames after the tap, and to show that no load follows where
    // the map should stay.
    m.Frames(30);
    const auto scene = m.SceneEvent(mark);
    if (std::string(t.leadsTo).empty()) {
        EXPECT_FALSE(scene.has_value());
        EXPECT_EQ(m.e().sceneName(), "MapScene");
    } else {
        ASSERT_TRUE(scene.has_value());
        EXPECT_EQ(scene->members.value("name", ""), t.leadsTo);
        EXPECT_EQ(scene->f, f + 14);
    }
}

// The highest open stage starts its riddle, a lower one opens the popup, and a higher one does
// nothing more. The rows take the neighbours of stage 12 and both ends of the map.
INSTANTIATE_TEST_SUITE_P(Points, MapStageTap,
                         ::testing::Values(StageTap{12, 12, "GameScene", false, true},
                                           StageTap{12, 3, "", true, true},
                                           StageTap{12, 11, "", true, true},
                                           StageTap{12, 13, "", false, false},
                                           StageTap{12, 50, "", false, false},
                                           StageTap{1, 1, "GameScene", false, true},
                                           StageTap{50, 50, "GameScene", false, true},
                                           StageTap{50, 49, "", true, true}));

TEST(MapTaps, TheTitleButtonPlaysTheTapSoundAndLeadsToTheTitle) {
    ScreenWorld m{MapScreens()};
    m.Enter("MapScene");
    const size_t mark = m.Mark();
    const uint64_t f = m.Tap("ButtonTitle");
    EXPECT_EQ(m.Names("se", mark), std::vector<std::string>{"pyoko"});
    m.Frames(20);
    const auto scene = m.SceneEvent(mark);
    ASSERT_TRUE(scene.has_value());
    EXPECT_EQ(scene->members.value("name", ""), "TitleScene");
    // The title button goes through the same fader as a stage tap: the load comes 14 frames after
    // the tap.
    EXPECT_EQ(scene->f, f + 14);
}

// After a tap has started a scene change, a stage tap on the leaving map
// would change the stage that the riddle screen is about to show, or open a
// popup over it: refused, silently. The title button only sounds: the fader
// takes no second change while it darkens.
TEST(MapTaps, TapsAfterASceneChangeHasBegunChangeNothing) {
    // The number counts all sounds, the first tap's included: a refused stage tap leaves it at 1,
    // the title button makes it 2.
    const std::pair<const char*, int> seconds[] = {{"Stage12", 1}, {"Stage3", 1}, {"ButtonTitle", 2}};
    for (const auto& [second, sounds] : seconds) {
        ScreenWorld m{MapScreens()};
        m.Enter("MapScene");
        m.e().prefs().SetInt("OpenStage", 12);
        m.Enter("MapScene");
        const size_t mark = m.Mark();
        m.Tap("Stage12");
        // The first tap loads its scene only after 14 frames, so the second one falls while the
        // map is still there and darkening.
        m.Frames(5);
        // The first tap has set this to true; clearing it shows whether the second tap sets it
        // again.
        game::UserData::changeBGM = false;
        m.Tap(second);
        EXPECT_FALSE(game::UserData::changeBGM) << second;
        EXPECT_EQ(game::UserData::nowStage, 12) << second;
        EXPECT_EQ(m.e().Find("Popup")->children().size(), 0u) << second;
        m.Frames(40);
        // Exactly one load, of the scene the first tap asked for. The title button must not
        // replace it or add another.
        EXPECT_EQ(m.Names("scene", mark), std::vector<std::string>{"GameScene"}) << second;
        EXPECT_EQ(m.Names("se", mark), std::vector<std::string>(static_cast<size_t>(sounds), "pyoko")) << second;
    }
}

// The map is seen from the fourth frame after its load, while the fader
// lightens: a stage tap then leads on, through one darkening from what the
// screen shows, to exactly one load; a tap under the black before is refused.
TEST(MapTaps, AStageTapWhileTheMapLightensLoadsExactlyOneScene) {
    ScreenWorld m{MapScreens()};
    m.Enter("MapScene");
    m.e().prefs().SetInt("OpenStage", 12);
    // Arrive gives the frame of the load, and the taps below are placed at fixed distances from
    // it, while the fader is still at work.
    const uint64_t load = m.Arrive("MapScene");
    const size_t mark = m.Mark();
    m.TapAt("Stage12", load + 3);
    EXPECT_TRUE(m.Names("se", mark).empty());
    // 12/14 is shown at the tap: two steps to black, the load in the frame after.
    m.TapAt("Stage12", load + 5);
    // Stage 3 is open and would set nowStage to 3 and offer the popup. The darkening has begun one
    // frame earlier, so neither may happen.
    m.TapAt("Stage3", load + 6);
    EXPECT_EQ(game::UserData::nowStage, 12);
    EXPECT_TRUE(game::UserData::changeBGM);
    ASSERT_NE(m.e().Find("Popup"), nullptr);
    EXPECT_EQ(m.e().Find("Popup")->children().size(), 0u);
    // In the frame of the load, before it.
    m.TapAt("Stage12", load + 7);
    // The scene name changes at the load while the fader still has to lighten again, so both
    // conditions are needed to reach the end of the change.
    ASSERT_TRUE(m.RunUntil([&] { return m.e().sceneName() == "GameScene" && !game::BlackOutController::isBlackOuting; }));
    // Leaves time for a second load to show up if one of the refused taps had been stored for
    // later.
    m.Frames(30);
    const auto scenes = m.EventsSince("scene", mark);
    ASSERT_EQ(scenes.size(), 1u);
    EXPECT_EQ(scenes[0].members.value("name", ""), "GameScene");
    // Only two frames after the accepted tap, not 14: the darkening starts from the brightness
    // already reached instead of from full light.
    EXPECT_EQ(scenes[0].f, load + 7);
    // One sound for four taps: those at load + 3, load + 6 and load + 7 are refused silently.
    EXPECT_EQ(m.Names("se", mark), std::vector<std::string>{"pyoko"});
}

TEST(MapRegistry, TheMapKeepsTheRegistrysDictionaryAndFindsItsPointsThere) {
    ScreenWorld m{MapScreens()};
    m.Enter("MapScene");
    auto* map = m.e().Find("MapManager")->GetComponent<game::MapManager>();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->GO, game::ObjectController::ObjectGO);
    // Compared with what the engine finds in the loaded scene, so an entry that pointed to any
    // other object would fail.
    EXPECT_EQ(game::Lookup(*map->GO, "Stage50"), m.e().Find("Stage50"));
    EXPECT_EQ(game::Lookup(*map->GO, "Point"), m.e().Find("Point"));
    EXPECT_EQ(map->popup, m.e().Find("Popup"));
}

}  // namespace
