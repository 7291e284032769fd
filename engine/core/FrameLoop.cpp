#include "engine/core/FrameLoop.h"

namespace engine {

bool FrameLoop::Step() {
    if (backend_.done() || !backend_.Gather(engine_)) return false;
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
