// The hint screen: the menu and its keys, locked hints offering a video,
// rewards opening a hint for good, the order of the two hints, the pages and
// their banners and analytics, picture hints and the way back.

#include <gtest/gtest.h>

#include <algorithm>

#include "ads/AdController.h"
#include "data/UserData.h"
#include "engine/prefs/Prefs.h"
#include "popups/MoviePopups.h"
#include "screens/GameManager.h"
#include "screens/HintManager.h"
#include "sdk/standin/AdStandIns.h"
#include "tests/game/ScreenWorld.h"

namespace {

using game::AdController;
using game::GameManager;
using game::HintManager;
using game::UserData;
using game_test::ScreenWorld;

sdk::StandInMediation& Mediation() { return dynamic_cast<sdk::StandInMediation&>(sdk::Mediation()); }

// The two texts differ so that a page filled with the other hint's text fails the comparison.
constexpr const char* kHint1 = "一つ目のヒントです";
constexpr const char* kHint2 = "二つ目のヒントです";

// Each test calls Prepare, then Store for hints that are already open, then Enter. The screen is
// judged by its objects and by the journal events recorded after a mark, so where a test takes its
// mark decides which sounds, ads and events count.
class HintScreen : public ::testing::Test {
protected:
    // Stage `stage` with both hints closed unless stored otherwise before Enter.
    void Prepare(int stage, bool image1 = false, bool image2 = false) {
        // The stage and the quest row are statics outside the fixture. The row is first replaced
        // by a default one, so no field set by an earlier test stays in it.
        UserData::nowStage = stage;
        GameManager::questData = game::QuestSettingBase{};
        GameManager::questData.stageID = stage;
        GameManager::questData.hint1Text = kHint1;
        GameManager::questData.isHint1Image = image1;
        GameManager::questData.hint2Text = kHint2;
        GameManager::questData.isHint2Image = image2;
    }
    // Called before Enter, so the key is already in the preferences when the scene sets itself up.
    void Store(const std::string& key) { world.e().prefs().SetInt(key, 1); }
    // Loads the hint scene and runs until its set-up has run.
    void Enter() {
        world.e().LoadSceneNow("HintScene");
        world.Frames(2);
        // Looked up again on every call, because a second Enter loads the scene anew and the
        // pointer from the first visit belongs to the old one.
        manager = world.e().Find("HintManager")->GetComponent<HintManager>();
        // A fatal assertion returns only from this helper, not from the test that called it.
        ASSERT_NE(manager, nullptr);
    }
    int Popups(const std::string& name) { return game_test::CountObjects(world.e(), name); }
    // Looks only at whether the key is present. The value written is checked separately in the
    // reward test.
    bool Stored(const std::string& key) { return world.e().prefs().HasKey(key); }

    // GoogleTest builds a new fixture object for each test, so preferences, journal and scene
    // start from a world of the test's own.
    ScreenWorld world{game_test::HintScreens()};
    HintManager* manager = nullptr;
};

// ------------------------------------------------------------ the menu

struct MenuCase {
    // Becomes the suffix of the test's name, so it must be unique in its table and made of letters
    // and digits.
    const char* name;
    // Whether the key of that hint is stored before the scene is entered.
    bool first;
    bool second;
    // Sprite names expected on the button and on the key drawn for it.
    const char* button1;
    const char* key1;
    const char* button2;
    const char* key2;
};

// HintScreen derives from plain Test, so the parameter comes in through WithParamInterface, not
// TestWithParam.
class HintMenu : public HintScreen, public ::testing::WithParamInterface<MenuCase> {};

TEST_P(HintMenu, ShowsTheStageAndAKeyPerHint) {
    const MenuCase c = GetParam();
    Prepare(12);
    if (c.first) Store("HintFirstOpen_12");
    if (c.second) Store("HintSecondOpen_12");
    // Taken before Enter, because the ad calls checked below are made while the scene comes up.
    const size_t mark = world.Mark();
    Enter();
    EXPECT_EQ(world.TextOfObj("HintTitle"), "ヒント");
    EXPECT_EQ(world.TextOfObj("StageNumber"), "謎12");
    EXPECT_EQ(world.SpriteOfObj("ButtonHintFirst"), c.button1);
    EXPECT_EQ(world.SpriteOfObj("FirstKey"), c.key1);
    EXPECT_EQ(world.SpriteOfObj("ButtonHintSecond"), c.button2);
    EXPECT_EQ(world.SpriteOfObj("SecondKey"), c.key2);
    EXPECT_TRUE(world.ActiveSelf("HintMenu"));
    EXPECT_FALSE(world.ActiveSelf("HintFirst"));
    EXPECT_FALSE(world.ActiveSelf("HintSecond"));
    EXPECT_EQ(world.e().prefs().GetInt("IsHint"), 1);
    // The menu: rectangle banner up, bottom banner and company banner down.
    const auto ads = world.AdCalls(mark);
    // Gives the position of the first match, or the list's length when there is none. A missing
    // call would thus still compare as later than a present one, which is why both calls are
    // asserted to exist before their order is compared.
    const auto at = [&](const std::string& s) { return std::find(ads.begin(), ads.end(), s) - ads.begin(); };
    ASSERT_GT(game_test::Count(ads, "show medium-rectangle"), 0);
    ASSERT_GT(game_test::Count(ads, "hide banner"), 0);
    EXPECT_LT(at("show medium-rectangle"), at("hide banner"));
    EXPECT_EQ(game_test::Count(ads, "show banner"), 0);
    EXPECT_EQ(game_test::Count(ads, "network setVisible"), 1);
    // Coming up is silent. Sounds belong to the taps.
    EXPECT_TRUE(world.Names("se", mark).empty());
}

// The pair with only the second hint stored is not in this table.
// SecondHintIsRefusedInSilenceWhileTheFirstIsLocked sets it up and taps the button.
INSTANTIATE_TEST_SUITE_P(
    Keys, HintMenu,
    ::testing::Values(
        MenuCase{"BothLocked", false, false, "Hint_ButtonOrange", "Hint_KeyClose", "Hint_ButtonOrange", "Hint_KeyClose"},
        MenuCase{"FirstOpen", true, false, "Hint_ButtonGreen", "Hint_KeyOpen", "Hint_ButtonOrange", "Hint_KeyClose"},
        MenuCase{"BothOpen", true, true, "Hint_ButtonGreen", "Hint_KeyOpen", "Hint_ButtonGreen", "Hint_KeyOpen"}),
    [](const ::testing::TestParamInfo<MenuCase>& i) { return std::string(i.param.name); });

TEST_F(HintScreen, KeysOfAnotherStageLeaveThisOneLocked) {
    Prepare(7);
    // 71 begins with 7 and 17 ends with it, so a key matched by its beginning or by its last digit
    // alone would wrongly open stage 7.
    Store("HintFirstOpen_71");
    Store("HintFirstOpen_17");
    Enter();
    EXPECT_EQ(world.SpriteOfObj("ButtonHintFirst"), "Hint_ButtonOrange");
    const size_t mark = world.Mark();
    world.Tap("ButtonHintFirst");
    EXPECT_EQ(Popups("Popup_ShowMovie"), 1);
    // Offering the video is not a showing of the hint, so no event is recorded.
    EXPECT_TRUE(world.EventsSince("analytics", mark).empty());
}

// ------------------------------------------------------------ locked hints

TEST_F(HintScreen, LockedFirstHintOffersTheVideoAndStoresNothing) {
    Prepare(7);
    Enter();
    const size_t mark = world.Mark();
    world.Tap("ButtonHintFirst");
    // Compares the whole list: exactly one sound, not merely one among others.
    EXPECT_EQ(world.Names("se", mark), std::vector<std::string>{"pyoko"});
    // Set when a locked hint is asked for, and it tells the two hints apart when the reward comes.
    // Taps on open hints leave it empty, as the test of open hints checks.
    EXPECT_EQ(manager->buttonName, "Hint1");
    ASSERT_EQ(Popups("Popup_ShowMovie"), 1);
    // The offer must hang under the scene's Popup object and not at the top of the scene.
    EXPECT_EQ(world.Obj("Popup_ShowMovie")->parent(), world.Obj("Popup"));
    EXPECT_FALSE(Stored("HintFirstOpen_7"));
    // Stronger than the line before: no preference at all is written by asking, only by the
    // reward.
    EXPECT_TRUE(world.EventsSince("pref", mark).empty());
    EXPECT_TRUE(world.ActiveSelf("HintMenu"));
    EXPECT_FALSE(world.ActiveSelf("HintFirst"));
}

TEST_F(HintScreen, SecondHintIsRefusedInSilenceWhileTheFirstIsLocked) {
    Prepare(7);
    // The second hint is stored as open while the first is not. The lock of the first must win
    // even then, so the order of the hints holds whatever the preferences say.
    Store("HintSecondOpen_7");
    Enter();
    const size_t mark = world.Mark();
    world.Tap("ButtonHintSecond");
    // Gives a popup or page that would come up late the time to do so before its absence is
    // checked.
    world.Frames(2);
    EXPECT_TRUE(world.Names("se", mark).empty());
    EXPECT_EQ(Popups("Popup_ShowMovie"), 0);
    // Still empty, so the refusal comes before the asked hint is noted. A later reward cannot be
    // taken for the second hint.
    EXPECT_EQ(manager->buttonName, "");
    EXPECT_TRUE(world.ActiveSelf("HintMenu"));
    EXPECT_FALSE(world.ActiveSelf("HintSecond"));
    EXPECT_TRUE(world.EventsSince("analytics", mark).empty());
}

TEST_F(HintScreen, LockedSecondHintOffersTheVideoOnceTheFirstIsOpen) {
    Prepare(7);
    Store("HintFirstOpen_7");
    Enter();
    const size_t mark = world.Mark();
    world.Tap("ButtonHintSecond");
    EXPECT_EQ(world.Names("se", mark), std::vector<std::string>{"pyoko"});
    EXPECT_EQ(manager->buttonName, "Hint2");
    EXPECT_EQ(Popups("Popup_ShowMovie"), 1);
}

// ------------------------------------------------------------ rewards

enum class Reward { Policy, Event };

struct RewardCase {
    const char* name;
    int hint;
    Reward via;
};

class HintReward : public HintScreen, public ::testing::WithParamInterface<RewardCase> {};

TEST_P(HintReward, OpensTheHintForGoodOnTheNextFrame) {
    const RewardCase c = GetParam();
    // Every name that differs between the hints is derived from the hint number here, so the steps
    // below are the same for both. Page and analytics event share a name: hint 2 gives the page
    // HintSecond and the event HintSecond.
    const std::string key = c.hint == 1 ? "HintFirstOpen_7" : "HintSecondOpen_7";
    const std::string page = c.hint == 1 ? "HintFirst" : "HintSecond";
    const std::string other = c.hint == 1 ? "HintSecond" : "HintFirst";
    const std::string text = c.hint == 1 ? "TextFirst" : "TextSecond";
    const std::string event = c.hint == 1 ? "HintFirst" : "HintSecond";
    Prepare(7);
    // Without the first hint open, the tap on the second button would be refused and no video
    // offered.
    if (c.hint == 2) Store("HintFirstOpen_7");
    Enter();
    world.Tap(c.hint == 1 ? "ButtonHintFirst" : "ButtonHintSecond");
    world.Frames(1);
    // Taken after the tap that brought the offer, so the sound of that tap does not count towards
    // the opening.
    const size_t mark = world.Mark();
    world.Tap("ButtonShow");
    uint64_t rewarded = 0;
    if (c.via == Reward::Event) {
        Mediation().Raise("RewardedVideoAdRewarded", {"1", "reward"});
        // The callback raises the flag at once but opens nothing itself. The scene picks the flag
        // up when it next runs a frame.
        ASSERT_TRUE(AdController::watchMovie);
        // Read between frames, this is the number of the frame about to run. If it is 100,
        // Frames(1) runs frame 100 and the key must be stored in it.
        rewarded = world.e().frame();
        world.Frames(1);
    } else {
        ASSERT_TRUE(world.RunUntil([&] { return Stored(key); }, 600));
    }
    const auto prefs = world.EventsSince("pref", mark);
    const auto opened = std::find_if(prefs.begin(), prefs.end(), [&](const auto& e) { return e.members["key"] == key; });
    // Must be fatal, since the iterator is dereferenced from here on.
    ASSERT_NE(opened, prefs.end());
    EXPECT_EQ(opened->members["value"], 1);
    if (c.via == Reward::Event) {
        EXPECT_EQ(opened->f, rewarded);
    }
    // The frame of the opening. Sound, analytics and banners below are all measured against it,
    // which works for both ways of getting the reward.
    const uint64_t f = opened->f;
    world.Frames(1);

    // The opening uses the reward up. A flag left raised would be taken for another reward.
    EXPECT_FALSE(AdController::watchMovie);
    EXPECT_TRUE(world.ActiveSelf(page));
    EXPECT_FALSE(world.ActiveSelf(other));
    EXPECT_FALSE(world.ActiveSelf("HintMenu"));
    EXPECT_EQ(world.TextOfObj(text), c.hint == 1 ? kHint1 : kHint2);
    EXPECT_EQ(world.TextOfObj("HintTitle"), "謎7");
    // In the frame of the opening: "pyoko", the banners swapped, the event with the stage.
    bool pyoko = false;
    // Looks for at least one sound in frame f. Sounds from other frames, such as one from the
    // popup's button, neither help nor harm.
    for (const auto& e : world.EventsSince("se", mark)) pyoko |= e.f == f && e.members["name"] == "pyoko";
    EXPECT_TRUE(pyoko);
    const auto analytics = world.EventsSince("analytics", mark);
    ASSERT_EQ(analytics.size(), 1u);
    EXPECT_EQ(analytics[0].f, f);
    EXPECT_EQ(analytics[0].members["event"], event);
    // A list holding one pair that starts with a string becomes a JSON object, here
    // {"HintFirst":7} for the first hint. The outer parentheses keep the macro from splitting at
    // the comma.
    EXPECT_EQ(analytics[0].members["params"], (nlohmann::json{{event, 7}}));
    std::vector<std::string> banners;
    for (const auto& e : world.EventsSince("ad", mark)) {
        if (e.f == f && e.members["sdk"] == "banner") {
            // Joins the call and its second argument into entries such as "hide medium-rectangle".
            banners.push_back(e.members["call"].get<std::string>() + " " + e.members["args"][1].get<std::string>());
        }
    }
    // front() and back() on an empty vector are undefined, so this check is fatal.
    ASSERT_FALSE(banners.empty());
    // Only the ends of the list are fixed: the rectangle goes first and the bottom banner is up
    // last. Calls between them may vary.
    EXPECT_EQ(banners.front(), "hide medium-rectangle");
    EXPECT_EQ(banners.back(), "show banner");
    EXPECT_EQ(manager->buttonName, c.hint == 1 ? "Hint1" : "Hint2");

    // Open for good: a new visit shows the key open and the page at once.
    Enter();
    // The key is read from the preferences by a freshly loaded scene, so nothing kept in the old
    // manager can make this pass.
    EXPECT_EQ(world.SpriteOfObj(c.hint == 1 ? "FirstKey" : "SecondKey"), "Hint_KeyOpen");
    world.Tap(c.hint == 1 ? "ButtonHintFirst" : "ButtonHintSecond");
    EXPECT_TRUE(world.ActiveSelf(page));
    EXPECT_EQ(Popups("Popup_ShowMovie"), 0);
}

INSTANTIATE_TEST_SUITE_P(Paths, HintReward,
                         ::testing::Values(RewardCase{"FirstByPolicy", 1, Reward::Policy},
                                           RewardCase{"FirstByEvent", 1, Reward::Event},
                                           RewardCase{"SecondByPolicy", 2, Reward::Policy},
                                           RewardCase{"SecondByEvent", 2, Reward::Event}),
                         [](const ::testing::TestParamInfo<RewardCase>& i) { return std::string(i.param.name); });

// Both outcomes end the video without a reward and must leave the same state behind.
struct NoRewardCase {
    const char* name;
    sdk::StandInMediation::VideoOutcome outcome;
};

class HintNoReward : public HintScreen, public ::testing::WithParamInterface<NoRewardCase> {};

TEST_P(HintNoReward, LeavesTheHintLockedAndCanBeAskedAgain) {
    Prepare(7);
    Enter();
    // Set before the video is asked for, since the outcome is wanted for this showing.
    Mediation().SetVideoOutcome(GetParam().outcome);
    world.Tap("ButtonHintFirst");
    world.Frames(1);
    const size_t mark = world.Mark();
    world.Tap("ButtonShow");
    // 360 frames, so that the video can run to its end and a reward that came late would still be
    // caught.
    world.Frames(6 * 60);
    EXPECT_FALSE(Stored("HintFirstOpen_7"));
    EXPECT_FALSE(AdController::watchMovie);
    EXPECT_TRUE(world.ActiveSelf("HintMenu"));
    EXPECT_FALSE(world.ActiveSelf("HintFirst"));
    EXPECT_TRUE(world.EventsSince("analytics", mark).empty());
    EXPECT_EQ(world.SpriteOfObj("FirstKey"), "Hint_KeyClose");
    world.Tap("ButtonHintFirst");
    // Exactly one: the first offer is gone and the new one does not pile up on it.
    EXPECT_EQ(Popups("Popup_ShowMovie"), 1);
}

INSTANTIATE_TEST_SUITE_P(Outcomes, HintNoReward,
                         ::testing::Values(NoRewardCase{"Skipped", sdk::StandInMediation::VideoOutcome::Skip},
                                           NoRewardCase{"Failed", sdk::StandInMediation::VideoOutcome::Fail}),
                         [](const ::testing::TestParamInfo<NoRewardCase>& i) { return std::string(i.param.name); });

TEST_F(HintScreen, RewardPendingOnEntryIsClearedWithoutOpeningAnything) {
    Prepare(7);
    // Raised before the scene exists, like a reward left over from another screen. No hint was
    // asked for here, so there is nothing it could rightly open.
    AdController::watchMovie = true;
    const size_t mark = world.Mark();
    // Loads by hand instead of through Enter, because the flag has to be checked after the very
    // first frame and Enter runs two.
    world.e().LoadSceneNow("HintScene");
    world.Frames(1);
    EXPECT_FALSE(AdController::watchMovie);
    // If the reward had been noted before the flag was cleared, a hint would open in these frames.
    world.Frames(2);
    EXPECT_FALSE(Stored("HintFirstOpen_7"));
    EXPECT_FALSE(Stored("HintSecondOpen_7"));
    EXPECT_TRUE(world.ActiveSelf("HintMenu"));
    EXPECT_TRUE(world.EventsSince("analytics", mark).empty());
}

// ------------------------------------------------------------ open hints

TEST_F(HintScreen, OpenHintsShowTheirPagesAtOnceAndRecordEachShowing) {
    Prepare(23);
    Store("HintFirstOpen_23");
    Store("HintSecondOpen_23");
    Enter();
    const size_t mark = world.Mark();
    world.Tap("ButtonHintFirst");
    EXPECT_TRUE(world.ActiveSelf("HintFirst"));
    EXPECT_EQ(world.TextOfObj("TextFirst"), kHint1);
    EXPECT_EQ(world.TextOfObj("HintTitle"), "謎23");
    // Going back restores both the menu and its title, which the page had replaced with the
    // riddle's number.
    world.Tap("ButtonMenuFirst");
    EXPECT_TRUE(world.ActiveSelf("HintMenu"));
    EXPECT_FALSE(world.ActiveSelf("HintFirst"));
    EXPECT_EQ(world.TextOfObj("HintTitle"), "ヒント");
    world.Tap("ButtonHintSecond");
    EXPECT_TRUE(world.ActiveSelf("HintSecond"));
    EXPECT_EQ(world.TextOfObj("TextSecond"), kHint2);
    world.Tap("ButtonMenuSecond");
    world.Tap("ButtonHintFirst");
    std::vector<std::string> events;
    for (const auto& e : world.EventsSince("analytics", mark)) {
        // Folds name and parameters into one string, so a single comparison covers content, order
        // and number.
        events.push_back(e.members["event"].get<std::string>() + "=" + e.members["params"].dump());
    }
    // The first hint appears twice because it was shown twice: each showing is recorded, not only
    // the first.
    EXPECT_EQ(events, (std::vector<std::string>{R"(HintFirst={"HintFirst":23})", R"(HintSecond={"HintSecond":23})",
                                                R"(HintFirst={"HintFirst":23})"}));
    // One sound for each of the five taps: first hint, menu, second hint, menu, first hint.
    EXPECT_EQ(world.Names("se", mark).size(), 5u);
    EXPECT_EQ(Popups("Popup_ShowMovie"), 0);
    EXPECT_EQ(manager->buttonName, "");
}

// The flag in the quest row and the expected result are separate, since they differ when a row is
// marked as a picture hint but has no picture.
struct PictureCase {
    const char* name;
    int stage;
    bool isImage;
    bool shown;
};

class HintPicture : public HintScreen, public ::testing::WithParamInterface<PictureCase> {};

TEST_P(HintPicture, ShowsThePictureOnlyForAPictureHintWithItsSprite) {
    const PictureCase c = GetParam();
    Prepare(c.stage, c.isImage, c.isImage);
    // Uses the program's own key functions, while other tests here spell the keys out and so pin
    // their format.
    Store(UserData::HintFirstOpenKey(c.stage));
    Store(UserData::HintSecondOpenKey(c.stage));
    Enter();
    world.Tap("ButtonHintFirst");
    EXPECT_EQ(world.ActiveSelf("ImageFirst"), c.shown);
    if (c.shown) {
        // The sprite is compared only when the picture is shown. Otherwise the object is inactive
        // and its sprite does not matter.
        EXPECT_EQ(world.SpriteOfObj("ImageFirst"), HintManager::HintImageName(c.stage, 1));
    }
    // The text is filled in every case, so a missing picture still leaves the player a readable
    // hint.
    EXPECT_EQ(world.TextOfObj("TextFirst"), kHint1);
    world.Tap("ButtonMenuFirst");
    world.Tap("ButtonHintSecond");
    EXPECT_EQ(world.ActiveSelf("ImageSecond"), c.shown);
    if (c.shown) {
        EXPECT_EQ(world.SpriteOfObj("ImageSecond"), HintManager::HintImageName(c.stage, 2));
    }
    EXPECT_EQ(world.TextOfObj("TextSecond"), kHint2);
}

// The table leans on the assets: stage 41 needs pictures for both hints and stage 9 must have
// none. Adding pictures for stage 9 would turn the last row's expectation round.
INSTANTIATE_TEST_SUITE_P(Rows, HintPicture,
                         ::testing::Values(PictureCase{"PictureRow", 41, true, true},
                                           PictureCase{"TextRow", 7, false, false},
                                           // A row marked as a picture hint whose picture is not drawn.
                                           PictureCase{"PictureMissing", 9, true, false}),
                         [](const ::testing::TestParamInfo<PictureCase>& i) { return std::string(i.param.name); });

// ------------------------------------------------------------ leaving

TEST_F(HintScreen, BackButtonReturnsToTheRiddleScreenThroughTheFader) {
    Prepare(7);
    Enter();
    // Leaves the video offer open, so the way back is tested with a popup on the screen, and the
    // popup must be gone afterwards.
    world.Tap("ButtonHintFirst");
    const size_t mark = world.Mark();
    const uint64_t tap = world.Tap("ButtonBack");
    EXPECT_EQ(world.Names("se", mark), std::vector<std::string>{"pyoko"});
    ASSERT_TRUE(world.RunUntil([&] { return world.e().sceneName() == "GameScene"; }, 60));
    const auto scenes = world.EventsSince("scene", mark);
    ASSERT_EQ(scenes.size(), 1u);
    // The scene changes only when the screen is dark, 14 frames after the tap: a tap in frame 100
    // loads the riddle screen in frame 114. The 60 above is merely a limit for the wait.
    EXPECT_EQ(scenes[0].f, tap + 14);
    EXPECT_EQ(Popups("Popup_ShowMovie"), 0);
}

// Twice in a row, the second tap while the screen darkens: both sound, the
// riddle screen is loaded once. The same from the lightening, when the
// screen has only just come up.
TEST_F(HintScreen, BackTappedTwiceLoadsTheRiddleScreenOnce) {
    Prepare(7);
    for (const bool arriving : {false, true}) {
        uint64_t first = 0;
        if (arriving) {
            // Five frames after the arrival the screen is still lightening, so the taps meet a
            // fade that is already running.
            first = world.Arrive("HintScene") + 5;
        } else {
            Enter();
            // The next frame to run, long after the set-up, with no fade under way.
            first = world.e().frame();
        }
        const size_t mark = world.Mark();
        world.TapAt("ButtonBack", first);
        world.TapAt("ButtonBack", first + 1);
        // Far more than the 14 frames up to the load, so a second load started by the second tap
        // would show in the journal.
        world.Frames(60);
        EXPECT_EQ(world.Names("se", mark), (std::vector<std::string>{"pyoko", "pyoko"})) << arriving;
        EXPECT_EQ(world.Names("scene", mark), std::vector<std::string>{"GameScene"}) << arriving;
        // The fader must come to rest. A flag left raised would also spoil the next round of this
        // loop.
        EXPECT_FALSE(game::BlackOutController::isBlackOuting) << arriving;
    }
}

}  // namespace
