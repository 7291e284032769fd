#pragma once
// Romaji typed on a latin keyboard, turned into kana as it is typed.
//
// The converter holds the committed text (kana, and whatever passed through
// unchanged) and a pending tail of latin letters that may still become a
// syllable, such as "k", "ky" or a lone "n". Each typed character converts
// what it can at once. A tail that can no longer become a syllable gives up
// its first letter as typed and conversion goes on with the rest, so typing
// never gets stuck.
//
// Spellings are those common input methods accept: Hepburn and kunrei
// (shi/si, chi/ti, tsu/tu, fu/hu, ji/zi), youon (kya, sha, cha, ja...), small
// kana behind l or x (la, ltu, xya...), a doubled consonant or "tch" for っ,
// "nn", "n'" or n before a consonant for ん, and "-" for ー.
//
// Two cases worth knowing:
// - n before a vowel or y is the consonant of that syllable: "kinyou" is
//   きにょう, "kin'you" is きんよう.
// - After "nn" has made ん, a vowel or y that follows still takes the second
//   n as its consonant ("konnichiha" is こんにちは, "annai" あんない); anything
//   else drops it ("konnbanha" is こんばんは).

#include <string>
#include <string_view>

namespace engine {

class RomajiConverter {
public:
    enum class Kana { Hiragana, Katakana };

    explicit RomajiConverter(Kana kana = Kana::Hiragana);

    // Applies to what is converted from now on; committed text stays as it is.
    void SetKana(Kana kana);
    Kana kana() const { return kana_; }

    // Feeds one typed character. Latin letters of either case join the
    // pending tail. "'" after a pending n makes ん and is consumed; "-" makes
    // ー. Anything else (digits, punctuation, kana, any code point) first
    // flushes the pending tail and then passes through unchanged.
    void Type(char32_t c);
    // Removes the last pending letter, or else the last committed character.
    void Backspace();
    // Ends the input: a pending n becomes ん, other pending letters are
    // committed as typed.
    void Flush();

    // Valid UTF-8.
    const std::string& committed() const { return committed_; }
    // Latin letters not yet converted, in the case they were typed.
    const std::string& pending() const { return pending_; }
    // What the field shows: the committed text followed by the pending tail.
    std::string Text() const;
    // Starts again from `committedText` (invalid bytes replaced) with nothing
    // pending.
    void Reset(std::string_view committedText = {});

private:
    // Converts as much of the pending tail as can be converted now.
    void Resolve();
    // Appends kana given in hiragana, in the current kana mode.
    void Commit(std::u32string_view hiragana);

    Kana kana_ = Kana::Hiragana;
    std::string committed_;
    std::string pending_;
    // The second n of an "nn" that has just made ん, as typed, or 0. It is not
    // shown; a following vowel or y takes it as its consonant.
    char heldN_ = 0;
};

// Converts a whole string as if typed into a converter and flushed.
// ToKana("konnichiha") == "こんにちは".
std::string ToKana(std::string_view romaji, RomajiConverter::Kana kana = RomajiConverter::Kana::Hiragana);

}  // namespace engine
