// The riddle screen: its set-up for the current stage (texts, picture and
// sheet, music, banners, interstitials), the after-pause rule, the guards of
// its buttons, the tutorial popup and the answer check over any typed bytes.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "data/UserData.h"
#include "engine/core/Engine.h"
#include "engine/prefs/Prefs.h"
#include "engine/scene/Resources.h"
#include "engine/text/Utf8.h"
#include "engine/ui/Ui.h"
#include "screens/GameManager.h"
#include "tests/game/ScreenWorld.h"

namespace {

using game::GameManager;
using game::UserData;
using game_test::ScreenWorld;
using game_test::WriteText;
namespace fs = std::filesystem;

// Both riddle sheets hold pictures of every tested number, in sizes of their
// own, so that the sheet an image was taken from shows.
void WriteQuestSheets(const fs::path& assets) {
    // Stacks the five pictures in one column, 70 apart, so the last one starts at y = 280 and a
    // height of 60 still fits into the 512 of the sheet. Quest12 is left out, which the missing
    // picture test relies on.
    const auto sheet = [](const char* image, int w, int h) {
        std::string s = std::string("{\"image\": \"") + image + "\", \"width\": 512, \"height\": 512, \"sprites\": [";
        const char* names[] = {"Quest1", "Quest7", "Quest30", "Quest31", "Quest50"};
        for (size_t i = 0; i < std::size(names); ++i) {
            // The first entry gets an empty prefix and the later ones a comma, since JSON allows
            // no comma before the first element or after the last.
            s += std::string(i ? ", " : "") + "{\"name\": \"" + names[i] + "\", \"x\": 0, \"y\": " + std::to_string(i * 70) +
                 ", \"w\": " + std::to_string(w) + ", \"h\": " + std::to_string(h) + "}";
        }
        return s + "]}";
    };
    // The same five names go into both sheets, so a name alone could not show a picture taken from
    // the wrong one. 64 x 60 against 40 x 48 does.
    WriteText(assets / "Images/Quest1_Texture.sheet.json", sheet("Quest1_Texture.png", 64, 60));
    WriteText(assets / "Images/Quest2_Texture.sheet.json", sheet("Quest2_Texture.png", 40, 48));
}

// A tutorial popup of one tap area, in place of the real one.
void WriteTutorialStub(const fs::path& assets) {
    WriteText(assets / "Prefabs/Popup/Popup_Tutorial1.json",
              R"({"template": "Prefabs/Popup/Popup_Tutorial1", "objects": [ {"name": "Popup_Tutorial1", "rect": {},
                  "children": [ {"name": "ButtonTutorialNext", "rect": {"sizeDelta": [100, 100]}} ]} ]})");
}

// Base of most suites here. It holds one world with the stub sheets and the stub popup; the world
// is built but not booted until a test calls Boot or EnterStage.
class RiddleScreen : public ::testing::Test {
protected:
    // The writers go in as a callback that receives the assets directory, so the stub files are in
    // place before any test boots the world.
    RiddleScreen()
        : s(game_test::PlayScreens([](const fs::path& a) {
              WriteQuestSheets(a);
              WriteTutorialStub(a);
          })) {}

    // Boots, sets the run state as the map does and enters the riddle screen.
    size_t EnterStage(int stage, bool changeBGM = false) {
        // The stage and the music flag have to be set before Enter, because the set-up of the
        // riddle screen reads them on the way in.
        s.Boot();
        UserData::nowStage = stage;
        UserData::changeBGM = changeBGM;
        // The mark that Enter returns lets a test look at just the events from this arrival on,
        // leaving out what the boot logged.
        return s.Enter("GameScene");
    }
    // Dereferences without a check, so it may be used only while the riddle screen is loaded.
    engine::InputField& Field() { return *s.e().Find("InputField")->GetComponent<engine::InputField>(); }
    // The default of -100 is a value no test expects, so a missing key cannot pass for a stored
    // count of 0.
    int Pref(const std::string& key) { return s.e().prefs().GetInt(key, -100); }

    ScreenWorld s;
};

// ------------------------------------------------------------ set-up

struct StageCase {
    // The sheet path and the size belong together: the size has to be the one WriteQuestSheets
    // gives to that sheet.
    int stage;
    const char* sheet;
    int w;
    int h;
};

class RiddleSetUp : public RiddleScreen, public ::testing::WithParamInterface<StageCase> {};

TEST_P(RiddleSetUp, ShowsNumberInstructionAndPictureOfTheStage) {
    const StageCase c = GetParam();
    // Both values start out as ones the checks below reject, so those checks pass only if
    // something on the way into the screen resets them.
    UserData::isAnimation = true;
    UserData::twitterTextNumber = 3;
    const size_t mark = EnterStage(c.stage);

    EXPECT_EQ(s.TextOf("QuestNumber"), "謎" + std::to_string(c.stage));
    EXPECT_EQ(GameManager::questData.stageID, c.stage);
    // Stops the test here if the table is not loaded, since the next line dereferences it.
    ASSERT_NE(GameManager::questSetting, nullptr);
    EXPECT_EQ(s.TextOf("QuestText"), GameManager::questSetting->questSetting.at(c.stage).questText);
    engine::Image* image = s.e().Find("Image")->GetComponent<engine::Image>();
    ASSERT_NE(image->sprite, nullptr);
    EXPECT_EQ(image->sprite->name, "Quest" + std::to_string(c.stage));
    EXPECT_EQ(image->sprite->sheet->path, c.sheet);
    // The image object takes over the size of its picture, so stage 30 gives 64 x 60 and stage 31
    // gives 40 x 48.
    EXPECT_EQ(image->gameObject().transform().sizeDelta, (engine::Vec2{static_cast<float>(c.w), static_cast<float>(c.h)}));
    EXPECT_FALSE(UserData::isAnimation);
    EXPECT_EQ(UserData::twitterTextNumber, 1);
    // Just the last call since the mark counts, so the set-up may show or hide a banner on its way
    // to the final state.
    EXPECT_EQ(s.LastBannerCall("banner", mark), "show");
    EXPECT_EQ(s.LastBannerCall("medium-rectangle", mark), "hide");
}

// Stages 30 and 31 sit on both sides of the change from the first sheet to the second; 1, 7 and 50
// cover the rest of the range.
INSTANTIATE_TEST_SUITE_P(Stages, RiddleSetUp,
                         ::testing::Values(StageCase{1, "Images/Quest1_Texture", 64, 60},
                                           StageCase{7, "Images/Quest1_Texture", 64, 60},
                                           StageCase{30, "Images/Quest1_Texture", 64, 60},
                                           StageCase{31, "Images/Quest2_Texture", 40, 48},
                                           StageCase{50, "Images/Quest2_Texture", 40, 48}),
                         [](const auto& i) { return "Stage" + std::to_string(i.param.stage); });

TEST_F(RiddleScreen, InstructionKeepsItsLineBreakAndEmptyOnesStayEmpty) {
    EnterStage(7);
    EXPECT_EQ(s.TextOf("QuestText"), "↓は「あ→い」\n←は「あ→か」");
    // Goes straight from stage 7 to stage 1 without a new boot, so the empty instruction has to
    // replace a text that was really on show.
    s.InFrame([] { UserData::nowStage = 1; game::LayoutController::ChangeScene("GameScene"); });
    // The scene changes behind the fader, so the texts are read once the black-out flag is down
    // again.
    ASSERT_TRUE(s.RunUntil([] { return !game::BlackOutController::isBlackOuting; }));
    EXPECT_EQ(s.TextOf("QuestNumber"), "謎1");
    EXPECT_EQ(s.TextOf("QuestText"), "");
}

TEST_F(RiddleScreen, MissingPictureOnlyLogs) {
    // Quest12 is in neither stub sheet. The set-up has to leave the sprite null, name the picture
    // in the log and still fill in the number and the text.
    EnterStage(12);
    EXPECT_EQ(s.e().Find("Image")->GetComponent<engine::Image>()->sprite, nullptr);
    const auto logs = s.w().journal().Logs();
    EXPECT_TRUE(std::any_of(logs.begin(), logs.end(), [](const std::string& l) { return l.find("Quest12") != std::string::npos; }));
    EXPECT_EQ(s.TextOf("QuestNumber"), "謎12");
    EXPECT_EQ(s.TextOf("QuestText"), GameManager::questSetting->questSetting.at(12).questText);
}

TEST_F(RiddleScreen, StageWithoutARowFallsBackToTheHighestOpenStage) {
    s.Boot();
    // Stage 0 has no row, so the set-up takes the 9 stored here and also writes it back to
    // nowStage, where later screens find it.
    s.e().prefs().SetInt("OpenStage", 9);
    UserData::nowStage = 0;
    s.Enter("GameScene");
    EXPECT_EQ(UserData::nowStage, 9);
    EXPECT_EQ(s.TextOf("QuestNumber"), "謎9");
    EXPECT_EQ(GameManager::questData.stageID, 9);
}

TEST_F(RiddleScreen, MusicRestartsOnlyWhenTheMapAskedForIt) {
    const size_t mark = EnterStage(3, true);
    EXPECT_EQ(s.Names("bgm", mark), std::vector<std::string>{"game"});
    // A missing volume reads as 0.0 and fails the check, so the event has to carry the full volume
    // itself.
    EXPECT_EQ(s.EventsSince("bgm", mark)[0].members.value("volume", 0.0), 1.0);
    // The set-up uses the request up. Left raised, it would start the music again on the next
    // entry below.
    EXPECT_FALSE(UserData::changeBGM);

    // Back from the result screen: what plays goes on.
    const size_t again = s.Enter("GameScene");
    // Both lists matter: no start alone would also hold if the music had been stopped.
    EXPECT_TRUE(s.Names("bgm", again).empty());
    EXPECT_TRUE(s.Names("sound-stop", again).empty());
}

// A stored count, the interstitials it should bring and the count left afterwards. The hint rule
// and the pause rule share it, as both act on a count above two.
struct CountCase {
    int stored;
    int shows;
    int after;
};

class HintCountRule : public RiddleScreen, public ::testing::WithParamInterface<CountCase> {};

TEST_P(HintCountRule, InterstitialAboveTwo) {
    const CountCase c = GetParam();
    s.Boot();
    // Stored after the boot and before Enter, because the count is judged during the set-up of the
    // screen.
    s.e().prefs().SetInt("showHintCount", c.stored);
    UserData::nowStage = 2;
    const size_t mark = s.Enter("GameScene");
    EXPECT_EQ(s.Interstitials(mark), c.shows);
    EXPECT_EQ(Pref("showHintCount"), c.after);
}

// 2 is the highest count that shows nothing, and it stays 2. From 3 on one interstitial is shown
// and the count goes to 0, so 7 also ends at 0 and brings one, not two.
INSTANTIATE_TEST_SUITE_P(Counts, HintCountRule,
                         ::testing::Values(CountCase{2, 0, 2}, CountCase{3, 1, 0}, CountCase{7, 1, 0}, CountCase{0, 0, 0}));

class PauseRule : public RiddleScreen, public ::testing::WithParamInterface<CountCase> {};

TEST_P(PauseRule, FirstReadyFrameAfterAPause) {
    const CountCase c = GetParam();
    EnterStage(2);
    s.e().prefs().SetInt("PausedCount", c.stored);
    // Set between frames, as the pause handler does before the next frame.
    UserData::SetFlag("pause", true);
    const size_t mark = s.Mark();
    // A single frame is enough: the screen is already past its fade, so the first frame that sees
    // the flag handles it.
    s.Frames(1);
    EXPECT_EQ(s.Interstitials(mark), c.shows);
    EXPECT_EQ(Pref("PausedCount"), c.after);
    EXPECT_FALSE(UserData::GetFlag("pause"));
    // Handled once: the next frames show nothing more.
    s.e().prefs().SetInt("PausedCount", 5);
    const size_t later = s.Mark();
    s.Frames(3);
    EXPECT_EQ(s.Interstitials(later), 0);
}

// The flag is taken down in both cases, but the count is reset only when an interstitial was
// shown: 2 stays 2, while 3 becomes 0.
INSTANTIATE_TEST_SUITE_P(Counts, PauseRule, ::testing::Values(CountCase{2, 0, 2}, CountCase{3, 1, 0}));

TEST_F(RiddleScreen, ThirdResumeFromTheBackgroundBringsAnInterstitial) {
    EnterStage(2);
    // One round of pause and resume raises the 2 to 3, which is above two, so the next frame shows
    // the interstitial and sets the count back to 0. Unlike in PauseRule, the flag comes from the
    // engine's own pause.
    s.e().prefs().SetInt("PausedCount", 2);
    const size_t mark = s.Mark();
    s.e().Pause();
    s.e().Resume();
    s.Frames(1);
    EXPECT_EQ(s.Interstitials(mark), 1);
    EXPECT_EQ(Pref("PausedCount"), 0);
    EXPECT_FALSE(UserData::GetFlag("pause"));
}

// The interstitial of the third resume closes 3 s after it opened: over the
// riddle screen the riddle music comes back; when the player has gone back
// to the map meanwhile, the map's music plays on.
class InterstitialClose : public ::testing::TestWithParam<bool> {};

TEST_P(InterstitialClose, BringsBackTheMusicOfTheScreenThatIsUp) {
    const bool toMap = GetParam();
    // The build's own map, with its music.
    ScreenWorld w{{.standIns = {"HintScene", "ResultScene"}, .bootToTitle = true}};
    w.Enter("MapScene");
    // Stage 1 has to be open before its button on the map is tapped.
    w.e().prefs().SetInt("OpenStage", 1);
    w.Tap("Stage1");
    // The scene name changes while the screen is still black, so the wait also asks for the fader
    // to be done; the pause rule acts on a ready screen.
    ASSERT_TRUE(w.RunUntil([&] { return w.e().sceneName() == "GameScene" && !game::BlackOutController::isBlackOuting; }));
    w.e().prefs().SetInt("PausedCount", 2);
    // Taken after the arrival, so the first starts of the map's music and the riddle's music are
    // not in the lists checked below.
    const size_t mark = w.Mark();
    w.e().Pause();
    w.e().Resume();
    w.Frames(1);
    ASSERT_EQ(w.Interstitials(mark), 1);
    if (toMap) {
        // Leaves while the interstitial is still open, so that it closes over the map.
        w.Tap("ButtonBack");
        ASSERT_TRUE(w.RunUntil([&] { return w.e().sceneName() == "MapScene"; }));
    }
    // 240 frames are 4 s at 60 frames a second, which goes past the close at 3 s in both cases.
    w.Frames(240);
    // On the map the one start is the map's own on arrival, and a further "game" would mean that
    // the closing ad had brought back the wrong music. On the riddle the one start comes from the
    // close.
    const std::vector<std::string> expected =
        toMap ? std::vector<std::string>{"Map"} : std::vector<std::string>{"game"};
    EXPECT_EQ(w.Names("bgm", mark), expected);
    // The ad's opening stopped the riddle music.
    EXPECT_EQ(game_test::Count(w.Names("sound-stop", mark), "game"), 1);
}

INSTANTIATE_TEST_SUITE_P(Screens, InterstitialClose, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) {
                             return i.param ? std::string("BackOnTheMap") : std::string("StillOnTheRiddle");
                         });

// ------------------------------------------------------------ buttons

TEST_F(RiddleScreen, HintLeadsToTheHintScreenAndBackToTheMap) {
    EnterStage(4);
    size_t mark = s.Mark();
    s.Tap("ButtonHint");
    EXPECT_EQ(s.Names("se", mark), std::vector<std::string>{"pyoko"});
    EXPECT_TRUE(GameManager::isPushReload);
    ASSERT_TRUE(s.RunUntil([&] { return s.e().sceneName() == "HintScene"; }));

    // Coming back, the cool-down of that press still holds for 0.7 s of the ready screen.
    s.Enter("GameScene");
    // The flag is a static member, so it outlives the change of scene, and the press made on the
    // earlier riddle screen still blocks this one.
    EXPECT_TRUE(GameManager::isPushReload);
    mark = s.Mark();
    s.Tap("ButtonHint");
    EXPECT_TRUE(s.Names("se", mark).empty());
    // 45 frames are 0.75 s, just over the 0.7 s of the cool-down.
    s.Frames(45);
    EXPECT_FALSE(GameManager::isPushReload);

    mark = s.Mark();
    s.Tap("ButtonBack");
    EXPECT_EQ(s.Names("se", mark), std::vector<std::string>{"pyoko"});
    ASSERT_TRUE(s.RunUntil([&] { return s.e().sceneName() == "MapScene"; }));
    // One entry and no second one: the tap refused earlier has not left a late change to the hint
    // screen behind.
    EXPECT_EQ(s.Names("scene", mark), std::vector<std::string>{"MapScene"});
}

TEST_F(RiddleScreen, ShareCoolsDownForSevenTenthsOfASecond) {
    EnterStage(6);
    size_t mark = s.Mark();
    s.Tap("ButtonTwitter");
    EXPECT_EQ(s.Names("se", mark), std::vector<std::string>{"pyoko"});
    // A second tap 40 frames (0.67 s) later is refused and silent.
    s.Frames(39);
    const size_t second = s.Mark();
    s.Tap("ButtonTwitter");
    EXPECT_TRUE(s.Names("se", second).empty());
    // Leaves time for the cool-down to end and for a share from either tap to reach the journal,
    // so that a second one would be counted.
    s.Frames(80);
    const auto shares = s.EventsSince("share", mark);
    // An assertion rather than an expectation, because the next line reads the first element.
    ASSERT_EQ(shares.size(), 1u);
    // rfind with position 0 tests for a prefix: the text has to begin with the number of the
    // stage, here 6, and may go on freely after it.
    EXPECT_EQ(shares[0].members.value("text", "").rfind("6問目が解けない", 0), 0u) << shares[0].members.dump();

    // After the cool-down the button answers again.
    mark = s.Mark();
    s.Tap("ButtonTwitter");
    EXPECT_EQ(s.Names("se", mark), std::vector<std::string>{"pyoko"});
}

// The setter is a plain function pointer, so the lambdas in the list below may not capture
// anything; they reach static state only.
struct Guard {
    const char* name;
    void (*set)();
};

class TapGuards : public RiddleScreen, public ::testing::WithParamInterface<Guard> {};

TEST_P(TapGuards, HintAndShareRefusedSilentlyBackStillWorks) {
    EnterStage(5);
    // Raised after the entry, because the way into the screen takes isAnimation down again and a
    // guard set earlier would be lost.
    GetParam().set();
    const size_t mark = s.Mark();
    s.Tap("ButtonHint");
    s.Tap("ButtonTwitter");
    // Gives a delayed scene change or share 1.33 s to turn up before the lists are taken as empty.
    s.Frames(80);
    EXPECT_TRUE(s.Names("se", mark).empty());
    EXPECT_TRUE(s.Names("scene", mark).empty());
    EXPECT_TRUE(s.Names("share", mark, "text").empty());
    EXPECT_EQ(s.e().sceneName(), "GameScene");
}

// Each case raises a single flag, so each one is shown to refuse the taps without help from the
// other two.
INSTANTIATE_TEST_SUITE_P(Guards, TapGuards,
                         ::testing::Values(Guard{"Popup", [] { UserData::showPopup = true; }},
                                           Guard{"Animation", [] { UserData::isAnimation = true; }},
                                           Guard{"CoolDown", [] { GameManager::isPushReload = true; }}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(RiddleScreen, BackWorksWithAPopupOpen) {
    EnterStage(5);
    // The same flag that makes the hint and share buttons refuse a tap in TapGuards; the back
    // button plays its sound and leaves all the same.
    UserData::showPopup = true;
    const size_t mark = s.Mark();
    s.Tap("ButtonBack");
    ASSERT_TRUE(s.RunUntil([&] { return s.e().sceneName() == "MapScene"; }));
    EXPECT_EQ(s.Names("se", mark), std::vector<std::string>{"pyoko"});
}

// A tap in frame L + after, L the frame of the riddle screen's load (set up
// in L + 1 under the black; seen lightening from L + 4; the fader idle from
// L + 18). The hint and share buttons wait for the fader to be idle; the
// back button acts at once; an answer waits until the screen is seen.
struct ArrivalTap {
    // GoogleTest finds this friend by argument-dependent lookup and prints the name of the case
    // instead of its raw bytes.
    friend void PrintTo(const ArrivalTap& c, std::ostream* os) { *os << c.name; }
    const char* name = "";
    const char* button = "";
    int after = 0;
    // The scene it leads to, "" when the tap is refused.
    const char* scene = "";
    // How often "pyoko" is heard. It is separate from the scene because an accepted answer changes
    // the scene without that sound.
    int sounds = 0;
};

class RiddleArrival : public RiddleScreen, public ::testing::WithParamInterface<ArrivalTap> {};

TEST_P(RiddleArrival, EachButtonTakesTapsFromItsOwnMoment) {
    const ArrivalTap c = GetParam();
    s.Boot();
    UserData::nowStage = 5;
    // Hands back the load frame L while the screen is still dark, so the offsets of the cases can
    // be counted from it.
    const uint64_t load = s.Arrive("GameScene");
    // Taken after the load, so the entry for GameScene itself does not show up in the scene list
    // below.
    const size_t mark = s.Mark();
    s.TapAt(c.button, load + static_cast<uint64_t>(c.after));
    s.Frames(60);
    EXPECT_EQ(GameManager::questData.stageID, 5);
    EXPECT_EQ(game_test::Count(s.Names("se", mark), "pyoko"), c.sounds);
    const std::string scene = c.scene;
    EXPECT_EQ(s.Names("scene", mark), scene.empty() ? std::vector<std::string>{} : std::vector<std::string>{scene});
    EXPECT_TRUE(s.EventsSince("share", mark).empty());
}

// Frames 17 and 18 are the two sides of the hint button's limit. The answer is refused at 2 and
// taken at 4, while the back button already works at 2.
INSTANTIATE_TEST_SUITE_P(
    Taps, RiddleArrival,
    ::testing::Values(ArrivalTap{"HintWhileLightening", "ButtonHint", 4, "", 0},
                      ArrivalTap{"HintInTheLighteningsLastFrame", "ButtonHint", 17, "", 0},
                      ArrivalTap{"HintOnceTheFaderIsIdle", "ButtonHint", 18, "HintScene", 1},
                      ArrivalTap{"ShareWhileLightening", "ButtonTwitter", 10, "", 0},
                      ArrivalTap{"BackUnderBlack", "ButtonBack", 2, "MapScene", 1},
                      ArrivalTap{"BackWhileLightening", "ButtonBack", 4, "MapScene", 1},
                      ArrivalTap{"AnswerUnderBlack", "ButtonAnswer", 2, "", 0},
                      ArrivalTap{"AnswerWhileLightening", "ButtonAnswer", 4, "ResultScene", 0}),
    [](const ::testing::TestParamInfo<ArrivalTap>& i) { return std::string(i.param.name); });

TEST_F(RiddleScreen, TutorialPopupOpensUnderTheHolderAndHides) {
    EnterStage(8);
    s.Tap("ButtonTutorial");
    EXPECT_TRUE(UserData::showPopup);
    engine::GameObject* holder = s.e().Find("Popup");
    ASSERT_EQ(holder->children().size(), 1u);
    EXPECT_EQ(holder->children()[0]->name(), "Popup_Tutorial1");
    // HidePopup empties the holder but leaves the holder itself in the scene, so the pointer can
    // still be used after the next frame.
    s.InFrame([&] { s.e().Find("GameManager")->GetComponent<GameManager>()->HidePopup(); });
    s.Frames(1);
    EXPECT_TRUE(holder->children().empty());
    EXPECT_FALSE(UserData::showPopup);
}

// The back button leads away with the tutorial open; the popup goes with its
// scene, and the next riddle screen's hint button works.
TEST_F(RiddleScreen, ATutorialLeftOpenLocksNoLaterRiddleScreen) {
    EnterStage(8);
    s.Tap("ButtonTutorial");
    ASSERT_TRUE(UserData::showPopup);
    // showPopup is still raised at this tap and is a static member, so it does not go away with
    // the scene by itself. Were it left up, the hint button would refuse taps on the next riddle
    // screen.
    s.Tap("ButtonBack");
    ASSERT_TRUE(s.RunUntil([&] { return s.e().sceneName() == "MapScene"; }));
    EnterStage(8);
    s.Frames(20);
    const size_t mark = s.Mark();
    s.Tap("ButtonHint");
    EXPECT_EQ(s.Names("se", mark), std::vector<std::string>{"pyoko"});
    ASSERT_TRUE(s.RunUntil([&] { return s.e().sceneName() == "HintScene"; }));
}

TEST(RiddleScreenTutorial, MissingPopupTemplateLocksNothing) {
    // Builds its own world instead of using the fixture, whose stub would put the popup template
    // there; here the template is removed.
    ScreenWorld s(
        game_test::PlayScreens([](const fs::path& a) { fs::remove(a / "Prefabs/Popup/Popup_Tutorial1.json"); }));
    s.Boot();
    UserData::nowStage = 8;
    s.Enter("GameScene");
    s.Tap("ButtonTutorial");
    // With no popup there would be nothing to close, so a raised flag would keep the hint and
    // share buttons locked.
    EXPECT_FALSE(UserData::showPopup);
    const size_t mark = s.Mark();
    s.Tap("ButtonHint");
    EXPECT_EQ(s.Names("se", mark), std::vector<std::string>{"pyoko"});
}

// On the build's own assets: every sheet the screen loads is there, each
// with pictures in it, and the load logs no missing sheet.
TEST(RiddleScreenSheets, EverySheetItLoadsIsShipped) {
    // No writers are passed, so the sheets are the ones that come with the build and not the
    // stubs.
    ScreenWorld s(game_test::PlayScreens());
    s.Boot();
    // One stage from each side of the change of sheets at 30 and 31.
    for (const int stage : {1, 31}) {
        UserData::nowStage = stage;
        const size_t mark = s.Enter("GameScene");
        for (const auto& e : s.EventsSince("log", mark)) {
            const std::string text = e.members.value("text", "");
            EXPECT_EQ(text.find("no sprite sheet"), std::string::npos) << "stage " << stage << ": " << text;
        }
        // Pointers to the static atlases, so the loop reads the members themselves. Each is
        // optional and has to hold a value before its size is read.
        for (const auto* atlas : {&GameManager::atlasSprite1, &GameManager::atlasSprite2, &GameManager::iconAtlasSprite,
                                  &GameManager::uiAtlasSprite}) {
            ASSERT_TRUE(atlas->has_value());
            EXPECT_GT((*atlas)->size(), 0u) << "stage " << stage;
        }
    }
}

// ------------------------------------------------------------ answer check

struct AnswerCase {
    const char* name;
    // A string and not a char pointer, because one case carries a NUL byte in the middle.
    std::string typed;
    bool right;
};

// Joins n copies of s; zero or less gives an empty string. The copies count whole strings, so one
// kana repeated 10000 times makes 30000 bytes.
std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

class AnswerCheck : public RiddleScreen, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(AnswerCheck, ExactSpellingsOnlyAndAlwaysToTheResult) {
    const AnswerCase c = GetParam();
    for (const bool byButton : {false, true}) {
        SCOPED_TRACE(byButton ? "answer button" : "enter");
        // Both ways of submitting get a world of their own, so the second starts without the
        // result of the first. The fixture's own world is not booted here.
        ScreenWorld fresh(game_test::PlayScreens());
        fresh.Boot();
        UserData::nowStage = 1;
        UserData::correctAnswer = false;
        fresh.Enter("GameScene");
        engine::InputField& field = *fresh.e().Find("InputField")->GetComponent<engine::InputField>();
        field.SetTextFromTyping(c.typed);
        // The limit counts characters, not bytes: はりこみ is 4 characters in 12 bytes.
        EXPECT_LE(engine::Utf8Length(field.text), 20u);
        const size_t mark = fresh.Mark();
        if (byButton) {
            fresh.Tap("ButtonAnswer");
        } else {
            fresh.InFrame([&] { field.Submit(); });
        }
        // The verdict is there right after the submission, before the result screen is loaded; a
        // wrong answer leads to that screen as well.
        EXPECT_EQ(UserData::correctAnswer, c.right);
        ASSERT_TRUE(fresh.RunUntil([&] { return fresh.e().sceneName() == "ResultScene"; }));
        EXPECT_EQ(fresh.Names("scene", mark), std::vector<std::string>{"ResultScene"});
    }
}

// The whole text is compared, without trimming or folding. はりこみ followed by 9996 times x is cut by
// the limit but still begins with the right answer, and is wrong. CutSequence ends in the first
// two of the three bytes of み. ControlCharacters needs its explicit length, as a plain C string
// would end at the NUL after はり.
INSTANTIATE_TEST_SUITE_P(
    Typed, AnswerCheck,
    ::testing::Values(AnswerCase{"Hiragana", "はりこみ", true}, AnswerCase{"Katakana", "ハリコミ", true},
                      AnswerCase{"Kanji", "張込", true}, AnswerCase{"TrailingBlank", "はりこみ ", false},
                      AnswerCase{"LeadingIdeographicBlank", "　はりこみ", false},
                      AnswerCase{"HalfWidthKatakana", "ﾊﾘｺﾐ", false}, AnswerCase{"Empty", "", false},
                      AnswerCase{"OtherStage", "ねずみ", false}, AnswerCase{"InvalidUtf8", "\xff\xfe\xe3\x81", false},
                      AnswerCase{"CutSequence", std::string("はりこ") + "\xe3\x81", false},
                      AnswerCase{"ControlCharacters", std::string("はり\0こみ\x1b[0m\n", 15), false},
                      AnswerCase{"TenThousandCharacters", "はりこみ" + Repeat("x", 9996), false},
                      AnswerCase{"TenThousandKana", Repeat("は", 10000), false}),
    [](const auto& i) { return std::string(i.param.name); });

TEST_F(RiddleScreen, WrongAnswerIsWrongEvenWithARightOneLeftOver) {
    EnterStage(1);
    // Left over as if from an earlier riddle. The check has to write false on a wrong answer, not
    // just true on a right one.
    UserData::correctAnswer = true;
    Field().SetTextFromTyping("まちがい");
    s.InFrame([&] { Field().Submit(); });
    EXPECT_FALSE(UserData::correctAnswer);
}

TEST_F(RiddleScreen, SecondSubmissionDuringTheFadeChangesNothing) {
    EnterStage(1);
    Field().SetTextFromTyping("はりこみ");
    const size_t mark = s.Mark();
    s.InFrame([&] { Field().Submit(); });
    // Changes the text while the fade to the result runs. If either of the next two submissions
    // were judged, ちがう would turn the verdict to false or bring a second scene change.
    Field().SetTextFromTyping("ちがう");
    s.InFrame([&] { Field().Submit(); });
    s.Tap("ButtonAnswer");
    EXPECT_TRUE(UserData::correctAnswer);
    s.Frames(60);
    EXPECT_EQ(s.Names("scene", mark), std::vector<std::string>{"ResultScene"});
}

TEST_F(RiddleScreen, TheFieldKeepsItsLimitAndTheCheckReadsWhatItHolds) {
    EnterStage(41);
    EXPECT_EQ(Field().characterLimit, 20);
    // Text set by code past the limit is still only compared, never trusted.
    Field().text = Repeat("ribon", 2000);
    // Assigning the text directly goes round the limit that typing obeys, so the check meets 10000
    // characters here.
    s.InFrame([&] { Field().Submit(); });
    EXPECT_FALSE(UserData::correctAnswer);
}

}  // namespace
