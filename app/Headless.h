#pragma once
// The headless face of the program: a script drives the game, a journal
// records what it did.

#include <iosfwd>

#include "app/Options.h"

namespace app {

// Runs the script of `options`; returns the exit status docs/automation.md
// gives (0 done, 2 script or command-line error, 1 any other failure). Errors go to `err`.
int RunHeadless(const Options& options, std::ostream& err);

}  // namespace app
