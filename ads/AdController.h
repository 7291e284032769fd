#pragma once
// The front of the advertisement SDKs. Created at start-up on the long-lived
// object "AdController", whose name the second network calls back by.

#include "engine/core/Object.h"

namespace game {

class AdController final : public engine::Component {
    ENGINE_COMPONENT(AdController)
public:
    static inline bool watchMovie = false;
    static void ResetStatics() { watchMovie = false; }
};

}  // namespace game
