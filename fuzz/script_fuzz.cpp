// The runner's script parser on fuzzed text.
//
// A ScriptError is a clean refusal, and must name a line of the script. A
// script it takes must have its commands in line order, and every command
// must split again into the same words when written back with quotes and
// escapes. Nothing else may escape the parser.

#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "runner/Script.h"

namespace {

// A word as the script writes it: quoted, with \" \\ and \n escaped.
std::string Quote(const std::string& word) {
    std::string out = "\"";
    for (const char c : word) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else {
            out += c;
        }
    }
    return out + "\"";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(fuzz::Bytes(data, size));
    int lines = 0;
    for (const char c : text) lines += c == '\n';
    if (!text.empty() && text.back() != '\n') ++lines;
    std::vector<runner::Command> script;
    try {
        script = runner::ParseScript(text);
    } catch (const runner::ScriptError& e) {
        fuzz::Refused(e.what());
        if (e.line < 1 || e.line > lines) {
            fuzz::Finding("an error names line " + std::to_string(e.line) + " of a script of " +
                          std::to_string(lines) + " lines");
        }
        return 0;
    } catch (const std::exception& e) {
        fuzz::Finding(std::string("an exception other than ScriptError escaped the parser: ") + e.what());
    }
    int last = 0;
    for (const runner::Command& c : script) {
        if (c.line <= last || c.line > lines) fuzz::Finding("command on line " + std::to_string(c.line) + " out of order");
        last = c.line;
        std::vector<std::string> words{c.name};
        words.insert(words.end(), c.args.begin(), c.args.end());
        std::string again;
        for (const std::string& w : words) again += (again.empty() ? "" : " ") + Quote(w);
        try {
            if (runner::SplitLine(again, c.line) != words) {
                fuzz::Finding("line " + std::to_string(c.line) + " written back as " + fuzz::Prefix(again) +
                              " splits into other words");
            }
        } catch (const runner::ScriptError& e) {
            fuzz::Finding(std::string("line written back as ") + fuzz::Prefix(again) + " is refused: " + e.what());
        }
    }
    return 0;
}
