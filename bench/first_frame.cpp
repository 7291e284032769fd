/*
 * Checks the one line a program wrote about its first frame and turns its time into milliseconds
 * since the start. ReadFirstFrame loads the whole file and hands it to FirstFrameAfterStart, where
 * each check that fails returns through Failed, leaving `ok` false.
 */
#include "bench/first_frame.h"

#include <cctype>
#include <fstream>
#include <sstream>

#include "engine/platform/sdl/FirstFrameReport.h"

namespace bench {

namespace {

FirstFrameTime Failed(std::string why) {
    FirstFrameTime t;
    t.error = std::move(why);
    return t;
}

}  // namespace

FirstFrameTime FirstFrameAfterStart(const std::string& text, long long startNs) {
    if (text.empty()) return Failed("it reported no first frame presented");
    std::string line = text;
    // Only one newline is dropped; a second line or a carriage return fails the digit check below.
    if (line.back() == '\n') line.pop_back();
    const std::string prefix = engine::kFirstFramePrefix;
    if (line.rfind(prefix, 0) != 0) return Failed("its first-frame report is not \"" + prefix + "NS\": " + line);
    // Eighteen digits stay below the largest long long, about 9.2e18, so the sum below cannot
    // overflow.
    const std::string digits = line.substr(prefix.size());
    // Digits only, and few enough to fit: nanoseconds since boot.
    if (digits.empty() || digits.size() > 18) return Failed("its first-frame report has no time: " + line);
    long long ns = 0;
    for (const char c : digits) {
        if (std::isdigit(static_cast<unsigned char>(c)) == 0) return Failed("its first-frame report has no time: " + line);
        ns = ns * 10 + (c - '0');
    }
    if (ns < startNs) return Failed("its first frame was presented before it was started: " + line);
    FirstFrameTime t;
    t.ok = true;
    // A start at 1,000,000,000 and a frame at 1,250,000,000 give 250.0 ms.
    t.ms = static_cast<double>(ns - startNs) / 1e6;
    return t;
}

FirstFrameTime ReadFirstFrame(const std::string& path, long long startNs) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return Failed("it reported no first frame presented");
    std::ostringstream text;
    text << in.rdbuf();
    return FirstFrameAfterStart(text.str(), startNs);
}

}  // namespace bench
