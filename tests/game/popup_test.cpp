// The popup pattern on the retry and tutorial popups: activation one frame
// after the popup is placed, the registry's dictionary shared with the
// screen beneath, closing, and the texts by device language.

#include <gtest/gtest.h>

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
    m.Enter("MapScene");
    m.e().prefs().SetInt("OpenStage", 12);
    m.Enter("MapScene");
}

engine::GameObject& Holder(ScreenWorld& m) { return *m.e().Find("Popup"); }

// ------------------------------------------------------------ retry popup

TEST(RetryPopup, PlacedUnderTheHolderAndActivatedOneFrameLater) {
    ScreenWorld m{MapScreens()};
    EnterMapAt12(m);
    m.Tap("Stage3");
    ASSERT_EQ(Holder(m).children().size(), 1u);
    engine::GameObject& popup = *Holder(m).children()[0];
    EXPECT_EQ(popup.name(), "Popup_Retry");
    ASSERT_NE(popup.GetComponent<game::RetryController>(), nullptr);
    // The template's own text until the activation in the next frame.
    EXPECT_EQ(m.TextOf("StageNumber"), "12/50");
    EXPECT_EQ(popup.transform().Find("Window/StageNumber")->gameObject().GetComponent<engine::Text>()->text, "謎1");
    m.Frames(1);
    EXPECT_EQ(popup.transform().Find("Window/StageNumber")->gameObject().GetComponent<engine::Text>()->text, "謎3");
}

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
    EXPECT_EQ(yes->parent()->parent(), Holder(m).children()[0].get());
    // The popup's "StageNumber" now stands for the name; the map's points are still there.
    EXPECT_EQ(game::Lookup(*map->GO, "StageNumber")->GetComponent<engine::Text>()->text, "謎3");
    EXPECT_EQ(game::Lookup(*map->GO, "Stage3"), m.e().Find("Stage3"));
}

TEST(RetryPopup, TwoInTurnShareTheDictionaryWhichHoldsTheSecondsObjects) {
    ScreenWorld m{MapScreens()};
    EnterMapAt12(m);
    m.Tap("Stage3");
    m.Frames(1);
    engine::GameObject* firstYes = game::Lookup(*game::RetryController::popupGO, "ButtonYes");
    m.Tap("ButtonNo");
    m.Frames(1);
    EXPECT_EQ(Holder(m).children().size(), 0u);
    EXPECT_EQ(game::Lookup(*game::RetryController::popupGO, "ButtonYes"), nullptr) << "a closed popup's button";
    m.Tap("Stage7");
    m.Frames(1);
    engine::GameObject* secondYes = game::Lookup(*game::RetryController::popupGO, "ButtonYes");
    ASSERT_NE(secondYes, nullptr);
    EXPECT_NE(secondYes, firstYes);
    EXPECT_EQ(secondYes->parent()->parent(), Holder(m).children()[0].get());
    EXPECT_EQ(m.TextOf("StageNumber"), "12/50");
    EXPECT_EQ(game::Lookup(*game::RetryController::popupGO, "StageNumber")->GetComponent<engine::Text>()->text, "謎7");
}

TEST(RetryPopup, YesPlaysTheTapSoundClosesAndStartsTheStageAgain) {
    ScreenWorld m{MapScreens()};
    EnterMapAt12(m);
    m.Tap("Stage3");
    m.Frames(1);
    const size_t mark = m.Mark();
    const uint64_t f = m.Tap("ButtonYes");
    EXPECT_EQ(m.Names("se", mark), std::vector<std::string>{"pyoko"});
    EXPECT_EQ(Holder(m).children().size(), 0u) << "destroyed at the end of the tap's frame";
    EXPECT_EQ(game_test::CountObjects(m.e(), "Popup_Retry"), 0);
    m.Frames(20);
    const auto scene = m.SceneEvent(mark);
    ASSERT_TRUE(scene.has_value());
    EXPECT_EQ(scene->members.value("name", ""), "GameScene");
    EXPECT_EQ(scene->f, f + 14);
    EXPECT_EQ(game::UserData::nowStage, 3);
}

TEST(RetryPopup, NoPlaysTheTapSoundAndOnlyCloses) {
    ScreenWorld m{MapScreens()};
    EnterMapAt12(m);
    m.Tap("Stage3");
    m.Frames(1);
    const size_t mark = m.Mark();
    m.Tap("ButtonNo");
    EXPECT_EQ(m.Names("se", mark), std::vector<std::string>{"pyoko"});
    EXPECT_EQ(Holder(m).children().size(), 0u);
    m.Frames(30);
    EXPECT_FALSE(m.SceneEvent(mark).has_value());
    EXPECT_EQ(game::UserData::nowStage, 3);
    // The map answers again: the highest opened stage starts.
    m.Tap("Stage12");
    m.Frames(20);
    EXPECT_EQ(m.Names("scene", mark), std::vector<std::string>{"GameScene"});
    EXPECT_EQ(game::UserData::nowStage, 12);
}

struct LanguageTexts {
    const char* language = "";
    const char* message = "";
    const char* yes = "";
    const char* no = "";
    const char* page1Title = "";
    const char* tap = "";
};

class PopupLanguage : public ::testing::TestWithParam<LanguageTexts> {};

TEST_P(PopupLanguage, JapaneseOnlyOnAJapaneseDevice) {
    const LanguageTexts t = GetParam();
    ScreenWorld m(MapScreens(t.language));
    EnterMapAt12(m);
    m.Tap("Stage3");
    m.Frames(1);
    EXPECT_EQ(m.TextOf("StageNumber"), "12/50");
    EXPECT_EQ(game::Lookup(*game::RetryController::popupGO, "StageNumber")->GetComponent<engine::Text>()->text, "謎3");
    EXPECT_EQ(m.TextOf("Message"), t.message);
    EXPECT_EQ(m.TextOf("LabelYes"), t.yes);
    EXPECT_EQ(m.TextOf("LabelNo"), t.no);
    m.Tap("ButtonNo");

    m.e().Instantiate("Prefabs/Popup/Popup_Tutorial1", &Holder(m));
    m.Frames(2);
    EXPECT_EQ(m.TextOf("TutorialTitle1"), t.page1Title);
    EXPECT_EQ(m.TextOf("TapText1"), t.tap);
}

INSTANTIATE_TEST_SUITE_P(
    Devices, PopupLanguage,
    ::testing::Values(
        LanguageTexts{"Japanese", "この謎に\nもう一度挑戦しますか？", "はい", "いいえ", "あそびかた 1/2", "タップで次へ"},
        LanguageTexts{"English", "Play this riddle\nonce more?", "Yes", "No", "How to play 1/2", "Tap to continue"},
        LanguageTexts{"French", "Play this riddle\nonce more?", "Yes", "No", "How to play 1/2", "Tap to continue"},
        LanguageTexts{"ChineseSimplified", "Play this riddle\nonce more?", "Yes", "No", "How to play 1/2",
                      "Tap to continue"}),
    [](const ::testing::TestParamInfo<LanguageTexts>& i) { return std::string(i.param.language); });

// ------------------------------------------------------------ tutorial popup

class TutorialPopup : public ::testing::Test {
protected:
    TutorialPopup() {
        m.Enter("MapScene");
        game::UserData::showPopup = true;
        popup = m.e().Instantiate("Prefabs/Popup/Popup_Tutorial1", &Holder(m));
    }
    bool PageShown(const char* name) {
        engine::Transform* t = popup->transform().Find(name);
        return t != nullptr && t->gameObject().activeSelf();
    }
    ScreenWorld m{MapScreens()};
    engine::GameObject* popup = nullptr;
};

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
    EXPECT_FALSE(m.e().prefs().HasKey("TutorialFinish"));

    m.Tap("ButtonTutorialNext");
    EXPECT_EQ(m.e().prefs().GetInt("TutorialFinish", 0), 1);
    EXPECT_FALSE(game::UserData::showPopup);
    EXPECT_EQ(Holder(m).children().size(), 0u);
    EXPECT_TRUE(m.Names("se", mark).empty());
}

TEST_F(TutorialPopup, ClosingClearsTheGuardEvenWhenTheScreenNeverSetIt) {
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
    EXPECT_EQ(game::Lookup(*game::Tutorial1Controller::popupGO, "Tutorial1"),
              &second->transform().Find("Tutorial1")->gameObject());
    m.Tap("ButtonTutorialNext");
    EXPECT_FALSE(second->transform().Find("Tutorial1")->gameObject().activeSelf());
    EXPECT_TRUE(second->transform().Find("Tutorial2")->gameObject().activeSelf());
}

}  // namespace
