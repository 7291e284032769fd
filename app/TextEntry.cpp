#include "app/TextEntry.h"

#include "app/Typing.h"
#include "engine/text/Utf8.h"

namespace app {

namespace {
// What browsers give a key that an input method is handling.
constexpr int kImeKeyCode = 229;
}  // namespace

TextEntry::TextEntry(Typing& typing, std::function<void()> submit) : typing_(typing), submit_(std::move(submit)) {}

bool TextEntry::KeyDown(std::string_view key, int keyCode, bool ctrlOrMeta) {
    if (!typing_.active() || composing_ || typing_.composing() || keyCode == kImeKeyCode) return false;
    if (key == "Backspace") {
        typing_.Backspace();
    } else if (key == "Enter") {
        typing_.Finish();
        if (submit_) submit_();
    } else if (key == "F6") {
        typing_.SetMode(Typing::Mode::Hiragana);
    } else if (key == "F7") {
        typing_.SetMode(Typing::Mode::Katakana);
    } else if (key == "F10") {
        typing_.SetMode(Typing::Mode::Latin);
    } else if ((key == "a" || key == "A") && ctrlOrMeta) {
        typing_.SelectAll();
    } else {
        // Characters come as key presses or as the entry's input.
        return false;
    }
    return true;
}

bool TextEntry::KeyPress(char32_t c, bool ctrlOrMeta, bool entryFocused) {
    if (!typing_.active() || ctrlOrMeta || entryFocused || composing_) return false;
    if (c < 0x20 || c == 0x7F) return false;
    typing_.Commit(engine::Utf8Encode(std::u32string(1, c)));
    return true;
}

bool TextEntry::BeforeInput(std::string_view inputType, bool isComposing) {
    if (!typing_.active() || composing_ || isComposing) return false;
    // A phone's keyboard deleting in the empty entry: the key named no
    // Backspace (a named one was taken as the key, and the deletion it
    // would make prevented with it).
    if (inputType != "deleteContentBackward") return false;
    typing_.Backspace();
    return true;
}

bool TextEntry::Input(std::string_view inputType, const std::string& value, bool isComposing) {
    // A composition's text is typed when it ends, not as it changes (some
    // browsers send its last change after the end, as "...FromComposition").
    if (composing_ || isComposing || inputType.find("omposition") != std::string_view::npos) return false;
    if (!value.empty()) typing_.Commit(value);
    return true;
}

void TextEntry::CompositionStart() { composing_ = true; }

void TextEntry::CompositionUpdate(const std::string& text) {
    composing_ = true;
    typing_.Compose(text);
}

void TextEntry::CompositionEnd(const std::string& text) {
    composing_ = false;
    typing_.Compose("");
    if (!text.empty()) typing_.Commit(text);
}

}  // namespace app
