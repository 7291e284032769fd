#pragma once
// A busy headless scene for bench/frame_bench.cpp: 2,000 objects (a canvas
// of 1,200 UI objects and 800 world objects, a quarter of those spinning in
// their per-frame step), 200 endless tweens (100 single, 25 sequences of
// four) and 50 frame tasks (half waiting frame by frame, half on a quarter
// second). What the benchmark reports of it comes from Count(): the engine's
// own tallies and what the components did, not from these numbers.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/platform/Headless.h"

namespace bench {

// What the scene built is made of, and what ran in it so far.
struct BusyCounts {
    // Objects in the scene (active or not), from a walk of the engine's scene.
    size_t objects = 0;
    // Tweens animating a value, children of sequences included, and the
    // top-level tweens and sequences (Tweens::LiveTweenCount, ActiveCount).
    size_t tweens = 0;
    size_t topLevelTweens = 0;
    // Frame tasks not ended (Scheduler::Count).
    size_t tasks = 0;
    // Per-frame steps run by the spinners, and task resumptions of the
    // waiters, since the scene was made.
    uint64_t updates = 0;
    uint64_t taskResumes = 0;
    // Frames run since the scene was made.
    uint64_t frames = 0;
};

class BusyScene {
public:
    // What the scene is meant to hold; Count() tells what it does.
    static constexpr size_t kObjects = 2000;
    static constexpr size_t kTweens = 200;
    static constexpr size_t kTasks = 50;

    // Builds the scene and runs `warmUpFrames` frames (first runs, pools
    // grown, every loop through its first pass).
    explicit BusyScene(int warmUpFrames = 240);
    ~BusyScene();
    BusyScene(const BusyScene&) = delete;
    BusyScene& operator=(const BusyScene&) = delete;

    engine::Engine& engine() { return *engine_; }
    void RunFrame() { engine_->RunFrame(); }
    BusyCounts Count() const;
    // A world object moved by a single tween, to see that tweens move things.
    const engine::Transform& tweened() const { return *tweened_; }

    class Spinner;
    class Waiter;

private:
    engine::HeadlessPlatform platform_;
    std::unique_ptr<engine::Engine> engine_;
    std::vector<const Spinner*> spinners_;
    std::vector<const Waiter*> waiters_;
    const engine::Transform* tweened_ = nullptr;
    uint64_t startFrame_ = 0;
};

}  // namespace bench
