// The review popup: opened by the title on its third showing, its text and
// pictures by the device language, and its three answers.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "ads/URL.h"
#include "boot/LayoutController.h"
#include "data/UserData.h"
#include "engine/ui/Ui.h"
#include "popups/ReviewController.h"
#include "tests/game/TitleTestSupport.h"

namespace {

using game::ReviewController;
using title_test::kLogoFrames;
using title_test::TitleFixture;

class ReviewPopup : public TitleFixture {
protected:
    // Boots to the third showing of the title and runs until the review
    // popup has been activated.
    ReviewController& OpenOnThirdShowing(const std::string& language = "Japanese") {
        // Two showings are already stored, so the one that follows the boot is counted as the
        // third.
        BootTitle({{"PlayCount", 2}}, language);
        // The popup comes after the logo, and the two extra frames leave time for it to be placed
        // and then activated. Before the activation its dictionary cannot be used by the helpers
        // below.
        s->RunUntilNext(titleFrame_ + kLogoFrames + 2);
        engine::GameObject* p = s->e().Find("Popup_Review");
        // A reference must be returned, so there is no way to go on without the popup. The
        // exception ends the test with a message of its own.
        if (p == nullptr) throw std::runtime_error("no review popup on the third showing");
        ReviewController* r = p->GetComponent<ReviewController>();
        if (r == nullptr) throw std::runtime_error("the popup has no ReviewController");
        return *r;
    }

    std::string TextOf(const std::string& name) {
        // The name is looked up in the popup's dictionary, so a popup must have been activated
        // first. The markers in angle brackets show in a failed comparison whether the object or
        // its text was missing.
        engine::GameObject* o = game::Lookup(*ReviewController::popupGO, name);
        if (o == nullptr) return "<absent>";
        const engine::Text* t = o->GetComponent<engine::Text>();
        return t != nullptr ? t->text : "<no text>";
    }
    // "sheet:sprite" of the picture of `name` in the popup.
    std::string PictureOf(const std::string& name) {
        engine::GameObject* o = game::Lookup(*ReviewController::popupGO, name);
        if (o == nullptr) return "<absent>";
        const engine::Image* image = o->GetComponent<engine::Image>();
        if (image == nullptr || image->sprite == nullptr) return "<none>";
        // The sheet is part of the result because both sheets have a sprite called "ReviewImage".
        // The name alone would not show which language's picture is in use.
        return image->sprite->sheet->path + ":" + image->sprite->name;
    }
};

struct LanguageCase {
    friend void PrintTo(const LanguageCase& c, std::ostream* os) { *os << c.language; }
    const char* language = "";
    bool japanese = false;
};

class ReviewLanguage : public ReviewPopup, public ::testing::WithParamInterface<LanguageCase> {};

TEST_P(ReviewLanguage, TextAndPicturesFollowTheDeviceLanguage) {
    const LanguageCase c = GetParam();
    ReviewController& popup = OpenOnThirdShowing(c.language);
    const std::string overseas = "Images/Overseas/GameUI_Texture_OverSeas";
    const std::string own = "Images/Title_Texture";
    if (c.japanese) {
        EXPECT_EQ(TextOf("Text"), "今後も楽しいアプリを\n提供していく為、\nアプリの評価をお願いします");
        // The optional sheet stays empty in Japanese, where the pictures of the template are kept.
        EXPECT_FALSE(popup.atlasSprite.has_value());
        EXPECT_EQ(PictureOf("Image"), own + ":ReviewImage");
        EXPECT_EQ(PictureOf("ButtonReview"), own + ":ReviewButtonReview");
        EXPECT_EQ(PictureOf("ButtonLater"), own + ":ReviewButtonLater");
        EXPECT_EQ(PictureOf("ButtonNotShow"), own + ":ReviewButtonNotShow");
    } else {
        // The choice is between Japanese and the rest, so a French device gets the English
        // sentence too.
        EXPECT_EQ(TextOf("Text"), "Please give me a rating");
        ASSERT_TRUE(popup.atlasSprite.has_value());
        EXPECT_EQ(PictureOf("Image"), overseas + ":ReviewImage");
        // The sprite names differ between the sheets, so the change is more than a swap of the
        // sheet: "ReviewButtonReview" becomes "ButtonEvaluation".
        EXPECT_EQ(PictureOf("ButtonReview"), overseas + ":ButtonEvaluation");
        EXPECT_EQ(PictureOf("ButtonLater"), overseas + ":ButtonLater");
        EXPECT_EQ(PictureOf("ButtonNotShow"), overseas + ":ButtonNotShow");
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, ReviewLanguage,
                         ::testing::Values(LanguageCase{"Japanese", true}, LanguageCase{"English", false},
                                           LanguageCase{"French", false}),
                         [](const ::testing::TestParamInfo<LanguageCase>& i) { return std::string(i.param.language); });

// The flag opensStore means that the answer opens the shop page, and storesNever that it records
// the wish not to be asked again. The case for "ButtonLater" has neither and just closes.
struct AnswerCase {
    friend void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.button; }
    const char* button = "";
    bool opensStore = false;
    bool storesNever = false;
};

class ReviewAnswer : public ReviewPopup, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(ReviewAnswer, ClosesWithTheTapSoundAfterItsOwnAction) {
    const AnswerCase c = GetParam();
    // The returned reference is not kept, because the tap below destroys the popup.
    OpenOnThirdShowing();
    // Taken after the popup has opened, so preferences written while the title was starting do not
    // appear among the answer's own.
    const size_t mark = s->Mark();
    const uint64_t f = s->Tap(c.button);

    const auto urls = s->EventsSince("url", mark);
    if (c.opensStore) {
        ASSERT_EQ(urls.size(), 1u);
        EXPECT_EQ(urls[0].members["url"], game::URL::GetStoreURL());
        // The check above compares with the same function that the game uses and would accept
        // whatever it returns. This one fixes how the address begins.
        EXPECT_EQ(urls[0].members["url"].get<std::string>().rfind("https://play.google.com/store/apps/details?id=", 0), 0u);
    } else {
        EXPECT_TRUE(urls.empty());
    }
    std::vector<std::string> prefs;
    // The keys of all writes since the mark are collected, so an unexpected preference fails as
    // surely as a missing one.
    for (const auto& e : s->EventsSince("pref", mark)) prefs.push_back(e.members["key"]);
    EXPECT_EQ(prefs, c.storesNever ? std::vector<std::string>{"GetNoReviewPopup"} : std::vector<std::string>{});
    EXPECT_EQ(game::UserData::IsGetNoReviewPopup(), c.storesNever);
    // The sound is looked for in the frame of the tap itself, so one played a frame later would
    // not count.
    const auto se = s->At("se", f);
    ASSERT_EQ(se.size(), 1u);
    EXPECT_EQ(se[0].members["name"], "pyoko");
    EXPECT_EQ(ReviewPopups(), 0);
    EXPECT_EQ(s->e().sceneName(), "TitleScene");
}

INSTANTIATE_TEST_SUITE_P(Buttons, ReviewAnswer,
                         ::testing::Values(AnswerCase{"ButtonReview", true, false}, AnswerCase{"ButtonLater", false, false},
                                           AnswerCase{"ButtonNotShow", false, true}),
                         [](const ::testing::TestParamInfo<AnswerCase>& i) { return std::string(i.param.button); });

TEST_F(ReviewPopup, ASecondTapOnAClosingPopupDoesNothing) {
    ReviewController& popup = OpenOnThirdShowing();
    const size_t mark = s->Mark();
    // Two taps in one frame, before the destruction at its end.
    s->InFrame([&] {
        popup.OnClickButtonReview();
        popup.OnClickButtonReview();
        popup.OnClickButtonNotShow();
        popup.Hide();
    });
    EXPECT_EQ(s->EventsSince("url", mark).size(), 1u);
    EXPECT_EQ(s->EventsSince("se", mark).size(), 1u);
    EXPECT_FALSE(game::UserData::IsGetNoReviewPopup());
    EXPECT_EQ(ReviewPopups(), 0);
}

class ReviewReturn : public ReviewPopup, public ::testing::WithParamInterface<AnswerCase> {};

// Three more showings after the answer: the sixth offers the review again
// unless the answer was never.
TEST_P(ReviewReturn, TheOfferComesBackOnTheSixthShowingUnlessDeclinedForGood) {
    const AnswerCase c = GetParam();
    OpenOnThirdShowing();
    s->Tap(c.button);
    for (int showing = 4; showing <= 6; ++showing) {
        s->InFrame([] { game::LayoutController::ChangeScene("TitleScene"); });
        // The title's earlier load is already recorded under the same name, so waiting for the
        // name alone would end at once. A frame later than the last known one proves a new load.
        ASSERT_TRUE(s->RunUntil([&] { return s->LastSceneFrame("TitleScene") > titleFrame_; }));
        // The remembered frame moves on with each showing, since both the wait above and the
        // logo's time below are counted from it.
        titleFrame_ = s->LastSceneFrame("TitleScene");
        s->RunUntilNext(titleFrame_ + kLogoFrames + 2);
        EXPECT_EQ(game::UserData::GetPlayCount(), showing);
        // For "ButtonLater" the counts over showings 4, 5 and 6 are 0, 0 and 1, and for
        // "ButtonNotShow" they are 0, 0 and 0. Checking 4 and 5 as well shows that the offer does
        // not return early.
        EXPECT_EQ(ReviewPopups(), showing == 6 && !c.storesNever ? 1 : 0) << "showing " << showing;
    }
}

INSTANTIATE_TEST_SUITE_P(Buttons, ReviewReturn,
                         ::testing::Values(AnswerCase{"ButtonReview", true, false}, AnswerCase{"ButtonLater", false, false},
                                           AnswerCase{"ButtonNotShow", false, true}),
                         [](const ::testing::TestParamInfo<AnswerCase>& i) { return std::string(i.param.button); });

}  // namespace
