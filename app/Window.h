#pragma once
// The window face of the program: the game drawn in an SDL2 window, played
// with mouse or touch and the keyboard (with or without an input method).

#include <iosfwd>

#include "app/Options.h"

namespace app {

// Opens the window and runs until the player closes it (or a quit option or
// the script ends it). Returns the exit status.
int RunWindow(const Options& options, std::ostream& err);

}  // namespace app
