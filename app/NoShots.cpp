#include "app/Shots.h"

namespace app {

// This build has no drawing code: the runner says `shot` cannot be done.
std::function<void(const std::string& file)> MakeShots(Session&) { return {}; }

}  // namespace app
