/*
 * Keeps the followed field's text in step with the romaji converter. The converter holds the text
 * being typed; each edit changes it there, then Apply copies the whole text into the field.
 * Without a followed field, edits do nothing, though SetMode still takes effect.
 */
#include "app/Typing.h"

#include "engine/text/Utf8.h"
#include "engine/ui/Ui.h"

namespace app {

Typing::Typing() : self_(std::make_shared<Typing*>(this)) {}

Typing::~Typing() { *self_ = nullptr; }

void Typing::Follow(engine::InputField* field) {
    // Called again for the same field, this must not reset the converter: pending romaji would be
    // lost.
    if (field == field_) return;
    // The field followed before may be gone with its scene: it is not
    // touched; its callback does nothing once another is followed.
    field_ = field;
    converter_.Reset(field != nullptr ? field->text : std::string());
    if (field == nullptr) return;
    // The field may outlive this helper, so the callback holds only a weak pointer to it.
    field->onFocusLost = [held = std::weak_ptr<Typing*>(self_), field] {
        const auto self = held.lock();
        if (self && *self != nullptr && (*self)->field_ == field) (*self)->Finish();
    };
}

void Typing::Apply() {
    if (field_ != nullptr) field_->SetTextFromTyping(converter_.Text());
}

void Typing::SelectAll() {
    if (field_ != nullptr && !field_->text.empty()) field_->selected = true;
}

void Typing::Commit(const std::string& utf8) {
    if (field_ == nullptr) return;
    if (field_->selected) {
        field_->selected = false;
        // Emptying the converter is enough: Apply below writes the replacement over the selected
        // text.
        converter_.Reset();
    }
    field_->SetComposition("");
    for (char32_t c : engine::Utf8Decode(utf8)) {
        // Latin mode, and everything an input method made, goes in as it is.
        const bool ascii = c < 0x80;
        if (mode_ == Mode::Latin || !ascii) {
            converter_.Flush();
            // Pending romaji ends first, then the character joins the settled text: a pending n
            // followed by 猫 gives ん猫.
            converter_.Reset(converter_.Text() + engine::Utf8Encode(std::u32string(1, c)));
        } else {
            converter_.Type(c);
        }
    }
    Apply();
}

void Typing::Compose(const std::string& utf8) {
    if (field_ != nullptr) field_->SetComposition(utf8);
}

bool Typing::composing() const { return field_ != nullptr && !field_->composition().empty(); }

void Typing::Backspace() {
    if (field_ == nullptr) return;
    if (field_->selected) {
        field_->selected = false;
        converter_.Reset();
        Apply();
        return;
    }
    converter_.Backspace();
    Apply();
}

void Typing::Finish() {
    if (field_ == nullptr) return;
    converter_.Flush();
    Apply();
}

void Typing::SetMode(Mode mode) {
    mode_ = mode;
    // Flushed before the kana changes, so pending letters end in the kana they were typed in.
    converter_.Flush();
    converter_.SetKana(mode == Mode::Katakana ? engine::RomajiConverter::Kana::Katakana
                                              : engine::RomajiConverter::Kana::Hiragana);
    Apply();
}

}  // namespace app
