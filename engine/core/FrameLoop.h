#pragma once
// The one frame loop of every face: gather what happened, take the drawing
// target's screen, run the engine's frame, show it, wait for the next
// (engine/platform/Backend.h). The headless runner steps it once per scripted
// frame, the window runs it until the player quits, the browser page steps it
// once per animation frame.

#include "engine/core/Engine.h"
#include "engine/platform/Backend.h"

namespace engine {

class FrameLoop {
public:
    // The face's screen is the engine's from here on: make the loop before
    // the first scene loads, so that it is laid out for it.
    FrameLoop(Engine& engine, Backend& backend);

    // One frame. False, with no frame run, when the player has quit, the
    // game asked to (Engine::Quit) or the face is done.
    bool Step();
    // Steps until Step is false.
    void Run();

    // The face's clock when the last step began (Backend::Now).
    double frameTime() const { return frameTime_; }

private:
    // Hands the face's screen to the engine when it changed.
    void TakeScreen();

    Engine& engine_;
    Backend& backend_;
    ScreenShape screen_{};
    double frameTime_ = 0.0;
};

}  // namespace engine
