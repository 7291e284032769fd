/*
 * Turns script text into commands and makes text fit for messages of one line. ReadScriptFile
 * loads the bytes, ParseScript goes through them line by line, and SplitLine cuts a line into
 * words, of which the first becomes the command name. OneLine and Quoted share AppendShown, which
 * shows control characters and broken UTF-8 as escapes. Syntax faults are thrown as ScriptError
 * with their line, while a file that cannot be read gives false and a reason.
 */
#include "runner/Script.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "engine/text/Utf8.h"

namespace runner {

namespace {
constexpr char kHex[] = "0123456789abcdef";

void HexByte(std::string& out, unsigned char b) {
    out += "\\x";
    out += kHex[b >> 4];
    out += kHex[b & 0xFu];
}

// Appends the character at s[i] as a message shows it; returns its length.
size_t AppendShown(std::string& out, std::string_view s, size_t i, bool quoting) {
    const auto b = static_cast<unsigned char>(s[i]);
    const size_t n = engine::Utf8SequenceLength(s, i);
    if (b >= 0x80u) {
        if (n == 1) {
            HexByte(out, b);  // not UTF-8
        } else if (b == 0xC2u && static_cast<unsigned char>(s[i + 1]) < 0xA0u) {
            // U+0080 to U+009F: control characters too.
            out += "\\u00";
            out += kHex[static_cast<unsigned char>(s[i + 1]) >> 4];
            out += kHex[static_cast<unsigned char>(s[i + 1]) & 0xFu];
        } else {
            out.append(s.substr(i, n));
        }
        return n;
    }
    switch (b) {
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        // Quotes and backslashes are escaped only inside quotes, where they could be taken for the
        // end or for an escape.
        case '"': out += quoting ? "\\\"" : "\""; break;
        case '\\': out += quoting ? "\\\\" : "\\"; break;
        default:
            if (b < 0x20u || b == 0x7Fu) {
                HexByte(out, b);
            } else {
                out += static_cast<char>(b);
            }
    }
    return 1;
}
}  // namespace

std::string OneLine(std::string_view message) {
    std::string out;
    out.reserve(message.size());
    for (size_t i = 0; i < message.size();) i += AppendShown(out, message, i, false);
    return out;
}

std::string Quoted(std::string_view text, size_t maxChars) {
    std::string out = "\"";
    size_t i = 0;
    // The limit counts characters of the text, not bytes or what is shown: a newline counts once
    // although it appears as two characters.
    for (size_t shown = 0; i < text.size() && shown < maxChars; ++shown) i += AppendShown(out, text, i, true);
    out += '"';
    // The dots stand outside the closing quote, so they cannot be taken for part of the text.
    if (i < text.size()) out += "...";
    return out;
}

std::vector<std::string> SplitLine(const std::string& text, int line) {
    std::vector<std::string> words;
    size_t i = 0;
    const size_t n = text.size();
    // The carriage return is a blank so that lines ending in CR LF leave none in the last word.
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (i < n) {
        while (i < n && blank(text[i])) ++i;
        if (i >= n) break;
        std::string word;
        // A quote opens a quoted argument only at the start of a word. Inside a bare word, quotes
        // and backslashes are ordinary characters.
        if (text[i] == '"') {
            ++i;
            bool closed = false;
            while (i < n) {
                const char c = text[i++];
                if (c == '"') {
                    closed = true;
                    break;
                }
                if (c != '\\') {
                    word += c;
                    continue;
                }
                if (i >= n) throw ScriptError(line, "a backslash ends the line");
                const char e = text[i];
                if (e == '"' || e == '\\') {
                    word += e;
                } else if (e == 'n') {
                    word += '\n';
                } else {
                    // Takes the whole UTF-8 character, so the message does not show just its first
                    // byte.
                    const std::string after = text.substr(i, engine::Utf8SequenceLength(text, i));
                    throw ScriptError(line, "unknown escape: a backslash before " + Quoted(after));
                }
                ++i;
            }
            if (!closed) throw ScriptError(line, "a quoted argument is not closed");
            if (i < n && !blank(text[i])) throw ScriptError(line, "a quoted argument must be followed by a blank");
        } else {
            while (i < n && !blank(text[i])) word += text[i++];
        }
        // Reached for an empty quoted argument too, so "" passes an empty string.
        words.push_back(std::move(word));
    }
    return words;
}

std::vector<Command> ParseScript(const std::string& text) {
    std::vector<Command> out;
    std::istringstream in(text);
    std::string raw;
    int line = 0;
    while (std::getline(in, raw)) {
        // Blank lines and comments are counted as well, which keeps the numbers in messages equal
        // to those of the file.
        ++line;
        size_t first = raw.find_first_not_of(" \t\r");
        // A # starts a comment only as the first character that is not blank; later in a line it
        // belongs to a word.
        if (first == std::string::npos || raw[first] == '#') continue;
        std::vector<std::string> words = SplitLine(raw, line);
        if (words.empty()) continue;
        Command c;
        c.line = line;
        c.name = words.front();
        c.args.assign(words.begin() + 1, words.end());
        out.push_back(std::move(c));
    }
    return out;
}

bool ReadScriptFile(const std::string& path, std::string& text, std::string& why) {
    std::FILE* f = path == "-" ? stdin : std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        why = std::strerror(errno);
        return false;
    }
    auto done = [&](bool ok) {
        // Standard input was not opened here and stays open.
        if (f != stdin) std::fclose(f);
        return ok;
    };
    // A folder opens for reading, but reads as nothing at all.
    struct stat st {};
    if (::fstat(::fileno(f), &st) == 0 && S_ISDIR(st.st_mode)) {
        why = "it is a folder";
        return done(false);
    }
    // A device such as /dev/zero would read without end.
    text.clear();
    char buffer[65536];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
        // Tested before the append, so text does not grow past the limit; a file of exactly
        // kMaxScriptBytes is accepted.
        if (text.size() + got > kMaxScriptBytes) {
            why = "it is longer than " + std::to_string(kMaxScriptBytes / (1024 * 1024)) + " MB";
            return done(false);
        }
        text.append(buffer, got);
    }
    if (std::ferror(f)) {
        // Read before done closes the file, since fclose may change errno.
        why = std::strerror(errno);
        return done(false);
    }
    return done(true);
}

}  // namespace runner
