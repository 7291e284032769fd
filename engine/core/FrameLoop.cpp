#include "engine/core/FrameLoop.h"

namespace engine {

FrameLoop::FrameLoop(Engine& engine, Backend& backend) : engine_(engine), backend_(backend) { TakeScreen(); }

void FrameLoop::TakeScreen() {
    const ScreenShape now = backend_.screen();
    if (now.none() || now == screen_) return;
    screen_ = now;
    DeviceInfo& d = engine_.mutableDevice();
    d.screenWidth = now.width;
    d.screenHeight = now.height;
    d.safeArea = now.safeArea;
}

bool FrameLoop::Step() {
    if (backend_.done() || engine_.quitAsked() || !backend_.Gather(engine_)) return false;
    frameTime_ = backend_.Now();
    TakeScreen();
    // In the background no frame runs (a face that cannot wait in Gather
    // comes back here until the program is brought back).
    if (engine_.paused()) {
        backend_.Pace();
        return true;
    }
    const uint64_t loads = engine_.sceneLoads();
    engine_.RunFrame();
    backend_.Show(engine_, engine_.sceneLoads() != loads);
    backend_.Pace();
    return true;
}

void FrameLoop::Run() {
    while (Step()) {
    }
}

}  // namespace engine
