#pragma once
// The time from starting a program to its first frame on screen, from the
// line the program wrote (engine/platform/sdl/FirstFrameReport.h) and the
// time it was started (ProcessResult::spawnMonotonicNs), both on
// CLOCK_MONOTONIC.

#include <string>

namespace bench {

struct FirstFrameTime {
    bool ok = false;
    // From the start to the first frame, in milliseconds, when ok.
    double ms = 0.0;
    // Why there is no figure, when not ok.
    std::string error;
};

// From what the program wrote (`text`: the one line, its newline optional)
// and its start.
FirstFrameTime FirstFrameAfterStart(const std::string& text, long long startNs);

// The same from the file the program wrote to; a missing file is a run that
// reported no first frame.
FirstFrameTime ReadFirstFrame(const std::string& path, long long startNs);

}  // namespace bench
