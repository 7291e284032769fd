#pragma once
// Entry point of the boot scene: waits for the set-up and loads the title.

#include "engine/core/Object.h"

namespace game {

class BootManager final : public engine::Component {
    ENGINE_COMPONENT(BootManager)
public:
    void Start() override;

private:
    engine::Task WaitInitialize();
};

}  // namespace game
