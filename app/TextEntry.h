#pragma once
// Typing in a browser page. Text comes from two places: the document's keys
// (a physical keyboard) and the page's text entry, a hidden input lying over
// the focused field, which a phone's keyboard and its input method type into
// (its input and composition events). Each event brings its text from one
// place only: while the entry has the page's focus, a key's character comes
// as the entry's input and not as the key press; a key an input method takes
// (key code 229) is the method's; Backspace is the key's when the key says
// so, the entry's deletion when the keyboard names no key (as phones' do).

#include <functional>
#include <string>
#include <string_view>

namespace app {

class Typing;

class TextEntry {
public:
    // `submit` is the Enter key in the focused field (after the pending
    // romaji has ended).
    TextEntry(Typing& typing, std::function<void()> submit);

    // A key went down. True when it was taken: the page prevents what the
    // browser would do with it.
    bool KeyDown(std::string_view key, int keyCode, bool ctrlOrMeta);
    // A character key (keypress). `entryFocused`: the entry has the focus
    // and will bring the character as its input. True when taken.
    bool KeyPress(char32_t c, bool ctrlOrMeta, bool entryFocused);
    // The entry is about to change (beforeinput). True when taken.
    bool BeforeInput(std::string_view inputType, bool isComposing);
    // The entry changed (input) and holds `value`. True when its text was
    // typed: the page empties the entry.
    bool Input(std::string_view inputType, const std::string& value, bool isComposing);
    // The input method's composition: begun, changed, ended with what it
    // made (typed into the field; "" when it was dropped).
    void CompositionStart();
    void CompositionUpdate(const std::string& text);
    void CompositionEnd(const std::string& text);
    bool composing() const { return composing_; }
    // The game's focus moved: a composition of the last field is over.
    void Reset() { composing_ = false; }

private:
    Typing& typing_;
    std::function<void()> submit_;
    bool composing_ = false;
};

}  // namespace app
