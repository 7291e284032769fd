#pragma once
// The runner's script: one command per line, blanks between arguments,
// double quotes around an argument with blanks (escapes \" \\ \n).

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace runner {

struct Command {
    int line = 0;
    std::string name;
    std::vector<std::string> args;
};

// A message made one line for a terminal: control characters (C0, DEL, C1)
// and bytes that are not UTF-8 become escapes (\n, \r, \t, \xNN, \u0085);
// the rest is kept as it is.
std::string OneLine(std::string_view message);

// How an error message shows an argument or a path: in double quotes, with
// the escapes of OneLine and also \" and \\, so that it reads as the script
// would write it; cut after `maxChars` characters (then `...` follows the
// closing quote).
std::string Quoted(std::string_view text, size_t maxChars = 64);
// For paths, which are shown whole but for absurd lengths.
inline std::string QuotedPath(std::string_view path) { return Quoted(path, 1024); }

// A fault of the script itself: exit status 2, one line naming the script
// line (the reason is made one line).
class ScriptError : public std::runtime_error {
public:
    ScriptError(int line, const std::string& reason)
        : std::runtime_error("script line " + std::to_string(line) + ": " + OneLine(reason)), line(line) {}
    const int line;
};

// Splits one line into words; throws ScriptError for an unclosed quote or a
// bad escape.
std::vector<std::string> SplitLine(const std::string& text, int line);
// Parses a whole script; blank lines and lines starting with `#` are skipped.
// Pure: no game, no files. Throws only ScriptError, whose `line` is the
// script line (from 1) and whose message is one line. The commands and their
// arguments are checked when they run, not here.
std::vector<Command> ParseScript(const std::string& text);

// Reads the text of a script: `-` is standard input. False with the reason
// in `why` when it cannot be read (a folder, no such file, longer than
// kMaxScriptBytes, which is far beyond any real script: the whole road is a
// few kilobytes).
inline constexpr size_t kMaxScriptBytes = 64u * 1024u * 1024u;
bool ReadScriptFile(const std::string& path, std::string& text, std::string& why);

}  // namespace runner
