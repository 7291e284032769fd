/*
 * Builds a fixed load for an engine on a headless platform: a UI tree, world objects with spinning
 * or waiting components, and endless tweens, then runs the warm-up frames. The spinners and
 * waiters tally their own work as frames run. Count() joins those tallies, read through pointers
 * kept at construction, with the engine's own numbers.
 */
#include "bench/busy_scene.h"

#include <string>

#include "engine/tween/Tween.h"
#include "engine/ui/Ui.h"

namespace bench {

// A component with a per-frame step that does a little work.
class BusyScene::Spinner final : public engine::Component {
    ENGINE_COMPONENT(Spinner)
public:
    uint64_t updates = 0;
    void Update() override {
        transform().localEulerAngles.z += 0.5f;
        ++updates;
    }
};

// A component whose task waits: frame by frame, or on a quarter second.
class BusyScene::Waiter final : public engine::Component {
    ENGINE_COMPONENT(Waiter)
public:
    uint64_t resumes = 0;
    bool everyFrame = false;
    void Start() override { StartCoroutine(everyFrame ? Frames() : Seconds()); }
    engine::Task Seconds() {
        // Never returns, so the task does not end by itself; a wait is counted only once it is
        // over.
        while (true) {
            co_await engine::WaitSeconds{0.25f};
            ++resumes;
        }
    }
    engine::Task Frames() {
        while (true) {
            co_await engine::WaitFrame{};
            ++resumes;
        }
    }
};

BusyScene::BusyScene(int warmUpFrames) {
    engine::EngineConfig config;
    engine_ = std::make_unique<engine::Engine>(config, platform_);
    engine::Engine& e = *engine_;
    size_t made = 0;
    // A canvas with 1,200 UI objects: 60 rows, each a row object and 19 items.
    engine::GameObject& canvas = e.CreateObject("Canvas");
    canvas.AddComponent<engine::Canvas>();
    canvas.AddComponent<engine::CanvasScaler>();
    ++made;
    for (int row = 0; row < 60; ++row) {
        engine::GameObject& r = e.CreateObject("Row" + std::to_string(row));
        r.SetParent(&canvas);
        r.transform().isRect = true;
        ++made;
        for (int i = 0; i < 19; ++i) {
            engine::GameObject& o = e.CreateObject("Item" + std::to_string(i));
            o.SetParent(&r);
            o.transform().isRect = true;
            if (i % 2 == 0) {
                o.AddComponent<engine::Image>();
            } else {
                o.AddComponent<engine::Text>().text = "謎";
            }
            ++made;
        }
    }
    // World objects up to kObjects in all, some spinning, some waiting.
    std::vector<engine::GameObject*> world;
    // The UI part leaves made at 1 + 60 + 60 * 19 = 1201, so 799 objects follow. made is raised
    // before the test, so spinners fall on 1204, 1208 and so on to 2000: 200 of them.
    while (made < kObjects) {
        engine::GameObject& o = e.CreateObject("Obj" + std::to_string(made));
        ++made;
        if (made % 4 == 0) spinners_.push_back(&o.AddComponent<Spinner>());
        if (waiters_.size() < kTasks) {
            Waiter& w = o.AddComponent<Waiter>();
            // The size is read before the push, so the first waits by frame, the second by time,
            // and so on: 25 of each.
            w.everyFrame = waiters_.size() % 2 == 0;
            waiters_.push_back(&w);
        }
        world.push_back(&o);
    }
    // 100 endless single tweens and 25 endless sequences of four.
    engine::Tweens& tw = e.tweens();
    for (size_t i = 0; i < 100; ++i) {
        tw.LocalMove(world[i]->transform(), {100.0f, 50.0f, 0.0f}, 1.0f + 0.01f * static_cast<float>(i)).SetLoops(-1);
    }
    tweened_ = &world[0]->transform();
    for (size_t s = 0; s < 25; ++s) {
        // Indexes 200 to 224 stay clear of the 0 to 99 used above, so no transform is moved by
        // both a single tween and a sequence.
        engine::Transform& t = world[200 + s]->transform();
        engine::Sequence seq = tw.CreateSequence();
        seq.Append(tw.LocalMove(t, {10.0f, 0.0f, 0.0f}, 0.4f))
            .Join(tw.LocalScale(t, {1.2f, 1.2f, 1.0f}, 0.4f))
            .Append(tw.LocalRotate(t, {0.0f, 0.0f, 20.0f}, 0.3f))
            .Append(tw.LocalMove(t, {0.0f, 0.0f, 0.0f}, 0.5f));
        seq.SetLoops(-1);
    }
    // Taken before the warm-up, so Count() includes those frames, as the component tallies do.
    startFrame_ = e.frame();
    for (int i = 0; i < warmUpFrames; ++i) e.RunFrame();
}

// Members go in reverse order of declaration, so engine_ is destroyed while the platform_ it was
// given still exists.
BusyScene::~BusyScene() = default;

BusyCounts BusyScene::Count() const {
    BusyCounts c;
    engine_->Walk([&c](engine::GameObject&) { ++c.objects; }, false);
    c.tweens = engine_->tweens().LiveTweenCount();
    c.topLevelTweens = engine_->tweens().ActiveCount();
    c.tasks = engine_->scheduler().Count();
    for (const Spinner* s : spinners_) c.updates += s->updates;
    for (const Waiter* w : waiters_) c.taskResumes += w->resumes;
    c.frames = engine_->frame() - startFrame_;
    return c;
}

}  // namespace bench
