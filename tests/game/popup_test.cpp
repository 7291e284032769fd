// The popup pattern on the retry and tutorial popups: activation one frame
// after the popup is placed, the registry's dictionary shared with the
// screen beneath, closing, and the texts by device language.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "boot/ObjectController.h"
#include "data/UserData.h"
#include "popups/RetryController.h"
#include "popups/Tutorial1Controller.h"
#include "screens/MapManager.h"
#include "tests/game/ScreenWorld.h"

namespace {

using game_test::MapScreens;
using game_test::ScreenWorld;

// A map at OpenStage 12 with nothing open over it.
void EnterMapAt12(ScreenWorld& m) {
    // The stored value has to be there before the map is built, so the scene is entered once, the
    // preference is set, and the scene is entered again to read it. After the second entry the
    // map's counter shows "12/50".
    m.Enter("MapScene");
    m.e().prefs().SetInt("OpenStage", 12);
    m.Enter("MapScene");
}

// The result of Find is dereferenced at once, so a scene with an object named "Popup" must be up
// before the call. Tests ask again after each step rather than keeping the children, because the
// list changes as popups open and close.
engine::GameObject& Holder(ScreenWorld& m) { return *m.e().Find("Popup"); }

// ------------------------------------------------------------ retry popup

TEST(RetryPopup, PlacedUnderTheHolderAndActivatedOneFrameLater) {
    ScreenWorld m{MapScreens()};
    EnterMapAt12(m);
    m.Tap("Stage3");
    // An ASSERT, since the next line takes the first child and would index an empty list if the
    // tap had opened nothing.
    ASSERT_EQ(Holder(m).children().size(), 1u);
    engine::GameObject& popup = *Holder(m).children()[0];
    EXPECT_EQ(popup.name(), "Popup_Retry");
    ASSERT_NE(popup.GetComponent<game::RetryController>(), nullptr);
    // The template's own text until the activation in the next frame.
    EXPECT_EQ(m.TextOf("StageNumber"), "12/50");
    // Two objects are named "StageNumber" here, the map's counter and the popup's title. The path
    // from the popup's own transform picks the popup's one, whereas TextOf above gave the map's.
    EXPECT_EQ(popup.transform().Find("Window/StageNumber")->gameObject().GetComponent<engine::Text>()->text, "謎1");
    m.Frames(1);
    EXPECT_EQ(popup.transform().Find("Window/StageNumber")->gameObject().GetComponent<engine::Text>()->text, "謎3");
}

// The dictionary is compared by pointer: the popup must add its names to the very object the map
// uses, not to an equal copy. A copy would leave the map's lookups without the popup's buttons.
TEST(RetryPopup, ItsNamesJoinTheMapsDictionary) {
    ScreenWorld m{MapScreens()};
    EnterMapAt12(m);
    auto* map = m.e().Find("MapManager")->GetComponent<game::MapManager>();
    m.Tap("Stage3");
    m.Frames(1);
    EXPECT_EQ(game::RetryController::popupGO, map->GO);
    EXPECT_EQ(game::RetryController::popupGO, game::ObjectController::ObjectGO);
    engine::GameObject* yes = game::Lookup(*map->GO, "ButtonYes");
    ASSERT_NE(yes, nullptr);
    // The button lies two levels below the popup's root, inside its window, so its grandparent has
    // to be the object held under "Popup".
    EXPECT_EQ(yes->parent()->parent(), Holder(m).children()[0].get());
    // The popup's "StageNumber" now stands for the name; the map's points are still there.
    EXPECT_EQ(game::Lookup(*map->GO, "StageNumber")->GetComponent<engine::Text>()->text, "謎3");
    // A name that the popup does not use keeps the map's object, which shows that the popup adds
    // to the dictionary instead of replacing its contents.
    EXPECT_EQ(game::Lookup(*map->GO, "Stage3"), m.e().Find("Stage3"));
}

// The static dictionary outlives each popup, so the same key is followed through three states: the
// first popup's button, null after its close, and the second popup's button.
TEST(RetryPopup, TwoInTurnShareTheDictionaryWhichHoldsTheSecondsObjects) {
    ScreenWorld m{MapScreens()};
    EnterMapAt12(m);
    m.Tap("Stage3");
    m.Frames(1);
    ASSERT_NE(game::Lookup(*game::RetryController::popupGO, "ButtonYes"), nullptr);
    m.Tap("ButtonNo");
    m.Frames(1);
    EXPECT_EQ(Holder(m).children().size(), 0u);
    // The key may have been filled by the first popup, yet the lookup gives null once that popup
    // is destroyed, so no caller is handed its old button.
    EXPECT_EQ(game::Lookup(*game::RetryController::popupGO, "ButtonYes"), nullptr) << "a closed popup's button";
    m.Tap("Stage7");
    m.Frames(1);
    engine::GameObject* secondYes = game::Lookup(*game::RetryController::popupGO, "ButtonYes");
    ASSERT_NE(secondYes, nullptr);
    // The second popup's, the first being gone (a freed object's address may
    // be the next one's: compared by what holds it, not by address).
    EXPECT_EQ(game_test::CountObjects(m.e(), "Popup_Retry"), 1);
    EXPECT_EQ(secondYes->parent()->parent(), Holder(m).children()[0].get());
    // The same name gives two answers at this point: the scene search finds the map's "12/50",
    // while the dictionary, written last by the second popup, gives "謎7".
    EXPECT_EQ(m.TextOf("StageNumber"), "12/50");
    EXPECT_EQ(game::Lookup(*game::RetryController::popupGO, "StageNumber")->GetComponent<engine::Text>()->text, "謎7");
}

TEST(RetryPopup, YesPlaysTheTapSoundClosesAndStartsTheStageAgain) {
    ScreenWorld m{MapScreens()};
    EnterMapAt12(m);
    m.Tap("Stage3");
    m.Frames(1);
    // The mark is taken after the popup has opened, so the sounds of the tap on the map are left
    // out and one "pyoko" can be required exactly.
    const size_t mark = m.Mark();
    const uint64_t f = m.Tap("ButtonYes");
    EXPECT_EQ(m.Names("se", mark), std::vector<std::string>{"pyoko"});
    EXPECT_EQ(Holder(m).children().size(), 0u) << "destroyed at the end of the tap's frame";
    EXPECT_EQ(game_test::CountObjects(m.e(), "Popup_Retry"), 0);
    // The scene change comes 14 frames after the tap, so 20 frames leave room for it to be
    // recorded before the journal is read.
    m.Frames(20);
    const auto scene = m.SceneEvent(mark);
    ASSERT_TRUE(scene.has_value());
    EXPECT_EQ(scene->members.value("name", ""), "GameScene");
    // The delay is fixed exactly: a change in the fade before the load, even by one frame, fails
    // here.
    EXPECT_EQ(scene->f, f + 14);
    EXPECT_EQ(game::UserData::nowStage, 3);
}

// The stage was chosen by the tap on the map, before the popup asked. Closing with No therefore
// leaves nowStage at 3, and just the scene change is missing compared with Yes.
TEST(RetryPopup, NoPlaysTheTapSoundAndOnlyCloses) {
    ScreenWorld m{MapScreens()};
    EnterMapAt12(m);
    m.Tap("Stage3");
    m.Frames(1);
    const size_t mark = m.Mark();
    m.Tap("ButtonNo");
    EXPECT_EQ(m.Names("se", mark), std::vector<std::string>{"pyoko"});
    EXPECT_EQ(Holder(m).children().size(), 0u);
    // This is about twice the 14 frames that Yes needs, so a scene change started by mistake would
    // have shown up by now.
    m.Frames(30);
    EXPECT_FALSE(m.SceneEvent(mark).has_value());
    EXPECT_EQ(game::UserData::nowStage, 3);
    // The map answers again: the highest opened stage starts.
    m.Tap("Stage12");
    m.Frames(20);
    // Counted from the mark before No was tapped, so the single entry also confirms that No itself
    // led to no scene.
    EXPECT_EQ(m.Names("scene", mark), std::vector<std::string>{"GameScene"});
    EXPECT_EQ(game::UserData::nowStage, 12);
}

// Every text of a popup by object name.
std::map<std::string, std::string> TextsOf(engine::GameObject& popup) {
    // An explicit stack walks the popup and its descendants, whether active or not, since no
    // active flag is consulted. Texts are keyed by object name, so if two objects share a name the
    // one visited last stays in the map.
    std::map<std::string, std::string> texts;
    std::vector<engine::GameObject*> open{&popup};
    while (!open.empty()) {
        engine::GameObject* o = open.back();
        open.pop_back();
        if (const auto* t = o->GetComponent<engine::Text>()) texts[o->name()] = t->text;
        for (const auto& child : o->children()) open.push_back(child.get());
    }
    return texts;
}

// The parameter is the device language given to the screens, so each language runs in a world of
// its own.
class PopupLanguage : public ::testing::TestWithParam<const char*> {};

// The retry popup sets only its stage name and the tutorial no text: on any
// device both keep the Japanese of their templates.
TEST_P(PopupLanguage, RetryAndTutorialKeepTheirJapaneseOnEveryDevice) {
    ScreenWorld m(MapScreens(GetParam()));
    EnterMapAt12(m);
    m.Tap("Stage3");
    ASSERT_EQ(Holder(m).children().size(), 1u);
    engine::GameObject& retry = *Holder(m).children()[0];
    // The texts are captured before the activation and compared whole after it. With one entry
    // replaced by hand below, a change to any other text in the popup fails the comparison.
    std::map<std::string, std::string> expected = TextsOf(retry);
    m.Frames(1);
    expected["StageNumber"] = "謎3";
    EXPECT_EQ(TextsOf(retry), expected);
    // Comparing with the captured texts cannot tell which language they were in, because a
    // template in another language would equal itself. The literals here and below settle that.
    EXPECT_EQ(expected["Message"], "この謎に\nもう一度挑戦しますか？");
    EXPECT_EQ(expected["LabelYes"], "はい");
    EXPECT_EQ(expected["LabelNo"], "いいえ");
    m.Tap("ButtonNo");

    // The tutorial is placed directly under the holder instead of being reached through a screen.
    // The retry popup was closed first, so its texts and buttons are out of the way.
    engine::GameObject* tutorial = m.e().Instantiate("Prefabs/Popup/Popup_Tutorial1", &Holder(m));
    ASSERT_NE(tutorial, nullptr);
    expected = TextsOf(*tutorial);
    // The first frame brings the activation and the second shows that nothing rewrites the texts
    // just after it.
    m.Frames(2);
    EXPECT_EQ(TextsOf(*tutorial), expected);
    EXPECT_EQ(expected["TutorialTitle1"], "あそびかた 1/2");
    EXPECT_EQ(expected["TapText1"], "タップで次へ");
    EXPECT_EQ(expected["TapText2"], "タップでとじる");
    EXPECT_EQ(expected["TutorialText1"], "絵をよく見て\n謎の答えを考えよう！\n答えを入力して\n「こたえる」を押してね");
    EXPECT_EQ(expected["TutorialText2"], "わからない時は\nヒントを見よう！\n動画を見ると\nヒントが開くよ");
}

INSTANTIATE_TEST_SUITE_P(Devices, PopupLanguage, ::testing::Values("Japanese", "English", "French", "ChineseSimplified"),
                         [](const ::testing::TestParamInfo<const char*>& i) { return std::string(i.param); });

// ------------------------------------------------------------ tutorial popup

class TutorialPopup : public ::testing::Test {
protected:
    // The members m and popup are initialised before this body runs, although they are declared
    // further down. The guard is set by hand because no screen opens this popup, and it is set
    // after the scene is entered. The popup is not yet activated when a test begins, so tests that
    // need it ready run a frame first.
    TutorialPopup() {
        m.Enter("MapScene");
        game::UserData::showPopup = true;
        popup = m.e().Instantiate("Prefabs/Popup/Popup_Tutorial1", &Holder(m));
    }
    // A page that does not exist counts as not shown, and activeSelf looks at the page's own flag,
    // not its parents'. The popup pointer is used directly, so this may be called only while the
    // first popup is open.
    bool PageShown(const char* name) {
        engine::Transform* t = popup->transform().Find(name);
        return t != nullptr && t->gameObject().activeSelf();
    }
    ScreenWorld m{MapScreens()};
    engine::GameObject* popup = nullptr;
};

// The two taps have separate effects: the first changes pages and leaves the guard and the
// preference untouched, and the second does the storing, clearing and closing. Finishing on the
// first tap would hide the second page from the player.
TEST_F(TutorialPopup, FirstTapTurnsThePageSecondStoresFinishClearsTheGuardAndClosesSilently) {
    ASSERT_NE(popup, nullptr);
    m.Frames(1);
    EXPECT_TRUE(PageShown("Tutorial1"));
    EXPECT_FALSE(PageShown("Tutorial2"));
    const size_t mark = m.Mark();

    m.Tap("ButtonTutorialNext");
    EXPECT_FALSE(PageShown("Tutorial1"));
    EXPECT_TRUE(PageShown("Tutorial2"));
    EXPECT_TRUE(game::UserData::showPopup);
    // HasKey is asked rather than the value, because a stored 0 would also mean that something had
    // been written too early.
    EXPECT_FALSE(m.e().prefs().HasKey("TutorialFinish"));

    m.Tap("ButtonTutorialNext");
    EXPECT_EQ(m.e().prefs().GetInt("TutorialFinish", 0), 1);
    EXPECT_FALSE(game::UserData::showPopup);
    EXPECT_EQ(Holder(m).children().size(), 0u);
    // The mark was taken before both taps, so this covers the page turn as well as the close.
    EXPECT_TRUE(m.Names("se", mark).empty());
}

TEST_F(TutorialPopup, ClosingClearsTheGuardEvenWhenTheScreenNeverSetIt) {
    // This undoes the value set by the constructor. Starting from false tells clearing from
    // toggling: a close that flipped the flag would leave it true at the end.
    game::UserData::showPopup = false;
    m.Frames(1);
    m.Tap("ButtonTutorialNext");
    m.Tap("ButtonTutorialNext");
    EXPECT_FALSE(game::UserData::showPopup);
    EXPECT_EQ(game_test::CountObjects(m.e(), "Popup_Tutorial1"), 0);
}

TEST_F(TutorialPopup, ATapBeforeTheActivationIsNotCounted) {
    auto* tutorial = popup->GetComponent<game::Tutorial1Controller>();
    ASSERT_NE(tutorial, nullptr);
    // No frame is run beforehand, unlike in the other tests, so the tap reaches a popup that is
    // still waiting for its activation. The count must stay 0, or the next tap would close the
    // popup without showing the second page.
    m.Tap("ButtonTutorialNext");
    EXPECT_EQ(tutorial->clickCount, 0);
    EXPECT_TRUE(PageShown("Tutorial1"));
    m.Frames(1);
    m.Tap("ButtonTutorialNext");
    EXPECT_EQ(tutorial->clickCount, 1);
    EXPECT_TRUE(PageShown("Tutorial2"));
}

TEST_F(TutorialPopup, TwoTutorialsInTurnEachTurnTheirOwnPages) {
    m.Frames(1);
    m.Tap("ButtonTutorialNext");
    m.Tap("ButtonTutorialNext");
    engine::GameObject* second = m.e().Instantiate("Prefabs/Popup/Popup_Tutorial1", &Holder(m));
    m.Frames(2);
    // The dictionary must now lead to the second popup's page. Had it kept the first popup's, the
    // tap below would turn a page that no longer exists.
    EXPECT_EQ(game::Lookup(*game::Tutorial1Controller::popupGO, "Tutorial1"),
              &second->transform().Find("Tutorial1")->gameObject());
    m.Tap("ButtonTutorialNext");
    // PageShown would look through the fixture's pointer to the first popup, which is closed by
    // now, so the second one's pages are read directly.
    EXPECT_FALSE(second->transform().Find("Tutorial1")->gameObject().activeSelf());
    EXPECT_TRUE(second->transform().Find("Tutorial2")->gameObject().activeSelf());
}

}  // namespace
