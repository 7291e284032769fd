#pragma once
// When the first frame reached the screen, for a benchmark that started the
// program: with NEKONAZO_FIRST_FRAME_FILE naming a file in its environment,
// the program writes to it, once, the line "first frame presented NS", NS
// being CLOCK_MONOTONIC in nanoseconds taken right after the present that
// put the frame on screen. Without it nothing is written. The game and
// bare_window share it, so both are timed the same way.

namespace engine {

inline constexpr const char* kFirstFrameFileVariable = "NEKONAZO_FIRST_FRAME_FILE";
inline constexpr const char* kFirstFramePrefix = "first frame presented ";

// Call right after the present; only the first call of a run writes.
void ReportFirstFramePresented();

}  // namespace engine
