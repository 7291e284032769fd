#pragma once
// The runner's script: one command per line, blanks between arguments,
// double quotes around an argument with blanks (escapes \" \\ \n).

#include <stdexcept>
#include <string>
#include <vector>

namespace runner {

struct Command {
    int line = 0;
    std::string name;
    std::vector<std::string> args;
};

// A fault of the script itself: exit status 2, one line naming the script line.
class ScriptError : public std::runtime_error {
public:
    ScriptError(int line, const std::string& reason)
        : std::runtime_error("script line " + std::to_string(line) + ": " + reason), line(line) {}
    const int line;
};

// Splits one line into words; throws ScriptError for an unclosed quote or a
// bad escape.
std::vector<std::string> SplitLine(const std::string& text, int line);
// Parses a whole script; blank lines and lines starting with `#` are skipped.
std::vector<Command> ParseScript(const std::string& text);

}  // namespace runner
