#include "ads/AdController.h"

namespace game {

void AdController::ResetStatics() { watchMovie = false; }

// The full-screen spot is not wired yet: the second network's callback is
// accepted and ignored.
void AdController::SpotDidReady(const std::string&) {}

}  // namespace game
