#pragma once
// Typing into the focused text-entry field in the window: text from the
// desktop's input method as it arrives, and, for a player without one,
// romaji turned into kana as it is typed.

#include <memory>
#include <string>

#include "engine/text/Romaji.h"

namespace engine {
class InputField;
}

namespace app {

class Typing {
public:
    enum class Mode { Hiragana, Katakana, Latin };

    Typing();
    ~Typing();
    Typing(const Typing&) = delete;
    Typing& operator=(const Typing&) = delete;

    // Follows the focus: a newly focused field starts from its own text. The
    // field followed ends the pending romaji as it loses the focus (a press
    // elsewhere, such as the answer button's, reads it whole).
    void Follow(engine::InputField* field);
    // Text the desktop committed (an input method's result, or typed keys).
    void Commit(const std::string& utf8);
    // The input method's composition in progress, shown in the field; an
    // empty one ends it.
    void Compose(const std::string& utf8);
    void Backspace();
    // Ends the pending romaji (a lone n becomes ん) before the text is submitted.
    void Finish();
    void SetMode(Mode mode);
    // Selects the whole text: the next key typed replaces it.
    void SelectAll();
    Mode mode() const { return mode_; }
    bool composing() const;
    // A field has the focus.
    bool active() const { return field_ != nullptr; }

private:
    void Apply();
    engine::InputField* field_ = nullptr;
    // What a followed field's focus callback holds of this helper: null
    // once it is gone.
    std::shared_ptr<Typing*> self_;
    engine::RomajiConverter converter_;
    Mode mode_ = Mode::Hiragana;
};

}  // namespace app
