#pragma once
// The one frame loop of every face: gather what happened, run the engine's
// frame, show it, wait for the next (engine/platform/Backend.h). The headless
// runner steps it once per scripted frame, the window and the browser page
// run it until the player quits.

#include "engine/core/Engine.h"
#include "engine/platform/Backend.h"

namespace engine {

class FrameLoop {
public:
    FrameLoop(Engine& engine, Backend& backend) : engine_(engine), backend_(backend) {}

    // One frame. False, with no frame run, when the player has quit or the
    // face is done.
    bool Step();
    // Steps until Step is false.
    void Run();

private:
    Engine& engine_;
    Backend& backend_;
};

}  // namespace engine
