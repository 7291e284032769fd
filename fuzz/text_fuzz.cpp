// The UTF-8 helpers and the romaji converter on fuzzed bytes.
//
// UTF-8: every helper is checked against a decoder written here from the
// table of well-formed sequences (Unicode, table 3-7): a valid sequence is one
// character, anything else one U+FFFD per byte.
//
// Romaji: the input is typed into a converter one character at a time, with
// a few control characters as the other calls: U+0001 Flush, U+0002 switches
// hiragana and katakana, U+0003 Reset with the next 8 raw bytes, U+0004 types
// the code point given by the next 4 raw bytes (any value), U+0008 Backspace.
// After every call the committed text is valid UTF-8 and the shown text is
// committed text and pending tail; typing never rewrites committed text and
// the pending tail is what was last typed, as typed.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/text/Romaji.h"
#include "engine/text/Utf8.h"
#include "fuzz/FuzzSupport.h"

namespace {

using engine::RomajiConverter;

// Length of the well-formed sequence at s[i] and its code point, or 0.
size_t WellFormedAt(std::string_view s, size_t i, char32_t& cp) {
    auto b = [&](size_t k) { return static_cast<unsigned char>(s[i + k]); };
    auto in = [](unsigned char c, unsigned lo, unsigned hi) { return c >= lo && c <= hi; };
    const size_t left = s.size() - i;
    const unsigned char b0 = b(0);
    if (b0 <= 0x7F) {
        cp = b0;
        return 1;
    }
    if (in(b0, 0xC2, 0xDF)) {
        if (left < 2 || !in(b(1), 0x80, 0xBF)) return 0;
        cp = ((b0 & 0x1Fu) << 6) | (b(1) & 0x3Fu);
        return 2;
    }
    if (in(b0, 0xE0, 0xEF)) {
        const unsigned lo = b0 == 0xE0 ? 0xA0 : 0x80;
        const unsigned hi = b0 == 0xED ? 0x9F : 0xBF;
        if (left < 3 || !in(b(1), lo, hi) || !in(b(2), 0x80, 0xBF)) return 0;
        cp = ((b0 & 0x0Fu) << 12) | ((b(1) & 0x3Fu) << 6) | (b(2) & 0x3Fu);
        return 3;
    }
    if (in(b0, 0xF0, 0xF4)) {
        const unsigned lo = b0 == 0xF0 ? 0x90 : 0x80;
        const unsigned hi = b0 == 0xF4 ? 0x8F : 0xBF;
        if (left < 4 || !in(b(1), lo, hi) || !in(b(2), 0x80, 0xBF) || !in(b(3), 0x80, 0xBF)) return 0;
        cp = ((b0 & 0x07u) << 18) | ((b(1) & 0x3Fu) << 12) | ((b(2) & 0x3Fu) << 6) | (b(3) & 0x3Fu);
        return 4;
    }
    return 0;
}

struct Piece {
    size_t at;
    size_t length;  // 1 for an invalid byte
    char32_t cp;    // U+FFFD for an invalid byte
};

std::vector<Piece> Pieces(std::string_view s) {
    std::vector<Piece> out;
    for (size_t i = 0; i < s.size();) {
        char32_t cp = 0;
        const size_t n = WellFormedAt(s, i, cp);
        out.push_back({i, n == 0 ? 1 : n, n == 0 ? U'\uFFFD' : cp});
        i += n == 0 ? 1 : n;
    }
    return out;
}

bool Valid(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        char32_t cp = 0;
        const size_t n = WellFormedAt(s, i, cp);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

std::string Hex(std::string_view s) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (const char c : s.substr(0, 64)) {
        const auto u = static_cast<unsigned char>(c);
        out += digits[u >> 4];
        out += digits[u & 15];
        out += ' ';
    }
    return out + (s.size() > 64 ? "..." : "");
}

void CheckUtf8(std::string_view s) {
    const std::vector<Piece> pieces = Pieces(s);
    std::u32string expected;
    for (const Piece& p : pieces) expected.push_back(p.cp);
    for (size_t i = 0; i < s.size(); ++i) {
        char32_t cp = 0;
        const size_t n = WellFormedAt(s, i, cp);
        if (engine::Utf8SequenceLength(s, i) != (n == 0 ? 1 : n)) {
            fuzz::Finding("Utf8SequenceLength at " + std::to_string(i) + " of " + Hex(s));
        }
    }
    if (engine::Utf8Length(s) != pieces.size()) fuzz::Finding("Utf8Length of " + Hex(s));
    if (engine::Utf8Decode(s) != expected) fuzz::Finding("Utf8Decode of " + Hex(s));
    const std::string clean = engine::Utf8Sanitized(s);
    if (!Valid(clean)) fuzz::Finding("Utf8Sanitized gave invalid UTF-8 for " + Hex(s));
    if (Valid(s) != (clean == s)) fuzz::Finding("Utf8Sanitized changed valid text or kept invalid text: " + Hex(s));
    if (engine::Utf8Decode(clean) != expected) fuzz::Finding("Utf8Sanitized lost characters of " + Hex(s));
    for (const size_t n : {size_t{0}, size_t{1}, pieces.size() / 2, pieces.size(), pieces.size() + 1}) {
        const std::string cut = engine::Utf8Truncate(s, n);
        const size_t end = n < pieces.size() ? pieces[n].at : s.size();
        if (cut != s.substr(0, end)) fuzz::Finding("Utf8Truncate to " + std::to_string(n) + " of " + Hex(s));
    }
    // Any 32-bit values, four bytes each.
    std::u32string any;
    for (size_t i = 0; i + 4 <= s.size(); i += 4) {
        char32_t v = 0;
        for (size_t k = 0; k < 4; ++k) v = (v << 8) | static_cast<unsigned char>(s[i + k]);
        any.push_back(v);
    }
    const std::string encoded = engine::Utf8Encode(any);
    std::u32string scalars = any;
    for (char32_t& c : scalars) {
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = U'\uFFFD';
    }
    if (!Valid(encoded) || engine::Utf8Decode(encoded) != scalars) fuzz::Finding("Utf8Encode of code points " + Hex(s));
}

bool LatinLetters(std::string_view s) {
    for (const char c : s) {
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
    }
    return true;
}

std::string Katakana(std::string_view hiragana) {
    std::u32string text = engine::Utf8Decode(hiragana);
    for (char32_t& c : text) {
        if (c >= U'ぁ' && c <= U'ゖ') c += 0x60;
    }
    return engine::Utf8Encode(text);
}

// `from`: where committed text may have changed; what lies before it was
// checked before and is not rewritten.
void CheckState(const RomajiConverter& c, size_t from, std::string_view input, const char* after) {
    if (!Valid(std::string_view(c.committed()).substr(from))) {
        fuzz::Finding(std::string("committed text is invalid UTF-8 after ") + after + ": " + Hex(input));
    }
    if (!LatinLetters(c.pending())) fuzz::Finding(std::string("pending tail holds more than letters after ") + after);
    // Every tail is the start of a spelling, and none is longer than four letters.
    if (c.pending().size() > 3) fuzz::Finding("a pending tail of " + c.pending() + " after " + after);
    if (c.Text() != c.committed() + c.pending()) fuzz::Finding(std::string("shown text differs after ") + after);
}

void CheckRomaji(std::string_view input) {
    RomajiConverter c;
    std::string typed;  // what was typed since the pending tail was last emptied or cut
    for (size_t i = 0; i < input.size();) {
        // Typing, Flush and SetKana only add to the committed text.
        size_t from = c.committed().size();
        char32_t cp = 0;
        size_t n = WellFormedAt(input, i, cp);
        if (n == 0) {
            cp = U'\uFFFD';
            n = 1;
        }
        i += n;
        const char* what = "typing";
        if (cp == 1) {
            c.Flush();
            what = "Flush";
            if (!c.pending().empty()) fuzz::Finding("Flush left a pending tail");
        } else if (cp == 2) {
            const std::string before = c.Text();
            c.SetKana(c.kana() == RomajiConverter::Kana::Hiragana ? RomajiConverter::Kana::Katakana
                                                                 : RomajiConverter::Kana::Hiragana);
            what = "SetKana";
            if (c.Text() != before) fuzz::Finding("SetKana changed the text");
        } else if (cp == 3) {
            const std::string_view text = input.substr(i, 8);
            i += text.size();
            c.Reset(text);
            what = "Reset";
            from = 0;
            if (c.committed() != engine::Utf8Sanitized(text) || !c.pending().empty()) fuzz::Finding("Reset of " + Hex(text));
        } else if (cp == 8) {
            const std::string committed = c.committed();
            const std::string pending = c.pending();
            c.Backspace();
            what = "Backspace";
            from = 0;
            if (!pending.empty()) {
                if (c.pending() != pending.substr(0, pending.size() - 1) || c.committed() != committed) {
                    fuzz::Finding("Backspace did not take the last pending letter");
                }
            } else if (!committed.empty()) {
                if (!committed.starts_with(c.committed()) ||
                    engine::Utf8Length(c.committed()) + 1 != engine::Utf8Length(committed)) {
                    fuzz::Finding("Backspace did not take exactly the last character of " + Hex(committed));
                }
            }
        } else {
            if (cp == 4) {
                cp = 0;
                for (size_t k = 0; k < 4 && i < input.size(); ++k, ++i) cp = (cp << 8) | static_cast<unsigned char>(input[i]);
            }
            const std::string before = c.committed();
            c.Type(cp);
            typed += engine::Utf8Encode(std::u32string_view(&cp, 1));
            if (!c.committed().starts_with(before)) {
                fuzz::Finding("typing rewrote \"" + before + "\" into \"" + c.committed() + "\"");
            }
            if (!std::string_view(typed).ends_with(c.pending())) {
                fuzz::Finding("pending \"" + c.pending() + "\" is not the end of what was typed");
            }
        }
        if (cp == 1 || cp == 3 || cp == 8) typed = c.pending();
        CheckState(c, from, input, what);
    }
    const size_t from = c.committed().size();
    c.Flush();
    CheckState(c, from, input, "the last Flush");

    // Converted as a whole: valid, and in katakana the same kana as in
    // hiragana where only latin text was given.
    const std::string hiragana = engine::ToKana(input);
    const std::string katakana = engine::ToKana(input, RomajiConverter::Kana::Katakana);
    if (!Valid(hiragana) || !Valid(katakana)) fuzz::Finding("ToKana gave invalid UTF-8 for " + Hex(input));
    bool ascii = true;
    for (const char ch : input) ascii = ascii && static_cast<unsigned char>(ch) < 0x80;
    if (ascii && Katakana(hiragana) != katakana) {
        fuzz::Finding("ToKana: \"" + hiragana + "\" in hiragana, \"" + katakana + "\" in katakana");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input = fuzz::Bytes(data, size);
    try {
        CheckUtf8(input);
        CheckRomaji(input);
    } catch (const std::exception& e) {
        fuzz::Finding(std::string("an exception escaped the text helpers: ") + e.what());
    }
    return 0;
}
