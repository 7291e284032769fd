#include "runner/Script.h"

#include <sstream>

namespace runner {

std::vector<std::string> SplitLine(const std::string& text, int line) {
    std::vector<std::string> words;
    size_t i = 0;
    const size_t n = text.size();
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (i < n) {
        while (i < n && blank(text[i])) ++i;
        if (i >= n) break;
        std::string word;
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
                const char e = text[i++];
                if (e == '"' || e == '\\') {
                    word += e;
                } else if (e == 'n') {
                    word += '\n';
                } else {
                    throw ScriptError(line, std::string("unknown escape \\") + e);
                }
            }
            if (!closed) throw ScriptError(line, "a quoted argument is not closed");
            if (i < n && !blank(text[i])) throw ScriptError(line, "a quoted argument must be followed by a blank");
        } else {
            while (i < n && !blank(text[i])) word += text[i++];
        }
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
        ++line;
        size_t first = raw.find_first_not_of(" \t\r");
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

}  // namespace runner
