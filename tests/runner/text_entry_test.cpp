// Typing in a browser page: the page's events in the orders browsers send
// them, with a physical keyboard, a phone's keyboard and an input method.
// Each brings its text once, and is taken (its default prevented) only when
// the game used it.

#include "app/TextEntry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Typing.h"
#include "engine/core/Engine.h"
#include "engine/platform/Headless.h"
#include "engine/ui/Ui.h"

namespace {

// One page event.
struct Ev {
    enum Kind { KeyDown, KeyPress, BeforeInput, Input, Start, Update, End } kind;
    // The key, the input type or the composition's text.
    std::string text;
    // The key code; for an input: whether it is part of a composition; for
    // a key press: whether the entry has the focus.
    int code = 0;
    // For an input: the entry's value.
    std::string value;
    bool taken = false;
};

Ev Down(std::string key, int code, bool taken) { return {Ev::KeyDown, std::move(key), code, "", taken}; }
Ev Press(char c, bool entryFocused, bool taken) { return {Ev::KeyPress, std::string(1, c), entryFocused, "", taken}; }
Ev Before(std::string type, bool taken) { return {Ev::BeforeInput, std::move(type), 0, "", taken}; }
Ev In(std::string type, std::string value, bool composing, bool taken) {
    return {Ev::Input, std::move(type), composing, std::move(value), taken};
}
Ev Start() { return {Ev::Start, ""}; }
Ev Update(std::string text) { return {Ev::Update, std::move(text)}; }
Ev End(std::string text) { return {Ev::End, std::move(text)}; }

// A key typed into the focused entry: its key down, its key press and the
// entry's input, which alone types it.
std::vector<Ev> Typed(const std::string& letters) {
    std::vector<Ev> evs;
    for (char c : letters) {
        evs.push_back(Down(std::string(1, c), c, false));
        evs.push_back(Press(c, true, false));
        evs.push_back(In("insertText", std::string(1, c), false, true));
    }
    return evs;
}

std::vector<Ev> Then(std::vector<Ev> a, const std::vector<Ev>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class TextEntryTest : public ::testing::Test {
protected:
    TextEntryTest() : engine_(engine::EngineConfig{}, platform_), entry_(typing_, [this] { ++submits_; }) {
        field_ = &engine_.CreateObject("InputField").AddComponent<engine::InputField>();
        typing_.Follow(field_);
    }

    bool Send(const Ev& e) {
        switch (e.kind) {
            case Ev::KeyDown:
                return entry_.KeyDown(e.text, e.code, false);
            case Ev::KeyPress:
                return entry_.KeyPress(static_cast<char32_t>(e.text[0]), false, e.code != 0);
            case Ev::BeforeInput:
                return entry_.BeforeInput(e.text, false);
            case Ev::Input:
                return entry_.Input(e.text, e.value, e.code != 0);
            case Ev::Start:
                entry_.CompositionStart();
                return false;
            case Ev::Update:
                entry_.CompositionUpdate(e.text);
                return false;
            case Ev::End:
                entry_.CompositionEnd(e.text);
                return false;
        }
        return false;
    }

    engine::HeadlessPlatform platform_;
    engine::Engine engine_;
    engine::InputField* field_ = nullptr;
    app::Typing typing_;
    int submits_ = 0;
    app::TextEntry entry_;
};

TEST_F(TextEntryTest, EachEventTypesOnceFromOneSource) {
    struct Case {
        const char* what;
        std::vector<Ev> events;
        std::string text;
        std::string composition;
        int submits;
    };
    const Case cases[] = {
        {"a keyboard into the focused entry: its input, not its key presses, as romaji", Typed("neko"), "ねこ", "", 0},
        {"a keyboard while the entry has no focus: the key presses",
         {Down("n", 'N', false), Press('n', false, true), Down("e", 'E', false), Press('e', false, true)},
         "ね",
         "",
         0},
        {"an input method: shown as it composes, typed once when it ends",
         {Down("Process", 229, false), Start(), Update("ね"), In("insertCompositionText", "ね", true, false),
          Down("Process", 229, false), Update("ねこ"), In("insertCompositionText", "ねこ", true, false),
          Down("Enter", 229, false), End("猫"),
          // Sent after the end by some browsers, with the same text.
          In("insertFromComposition", "猫", false, false)},
         "猫",
         "",
         0},
        {"a composition going on", {Start(), Update("ねこ"), Down("Enter", 13, false)}, "", "ねこ", 0},
        {"a composition dropped", {Start(), Update("ね"), End("")}, "", "", 0},
        {"Backspace named by the key, and a phone's deletion that names none",
         Then(Typed("nekoga"), {Down("Backspace", 8, true), Down("Unidentified", 229, false),
                                Before("deleteContentBackward", true), In("deleteContentBackward", "", false, true)}),
         "ね",
         "",
         0},
        {"Enter ends the romaji and submits", Then(Typed("hon"), {Down("Enter", 13, true)}), "ほん", "", 1},
        {"what else the entry is about to do is its own",
         Then(Typed("a"), {Before("insertText", false), Before("insertFromPaste", false)}),
         "あ",
         "",
         0},
        {"katakana, then the whole text replaced",
         Then(Then({Down("F7", 118, true)}, Typed("neko")), Then({Down("a", 'A', false)}, Typed("ri"))),
         "ネコリ",
         "",
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        typing_.Follow(nullptr);
        typing_.SetMode(app::Typing::Mode::Hiragana);
        field_->text.clear();
        field_->SetComposition("");
        typing_.Follow(field_);
        entry_.Reset();
        submits_ = 0;
        for (size_t i = 0; i < c.events.size(); ++i) {
            EXPECT_EQ(Send(c.events[i]), c.events[i].taken) << "event " << i << " (" << c.events[i].text << ")";
        }
        EXPECT_EQ(field_->text, c.text);
        EXPECT_EQ(field_->composition(), c.composition);
        EXPECT_EQ(submits_, c.submits);
    }
}

TEST_F(TextEntryTest, SelectAllIsTheControlKeysAndTheNextTextReplacesIt) {
    for (const Ev& e : Typed("neko")) Send(e);
    EXPECT_TRUE(entry_.KeyDown("a", 'A', true));
    EXPECT_TRUE(field_->selected);
    for (const Ev& e : Typed("ri")) Send(e);
    EXPECT_EQ(field_->text, "り");
}

TEST_F(TextEntryTest, WithoutAFocusedFieldNothingIsTaken) {
    typing_.Follow(nullptr);
    EXPECT_FALSE(entry_.KeyDown("Backspace", 8, false));
    EXPECT_FALSE(entry_.KeyDown("Enter", 13, false));
    EXPECT_FALSE(entry_.KeyDown("F6", 117, false));
    EXPECT_FALSE(entry_.KeyPress('a', false, false));
    EXPECT_FALSE(entry_.BeforeInput("deleteContentBackward", false));
    // The entry is still emptied of what was typed into it.
    EXPECT_TRUE(entry_.Input("insertText", "a", false));
    EXPECT_EQ(submits_, 0);
    EXPECT_TRUE(field_->text.empty());
}

}  // namespace
