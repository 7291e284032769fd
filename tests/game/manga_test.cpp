// The manga screen: which story it shows for the stored progress, its music,
// the page strip and the four buttons bound with chain taps allowed.

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "boot/AtlasSprite.h"
#include "boot/BlackOutController.h"
#include "boot/LayoutController.h"
#include "data/UserData.h"
#include "engine/ui/Ui.h"
#include "screens/MangaSceneManager.h"
#include "tests/game/ScreenWorld.h"

namespace {

using game::MangaSceneManager;
using game::UserData;
using game_test::ScreenWorld;
using Strings = std::vector<std::string>;

// The tests share one pattern: Open stores a progress and enters the screen, taps are placed at
// frame numbers counted from the scene load, and the journal is then read from the position kept
// in `from`. GoogleTest builds a new fixture for each test, so no world is carried over.
class MangaTest : public ::testing::Test {
protected:
    void SetUp() override { s.Boot(); }

    // Sets the progress, enters the manga screen and runs its set-up;
    // returns the frame of the scene load.
    uint64_t Open(bool opened, bool cleared, int nowStage = 0, bool changeBGM = false) {
        // The progress must be in place before the load, because the screen picks its story from
        // it during set-up.
        s.InFrame([&] {
            UserData::SetFlag("ShowOpeningManga", opened);
            UserData::SetFlag("GameClear", cleared);
            UserData::nowStage = nowStage;
            UserData::changeBGM = changeBGM;
        });
        // Taken after the flags are set and before the load, so the journal stretch holds the
        // scene load itself but none of this preparation. A second Open in the same test moves the
        // mark on.
        from = s.Mark();
        const uint64_t load = s.Load("MangaScene");
        // Set-up runs in the frame after the load, so these frames must pass before a test reads
        // what is shown.
        s.Frames(2);
        return load;
    }
    // An object under a hidden parent counts as hidden. A missing object fails the test and gives
    // false, so a check that expects "hidden" cannot pass just because the name is wrong.
    bool Shown(const std::string& name) {
        engine::GameObject* o = s.Obj(name);
        EXPECT_NE(o, nullptr) << name;
        return o != nullptr && o->activeInHierarchy();
    }
    // The strip moves 1000 units to the left for each page turned, so -3000 means the fourth page.
    float StripX(const std::string& strip) { return s.Obj(strip)->transform().localPosition.x; }
    MangaSceneManager& Manager() { return *s.Obj("MangaSceneManager")->GetComponent<MangaSceneManager>(); }

    ScreenWorld s{game_test::StoryScreens()};
    size_t from = 0;
};

// ------------------------------------------------------------ which story

struct Route {
    // GoogleTest finds this by argument-dependent lookup and prints the route's name in place of
    // its raw bytes.
    friend void PrintTo(const Route& r, std::ostream* os) { *os << r.name; }
    const char* name = "";
    bool opened = false;
    bool cleared = false;
    int nowStage = 0;
    const char* strip = "";
    // The chapter page: sheet and sprite (empty outside the chapter pages).
    const char* sheet = "";
    int chapter = 0;
    // The music started on entry (empty: none).
    const char* bgm = "";
};

// MangaTest derives from the plain Test, so the parameter interface has to be mixed in to give
// GetParam.
class MangaRoute : public MangaTest, public ::testing::WithParamInterface<Route> {};

TEST_P(MangaRoute, ShowsTheStoryOfTheStoredProgress) {
    const Route r = GetParam();
    Open(r.opened, r.cleared, r.nowStage);
    // All three strips are checked, so a story left visible beside the right one fails too.
    for (const char* strip : {"Opening", "Quest", "Ending"}) {
        EXPECT_EQ(Shown(strip), std::string(strip) == r.strip) << strip;
    }
    // The whole list is compared: a route without music allows no start at all, and one with music
    // allows exactly one.
    EXPECT_EQ(s.Names("bgm", from), r.bgm[0] != 0 ? Strings{r.bgm} : Strings{});
    const bool chapter = std::string(r.strip) == "Quest";
    EXPECT_EQ(Shown("ButtonNext"), !chapter);
    EXPECT_EQ(Shown("ButtonMap"), chapter);
    EXPECT_EQ(Shown("ButtonNextQuest"), chapter);
    EXPECT_FALSE(Shown("ButtonReturn"));
    if (chapter) {
        EXPECT_EQ(UserData::mangaNumber, r.chapter);
        const game::AtlasSprite sheet(r.sheet);
        const engine::Sprite* page = sheet.GetSprite("QuestManga_" + std::to_string(r.chapter));
        // Without this stop, a page missing from the sheet and an image without a sprite would
        // both be null and compare equal below.
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(s.Obj("QuestManga")->GetComponent<engine::Image>()->sprite, page);
    }
}

// The chapter is (nowStage - 1) / 5: stage 31 gives 30 / 5 = 6, the last page on the first sheet,
// and 36 gives 7, the first on the second. The second row shows that the opening wins over a
// cleared game as long as ShowOpeningManga is unset.
INSTANTIATE_TEST_SUITE_P(
    Progress, MangaRoute,
    ::testing::Values(
        Route{"FirstStart", false, false, 1, "Opening", "", 0, "manga"},
        Route{"ClearedButNeverOnTheMap", false, true, 1, "Opening", "", 0, "manga"},
        Route{"AfterStage5", true, false, 6, "Quest", "Images/Manga3_Texture", 1, ""},
        Route{"AfterStage30", true, false, 31, "Quest", "Images/Manga3_Texture", 6, ""},
        Route{"AfterStage35", true, false, 36, "Quest", "Images/Manga4_Texture", 7, ""},
        Route{"AfterStage45", true, false, 46, "Quest", "Images/Manga4_Texture", 9, ""},
        Route{"AfterStage50", true, true, 50, "Ending", "", 0, "manga"}),
    [](const ::testing::TestParamInfo<Route>& i) { return std::string(i.param.name); });

// The routes above touch only chapters 1, 6, 7 and 9; this looks up the others as well, straight
// from the sheets.
TEST_F(MangaTest, EveryChapterHasItsPage) {
    for (int chapter = 1; chapter <= 9; ++chapter) {
        const game::AtlasSprite sheet(chapter <= 6 ? "Images/Manga3_Texture" : "Images/Manga4_Texture");
        EXPECT_NE(sheet.GetSprite("QuestManga_" + std::to_string(chapter)), nullptr) << chapter;
    }
}

TEST_F(MangaTest, ChapterMusicChangesOnlyWhenAsked) {
    // Stage 11 is chapter 2. The request is used up by the entry: changeBGM is false again
    // afterwards.
    Open(true, false, 11, true);
    EXPECT_EQ(s.Names("bgm", from), Strings{"game"});
    EXPECT_FALSE(UserData::changeBGM);
    EXPECT_EQ(UserData::mangaNumber, 2);

    // Without the request the music is neither started nor stopped, so what was playing goes on.
    Open(true, false, 16, false);
    EXPECT_EQ(s.Names("bgm", from), Strings{});
    EXPECT_TRUE(s.EventsSince("sound-stop", from).empty());
}

// ------------------------------------------------------------ pages

TEST_F(MangaTest, OpeningTurnsFivePagesThenGoesToTheMap) {
    const uint64_t load = Open(false, false);
    uint64_t at = load + 30;
    // Return on the first page (hidden there, so called directly): the tap
    // sound and nothing else.
    s.InFrame([&] { Manager().OnClickButtonReturn(); });
    // At 60 frames a second this is just over half a second, which gives the strip time to come to
    // rest before its position is read.
    s.Frames(31);
    EXPECT_EQ(Manager().clickCount, 0);
    EXPECT_FLOAT_EQ(StripX("Opening"), 0.0f);
    EXPECT_EQ(s.Names("se", from), Strings{"pyoko"});

    for (int page = 1; page <= 4; ++page) {
        at += 30;
        s.TapAt("ButtonNext", at);
        // clickCount counts from 0 for the first page, so four taps lead to the fifth and last
        // page.
        EXPECT_EQ(Manager().clickCount, page);
        EXPECT_TRUE(Shown("ButtonReturn"));
    }
    // Half a second apart, every tap counted; the strip rests at the last page.
    s.Frames(31);
    EXPECT_FLOAT_EQ(StripX("Opening"), -4000.0f);

    s.TapAt("ButtonReturn", at + 60);
    EXPECT_EQ(Manager().clickCount, 3);
    s.Frames(31);
    EXPECT_FLOAT_EQ(StripX("Opening"), -3000.0f);
    s.TapAt("ButtonNext", at + 120);
    s.Frames(31);
    // SceneFrame gives 0 when the journal holds no such load. The strip is back on the last page
    // here, but only a further Next may leave it.
    EXPECT_EQ(s.SceneFrame("MapScene", from), 0u) << "left before the fifth page";

    const uint64_t leave = at + 180;
    s.TapAt("ButtonNext", leave);
    s.Frames(20);
    EXPECT_EQ(s.SceneFrame("MapScene", from), leave + 14);
    // Eight sounds: the direct Return call, four Next taps, one Return, one Next back to the last
    // page, and the tap that leaves.
    EXPECT_EQ(s.Names("se", from), Strings(8, "pyoko"));
}

TEST_F(MangaTest, EndingLeavesForTheClearScreenOnTheFirstNext) {
    const uint64_t load = Open(true, true, 50);
    const uint64_t tap = load + 30;
    s.TapAt("ButtonNext", tap);
    // The ending has a single step: the first Next starts the scene change, so the strip does not
    // move and Return stays hidden.
    EXPECT_FALSE(Shown("ButtonReturn"));
    EXPECT_FLOAT_EQ(StripX("Ending"), 0.0f);
    s.Frames(20);
    EXPECT_EQ(s.SceneFrame("ClearScene", from), tap + 14);
}

struct ChapterButton {
    friend void PrintTo(const ChapterButton& c, std::ostream* os) { *os << c.button; }
    const char* button = "";
    const char* scene = "";
};

class MangaChapterButton : public MangaTest, public ::testing::WithParamInterface<ChapterButton> {};

TEST_P(MangaChapterButton, LeadsOnThroughTheFader) {
    const ChapterButton c = GetParam();
    // Stage 21 is chapter 4. Neither button may advance nowStage, so it has to be 21 still after
    // the scene change.
    const uint64_t load = Open(true, false, 21);
    const uint64_t tap = load + 30;
    s.TapAt(c.button, tap);
    EXPECT_EQ(s.Names("se", from), Strings{"pyoko"});
    s.Frames(20);
    EXPECT_EQ(s.SceneFrame(c.scene, from), tap + 14);
    EXPECT_EQ(UserData::nowStage, 21) << "the next riddle is the one after the chapter";
}

INSTANTIATE_TEST_SUITE_P(Buttons, MangaChapterButton,
                         ::testing::Values(ChapterButton{"ButtonMap", "MapScene"},
                                           ChapterButton{"ButtonNextQuest", "GameScene"}),
                         [](const ::testing::TestParamInfo<ChapterButton>& i) { return std::string(i.param.button); });

// ------------------------------------------------------------ tap guards

TEST_F(MangaTest, TapsDuringTheSceneChangeAreRefusedChainTapsAreNot) {
    const uint64_t load = Open(false, false);
    // Half a second apart both taps count: no one-second chain guard.
    s.TapAt("ButtonNext", load + 30);
    s.TapAt("ButtonNext", load + 60);
    EXPECT_EQ(Manager().clickCount, 2);
    // Jumps to the last page, so that the next tap on Next leaves instead of turning a page.
    Manager().clickCount = Manager().openingMax;
    // The leaving tap starts the fader; a tap 5 frames later (past the
    // high-speed guard) is refused by it, silently.
    const uint64_t leave = load + 90;
    s.TapAt("ButtonNext", leave);
    s.TapAt("ButtonNext", leave + 5);
    const std::vector<std::string> logs = s.w().journal().Logs();
    EXPECT_NE(std::find(logs.begin(), logs.end(), "ブラックアウト中のタップ防止"), logs.end());
    s.Frames(40);
    // Two page turns and the leaving tap sound; the refused tap adds nothing.
    EXPECT_EQ(s.Names("se", from), Strings(3, "pyoko"));
    EXPECT_EQ(s.SceneFrame("MapScene", from), leave + 14);
    // The mark lies before the entry, so the two events are the load of the manga screen and one
    // load of the map. The refused tap neither delays nor repeats the change.
    EXPECT_EQ(s.EventsSince("scene", from).size(), 2u);
}

// The wait runs from load + 1 to about load + 19, so the tap at load + 10 is dropped and the one
// at load + 25 turns the page.
TEST_F(MangaTest, FirstTapWaitAfterBinding) {
    const uint64_t load = Open(false, false);
    // Set-up (and binding) runs in load + 1; 0.3 s is 18 frames.
    s.TapAt("ButtonNext", load + 10);
    EXPECT_EQ(Manager().clickCount, 0);
    s.TapAt("ButtonNext", load + 25);
    EXPECT_EQ(Manager().clickCount, 1);
}

}  // namespace
