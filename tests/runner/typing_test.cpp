// Typing into the focused field in the window: romaji turned into kana as it
// is typed, input-method text as it comes, the kana switch and selection.

#include "app/Typing.h"

#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/platform/Headless.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Ui.h"

namespace {

class TypingTest : public ::testing::Test {
protected:
    TypingTest() : engine_(engine::EngineConfig{}, platform_) {
        field_ = &engine_.CreateObject("InputField").AddComponent<engine::InputField>();
        typing_.Follow(field_);
    }
    engine::HeadlessPlatform platform_;
    engine::Engine engine_;
    engine::InputField* field_ = nullptr;
    app::Typing typing_;
};

TEST_F(TypingTest, RomajiBecomesKanaAsTyped) {
    for (char c : std::string("konnnichiha")) typing_.Commit(std::string(1, c));
    EXPECT_EQ(field_->text, "こんにちは");
    typing_.Commit("k");
    // A pending letter shows as typed until it resolves.
    EXPECT_EQ(field_->text, "こんにちはk");
    typing_.Backspace();
    EXPECT_EQ(field_->text, "こんにちは");
    typing_.Commit("hon");
    EXPECT_EQ(field_->text, "こんにちはほn");
    typing_.Finish();
    EXPECT_EQ(field_->text, "こんにちはほん");
}

TEST_F(TypingTest, InputMethodTextKatakanaAndLatinModes) {
    typing_.Compose("はりこ");
    EXPECT_TRUE(typing_.composing());
    EXPECT_EQ(field_->composition(), "はりこ");
    EXPECT_TRUE(field_->text.empty()) << "a composition is shown, not yet typed";
    typing_.Commit("張り込み");
    EXPECT_FALSE(typing_.composing());
    EXPECT_EQ(field_->composition(), "");
    EXPECT_EQ(field_->text, "張り込み");
    typing_.SetMode(app::Typing::Mode::Katakana);
    typing_.Commit("ribon");
    EXPECT_EQ(field_->text, "張り込みリボn");
    // Switching ends the pending romaji: the lone n becomes ン.
    typing_.SetMode(app::Typing::Mode::Latin);
    EXPECT_EQ(field_->text, "張り込みリボン");
    typing_.Commit("RIBON");
    EXPECT_EQ(field_->text, "張り込みリボンRIBON");
}

TEST_F(TypingTest, SelectionIsReplacedByTheNextKey) {
    typing_.Commit("neko");
    typing_.SelectAll();
    EXPECT_TRUE(field_->selected);
    typing_.Commit("a");
    EXPECT_EQ(field_->text, "あ");
    EXPECT_FALSE(field_->selected);
    typing_.SelectAll();
    typing_.Backspace();
    EXPECT_EQ(field_->text, "");
}

TEST_F(TypingTest, TheFieldLimitHolds) {
    field_->characterLimit = 3;
    typing_.Commit("aiueo");
    EXPECT_EQ(field_->text, "あいう");
}

TEST_F(TypingTest, TheFieldsPlaceholderWaitsForTheCompositionAndTheFocusEndsIt) {
    engine::GameObject& hint = engine_.CreateObject("Placeholder");
    field_->placeholder = &hint;
    typing_.Compose("ね");
    EXPECT_FALSE(hint.activeSelf()) << "hidden under a composition";
    typing_.Compose("");
    EXPECT_TRUE(hint.activeSelf());
    typing_.Compose("ね");
    field_->SetFocused(false);
    EXPECT_EQ(field_->composition(), "");
    EXPECT_TRUE(hint.activeSelf());
    EXPECT_FALSE(typing_.composing());
}

// The answer button takes the focus from the field with its press, and its
// click reads the field: a lone n typed last must be ん by then, as Enter
// would have made it ("koban" is こばん, not こばn).
TEST_F(TypingTest, APressThatTakesTheFocusEndsThePendingRomajiFirst) {
    engine::EventSystem& in = engine_.input();
    in.Focus(field_);
    typing_.Commit("koban");
    EXPECT_EQ(field_->text, "こばn");
    in.Focus(nullptr);
    EXPECT_EQ(field_->text, "こばん");
    // Focused again, the field goes on from its text.
    in.Focus(field_);
    typing_.Follow(in.focused());
    typing_.Commit("ka");
    EXPECT_EQ(field_->text, "こばんか");
    // A field the helper no longer follows is left as it is.
    auto& other = engine_.CreateObject("Other").AddComponent<engine::InputField>();
    in.Focus(&other);
    typing_.Follow(in.focused());
    typing_.Commit("n");
    in.Focus(field_);
    EXPECT_EQ(other.text, "ん");
    EXPECT_EQ(field_->text, "こばんか");
}

TEST_F(TypingTest, AFieldFocusedAnewStartsFromItsText) {
    auto& other = engine_.CreateObject("Other").AddComponent<engine::InputField>();
    other.text = "ねこ";
    typing_.Follow(&other);
    typing_.Commit("ga");
    EXPECT_EQ(other.text, "ねこが");
}

}  // namespace
