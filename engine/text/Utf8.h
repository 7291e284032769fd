#pragma once
// UTF-8 helpers for text that may come from anywhere (typing, files).

#include <cstddef>
#include <string>
#include <string_view>

namespace engine {

// Byte length of the sequence starting at s[i]; an invalid or cut sequence
// counts as one byte.
size_t Utf8SequenceLength(std::string_view s, size_t i);
// Number of characters, counting each invalid byte as one.
size_t Utf8Length(std::string_view s);
// The first `maxChars` characters; never cuts a sequence in two.
std::string Utf8Truncate(std::string_view s, size_t maxChars);
// Valid UTF-8: each invalid byte replaced by U+FFFD.
std::string Utf8Sanitized(std::string_view s);
// Code points of a string (invalid bytes as U+FFFD).
std::u32string Utf8Decode(std::string_view s);
std::string Utf8Encode(std::u32string_view s);

}  // namespace engine
