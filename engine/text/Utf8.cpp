/*
 * Decodes, counts, cuts and encodes UTF-8, taking any bytes as input. Decode is the one place that
 * judges whether a sequence is valid, and the length, truncate and decode functions step through a
 * string on its verdict. Each byte it rejects counts as one character and the scan resumes at the
 * next byte, so a scan moves forward on bad input too. Decoding and then encoding again therefore
 * yields valid text, which is how Utf8Sanitized works.
 */
#include "engine/text/Utf8.h"

namespace engine {

namespace {
bool Cont(unsigned char c) { return (c & 0xC0u) == 0x80u; }

// Decodes one sequence at s[i]; returns its length, or 0 when invalid.
size_t Decode(std::string_view s, size_t i, char32_t& out) {
    // Precondition: i < s.size(), since the first byte is read without a check.
    const auto b0 = static_cast<unsigned char>(s[i]);
    const size_t left = s.size() - i;
    if (b0 < 0x80u) {
        out = b0;
        return 1;
    }
    size_t n = 0;
    char32_t cp = 0;
    char32_t min = 0;
    // The lead byte's high bits give the length; min is the smallest value that length may carry.
    // The bytes C0 80 decode to 0, which is below 0x80, and are refused as overlong.
    if ((b0 & 0xE0u) == 0xC0u) {
        n = 2;
        cp = b0 & 0x1Fu;
        min = 0x80;
    } else if ((b0 & 0xF0u) == 0xE0u) {
        n = 3;
        cp = b0 & 0x0Fu;
        min = 0x800;
    } else if ((b0 & 0xF8u) == 0xF0u) {
        n = 4;
        cp = b0 & 0x07u;
        min = 0x10000;
    } else {
        // A continuation byte in lead position (0x80 to 0xBF) or a byte from 0xF8 up starts no
        // sequence.
        return 0;
    }
    if (left < n) return 0;
    for (size_t k = 1; k < n; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if (!Cont(b)) return 0;
        cp = (cp << 6) | (b & 0x3Fu);
    }
    // Overlong forms, surrogates and values past U+10FFFF are invalid.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    out = cp;
    return n;
}
}  // namespace

size_t Utf8SequenceLength(std::string_view s, size_t i) {
    char32_t cp = 0;
    const size_t n = Decode(s, i, cp);
    return n == 0 ? 1 : n;
}

size_t Utf8Length(std::string_view s) {
    size_t count = 0;
    for (size_t i = 0; i < s.size(); i += Utf8SequenceLength(s, i)) ++count;
    return count;
}

// Cuts by character but does not repair: invalid bytes inside the kept part are copied as they
// are.
std::string Utf8Truncate(std::string_view s, size_t maxChars) {
    size_t i = 0;
    for (size_t count = 0; i < s.size() && count < maxChars; ++count) i += Utf8SequenceLength(s, i);
    return std::string(s.substr(0, i));
}

std::u32string Utf8Decode(std::string_view s) {
    std::u32string out;
    // One code point per byte is the upper bound, reached by ASCII.
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        char32_t cp = 0;
        const size_t n = Decode(s, i, cp);
        out.push_back(n == 0 ? U'\uFFFD' : cp);
        i += n == 0 ? 1 : n;
    }
    return out;
}

std::string Utf8Encode(std::u32string_view s) {
    std::string out;
    out.reserve(s.size() * 3);
    for (char32_t cp : s) {
        // Surrogates and values above U+10FFFF have no UTF-8 form, so they are replaced here to
        // keep the output valid for any input.
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = U'\uFFFD';
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

std::string Utf8Sanitized(std::string_view s) { return Utf8Encode(Utf8Decode(s)); }

}  // namespace engine
