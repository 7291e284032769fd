// The result screen: right or wrong, the opening of the next stage (only
// from the highest open one, never past the last), the pause count, the
// routes of its buttons and the share text it chooses.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "data/UserData.h"
#include "engine/prefs/Prefs.h"
#include "screens/ResultManager.h"
#include "tests/game/ScreenWorld.h"

namespace {

using game::UserData;
using game_test::ScreenWorld;

class ResultScreen : public ::testing::Test {
protected:
    // Boots with the given progress and opens the result of `stage`.
    size_t Open(int stage, bool correct, int openStage, int maxStage = 50) {
        // The order matters: the preferences are set after the boot, and they and the two static
        // values must be in place before the scene is entered, for its set-up reads them. The
        // returned mark lets a test see the events of the opening itself.
        s.Boot();
        // Zero leaves the key unset instead of storing 0, which is how a case describes a device
        // without the stored value.
        if (openStage > 0) s.e().prefs().SetInt("OpenStage", openStage);
        if (maxStage > 0) s.e().prefs().SetInt("MaxStage", maxStage);
        UserData::nowStage = stage;
        UserData::correctAnswer = correct;
        return s.Enter("ResultScene");
    }
    // The default of -100 stands for a missing key and cannot be mistaken for a value the tests
    // expect, such as the -1 and -2 of the pause count.
    int Pref(const std::string& key) { return s.e().prefs().GetInt(key, -100); }
    // An object counts as active when the scene search returns it, so a button that is hidden and
    // one that does not exist both give false.
    bool Active(const std::string& name) { return s.e().Find(name) != nullptr; }
    // Taps `button` and runs until the next scene is up; returns its name.
    std::string Route(const std::string& button) {
        const size_t mark = s.Mark();
        s.Tap(button);
        EXPECT_EQ(s.Names("se", mark), std::vector<std::string>{"pyoko"});
        // Both conditions are needed: the scene is recorded while the screen is still black, and
        // the fader goes on for some frames after that. Leaving earlier would let the next step of
        // a test run into the fade.
        EXPECT_TRUE(s.RunUntil([&] { return !s.Names("scene", mark).empty() && !game::BlackOutController::isBlackOuting; }));
        const auto scenes = s.Names("scene", mark);
        // An ASSERT cannot be used in a function that returns a value, so a missing scene is
        // reported here and "" is returned instead of reading an empty list.
        EXPECT_EQ(scenes.size(), 1u);
        return scenes.empty() ? "" : scenes[0];
    }

    ScreenWorld s{game_test::PlayScreens()};
};

// The fields open and max are the stored values before the screen opens, with a max of 0 meaning
// that none is stored; openAfter is the highest open stage once the result has been shown.
struct OutcomeCase {
    const char* name;
    int stage;
    bool correct;
    int open;
    int max;
    int openAfter;
    bool mapShown;
};

class ResultOutcome : public ResultScreen, public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(ResultOutcome, ShowsThePanelAndRecordsProgress) {
    const OutcomeCase c = GetParam();
    // The mark comes from the opening, so the sound and the advertisement calls made during set-up
    // are included in what is checked below.
    const size_t mark = Open(c.stage, c.correct, c.open, c.max);
    EXPECT_EQ(s.Names("se", mark), std::vector<std::string>{c.correct ? "answer" : "hazure"});
    EXPECT_EQ(Active("Correct"), c.correct);
    EXPECT_EQ(Active("Incorrect"), !c.correct);
    EXPECT_EQ(Active("ButtonNext"), c.correct);
    EXPECT_EQ(Active("ButtonRetry"), !c.correct);
    // The map button is missing after solving a chapter's last riddle, where the story follows:
    // stage 5 solved hides it, while stage 5 answered wrongly keeps it.
    EXPECT_EQ(Active("ButtonMap"), c.mapShown);
    EXPECT_TRUE(Active("ButtonTwitter"));
    EXPECT_EQ(Pref("OpenStage"), c.openAfter);
    EXPECT_EQ(UserData::twitterTextNumber, c.correct ? 2 : 1);
    // The set-up consumes the flag. A later opening that does not set it again is therefore shown
    // as a wrong answer instead of repeating the last success.
    EXPECT_FALSE(UserData::correctAnswer);
    // The last call of each kind decides what is on the screen, so earlier shows and hides during
    // the change of scene do not matter.
    EXPECT_EQ(s.LastBannerCall("banner", mark), "hide");
    EXPECT_EQ(s.LastBannerCall("medium-rectangle", mark), "show");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ResultOutcome,
    ::testing::Values(OutcomeCase{"HighestOpenSolved", 7, true, 7, 50, 8, true},
                      OutcomeCase{"EarlierStageSolved", 7, true, 12, 50, 12, true},
                      OutcomeCase{"ChapterEndSolved", 5, true, 5, 50, 6, false},
                      OutcomeCase{"EarlierChapterEndSolved", 10, true, 20, 50, 20, false},
                      OutcomeCase{"LastStageSolved", 50, true, 50, 50, 50, false},
                      OutcomeCase{"LastStageWithoutStoredMax", 50, true, 50, 0, 50, false},
                      OutcomeCase{"Wrong", 7, false, 7, 50, 7, true},
                      OutcomeCase{"WrongAtChapterEnd", 5, false, 5, 50, 5, true}),
    [](const auto& i) { return std::string(i.param.name); });

TEST_F(ResultScreen, EveryOpeningLowersThePauseCount) {
    s.Boot();
    // Starting from 0 shows that the count goes below zero and is not held there. The second
    // opening is a solved one and subtracts one just the same.
    s.e().prefs().SetInt("PausedCount", 0);
    UserData::nowStage = 3;
    s.Enter("ResultScene");
    EXPECT_EQ(Pref("PausedCount"), -1);
    UserData::correctAnswer = true;
    s.e().prefs().SetInt("OpenStage", 3);
    s.Enter("ResultScene");
    EXPECT_EQ(Pref("PausedCount"), -2);
}

// The field stageAfter is the value of nowStage after the change, and gameClear tells whether the
// flag of that name has been set by then.
struct NextCase {
    int stage;
    const char* scene;
    int stageAfter;
    bool gameClear;
};

class ResultNext : public ResultScreen, public ::testing::WithParamInterface<NextCase> {};

TEST_P(ResultNext, LeadsToTheNextRiddleOrTheStory) {
    const NextCase c = GetParam();
    // The stage is opened as the highest open one and solved, so the next stage is available when
    // the button is tapped.
    Open(c.stage, true, c.stage);
    EXPECT_EQ(Route("ButtonNext"), c.scene);
    // The stage steps on even when the story comes in between: 5 leads to the manga with nowStage
    // already 6. Stage 50 has no successor, so it stays and sets the clear flag.
    EXPECT_EQ(UserData::nowStage, c.stageAfter);
    EXPECT_EQ(UserData::GetFlag("GameClear"), c.gameClear);
}

INSTANTIATE_TEST_SUITE_P(Stages, ResultNext,
                         ::testing::Values(NextCase{7, "GameScene", 8, false}, NextCase{49, "GameScene", 50, false},
                                           NextCase{5, "MangaScene", 6, false}, NextCase{45, "MangaScene", 46, false},
                                           NextCase{50, "MangaScene", 50, true}),
                         [](const auto& i) { return "Stage" + std::to_string(i.param.stage); });

TEST_F(ResultScreen, NextTappedTwiceStepsOnce) {
    Open(7, true, 7);
    const size_t mark = s.Mark();
    s.Tap("ButtonNext");
    // The second tap comes while the first one's change is under way. If it were accepted, the
    // stage would be 9 and a riddle would be skipped.
    s.Tap("ButtonNext");
    ASSERT_TRUE(s.RunUntil([&] { return s.e().sceneName() == "GameScene" && !game::BlackOutController::isBlackOuting; }));
    EXPECT_EQ(UserData::nowStage, 8);
    EXPECT_EQ(s.Names("scene", mark).size(), 1u);
}

// A tap on a button in frame L + after, L the frame of the screen's load:
// while the fader holds black (the screen set up in L + 1 under it) the
// next button is refused, silently, for it steps the stage on before the
// change; the other buttons act at once. From L + 4 the screen is seen
// lightening and every button acts.
struct ArrivalTap {
    // The test framework uses this to name the case in its messages instead of printing the bytes
    // of the structure.
    friend void PrintTo(const ArrivalTap& c, std::ostream* os) { *os << c.name; }
    const char* name = "";
    const char* button = "";
    bool correct = true;
    int after = 0;
    // The scene it leads to, "" when the tap is refused.
    const char* scene = "";
    int stageAfter = 0;
};

class ResultArrival : public ResultScreen, public ::testing::WithParamInterface<ArrivalTap> {};

TEST_P(ResultArrival, NextWaitsForTheScreenToShowOtherButtonsActAtOnce) {
    const ArrivalTap c = GetParam();
    s.Boot();
    s.e().prefs().SetInt("OpenStage", 7);
    s.e().prefs().SetInt("MaxStage", 50);
    UserData::nowStage = 7;
    UserData::correctAnswer = c.correct;
    // Arrive gives the frame of the load while the fader is still at work, which Enter would not
    // allow for. The taps are then placed by absolute frame number.
    const uint64_t load = s.Arrive("ResultScene");
    const size_t mark = s.Mark();
    s.TapAt(c.button, load + static_cast<uint64_t>(c.after));
    // Long enough for an accepted tap to fade out, load and lighten again, so the last check can
    // require the fader to be at rest. A refused tap has the same time to show an effect.
    s.Frames(60);
    // The field is a plain character pointer, so it is made into a string to compare the text and
    // not the address.
    const bool accepted = std::string(c.scene) != "";
    EXPECT_EQ(game_test::Count(s.Names("se", mark), "pyoko"), accepted ? 1 : 0);
    EXPECT_EQ(s.Names("scene", mark), accepted ? std::vector<std::string>{c.scene} : std::vector<std::string>{});
    EXPECT_EQ(UserData::nowStage, c.stageAfter);
    // The screen's set-up recorded the outcome however early the tap came.
    EXPECT_EQ(Pref("OpenStage"), c.correct ? 8 : 7);
    EXPECT_FALSE(game::BlackOutController::isBlackOuting);
}

INSTANTIATE_TEST_SUITE_P(
    Taps, ResultArrival,
    ::testing::Values(ArrivalTap{"NextUnderTheFirstBlackFrame", "ButtonNext", true, 1, "", 7},
                      ArrivalTap{"NextUnderTheLastBlackFrame", "ButtonNext", true, 3, "", 7},
                      ArrivalTap{"NextAsTheScreenShows", "ButtonNext", true, 4, "GameScene", 8},
                      ArrivalTap{"NextAtTheEndOfTheLightening", "ButtonNext", true, 17, "GameScene", 8},
                      ArrivalTap{"RetryAsTheScreenShows", "ButtonRetry", false, 4, "GameScene", 7},
                      ArrivalTap{"MapUnderBlack", "ButtonMap", true, 2, "MapScene", 7},
                      ArrivalTap{"MapWhileLightening", "ButtonMap", false, 10, "MapScene", 7}),
    [](const ::testing::TestParamInfo<ArrivalTap>& i) { return std::string(i.param.name); });

TEST_F(ResultScreen, NextTappedTwiceAsTheScreenShowsStepsOnce) {
    s.Boot();
    s.e().prefs().SetInt("OpenStage", 7);
    UserData::nowStage = 7;
    UserData::correctAnswer = true;
    const uint64_t load = s.Arrive("ResultScene");
    const size_t mark = s.Mark();
    // The three taps fall in successive frames, before the change started by the first one has
    // loaded anything. The first must win over both the repeated tap and the other button.
    s.TapAt("ButtonNext", load + 6);
    s.TapAt("ButtonNext", load + 7);
    s.TapAt("ButtonMap", load + 8);
    ASSERT_TRUE(s.RunUntil([&] { return !s.Names("scene", mark).empty() && !game::BlackOutController::isBlackOuting; }));
    // These further frames would reveal a second change waiting behind the first.
    s.Frames(30);
    EXPECT_EQ(UserData::nowStage, 8);
    EXPECT_EQ(s.Names("scene", mark), std::vector<std::string>{"GameScene"});
    // The next button's second tap was silent; the map button, which
    // changes nothing before its change, sounded but loaded nothing more.
    EXPECT_EQ(game_test::Count(s.Names("se", mark), "pyoko"), 2);
}

TEST_F(ResultScreen, RetryAndMapKeepTheStage) {
    Open(12, false, 12);
    EXPECT_EQ(Route("ButtonRetry"), "GameScene");
    EXPECT_EQ(UserData::nowStage, 12);
    // The outcome is set again before the screen is opened a second time, so this visit is a wrong
    // answer too and the highest open stage must still be 12 at the end.
    UserData::correctAnswer = false;
    s.Enter("ResultScene");
    EXPECT_EQ(Route("ButtonMap"), "MapScene");
    EXPECT_EQ(UserData::nowStage, 12);
    EXPECT_EQ(Pref("OpenStage"), 12);
}

TEST_F(ResultScreen, ShareTextSaysWhetherTheRiddleWasSolved) {
    for (const bool correct : {true, false}) {
        SCOPED_TRACE(correct ? "solved" : "not solved");
        // Each pass has a world of its own, so the preferences and events of the first pass cannot
        // reach the second. The fixture's own world is left unbooted here.
        ScreenWorld fresh(game_test::PlayScreens());
        fresh.Boot();
        // The highest open stage differs from the one played, so a text that took its number from
        // the wrong value would say 20 instead of 14.
        fresh.e().prefs().SetInt("OpenStage", 20);
        UserData::nowStage = 14;
        UserData::correctAnswer = correct;
        fresh.Enter("ResultScene");
        const size_t mark = fresh.Mark();
        fresh.Tap("ButtonTwitter");
        EXPECT_EQ(fresh.Names("se", mark), std::vector<std::string>{"pyoko"});
        // The share is not expected at once after the tap, so the frames give it time before the
        // events are read.
        fresh.Frames(90);
        const auto shares = fresh.EventsSince("share", mark);
        ASSERT_EQ(shares.size(), 1u);
        const std::string text = shares[0].members.value("text", "");
        // Searching backwards from position 0 is a test for the beginning of the text. What
        // follows the first words is left free.
        EXPECT_EQ(text.rfind(correct ? "14問目解けた" : "14問目が解けない", 0), 0u) << text;
        EXPECT_EQ(fresh.e().sceneName(), "ResultScene");
    }
}

TEST(ResultLastStage, StoredMaximumWithinTheRiddlesElseTheirNumber) {
    game_test::TestWorld w;
    struct Case {
        int stored;
        int last;
    };
    // A stored 30 is used as it is, while 0, -4 and 80 fall outside the riddles and give 50. The
    // preference is changed within one world between calls, so LastStage has to read it anew each
    // time.
    for (const Case c : {Case{50, 50}, Case{30, 30}, Case{0, 50}, Case{-4, 50}, Case{80, 50}}) {
        w.engine().prefs().SetInt("MaxStage", c.stored);
        EXPECT_EQ(game::ResultManager::LastStage(), c.last) << c.stored;
    }
}

}  // namespace
