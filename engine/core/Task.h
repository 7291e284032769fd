#pragma once
// Frame tasks: C++20 coroutines resumed by the frame loop.
//
// A task is started on a component (Component::StartCoroutine). Its first
// step runs at once, inside the call that starts it; after that it runs
// whenever the wait it last awaited is over:
//
//   co_await WaitFrame{};          resumes in the next frame's task phase
//   co_await WaitSeconds{0.5f};    resumes in the first frame whose scaled game
//                                  time is at least 0.5 s past the wait's start
//   co_await WaitEndOfFrame{};     resumes in this frame's end-of-frame phase
//
// A wait started in frame F never resumes before frame F + 1 (except the
// end-of-frame wait), so no task runs twice in one frame's task phase.
// The scheduler owns every coroutine frame and destroys it exactly once:
// when the task ends, when it is stopped, or when its owner goes away.
// An exception that escapes a task is rethrown from the frame loop.

#include <cstdint>
#include <exception>
#include <utility>
#include <vector>

#include "engine/core/Coroutine.h"

namespace engine {

class Component;
class Scheduler;

class Task {
public:
    struct promise_type {
        Scheduler* scheduler = nullptr;
        uint64_t id = 0;
        std::exception_ptr error;

        Task get_return_object() { return Task(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { error = std::current_exception(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Task() = default;
    explicit Task(Handle h) : handle_(h) {}
    Task(Task&& o) noexcept : handle_(std::exchange(o.handle_, nullptr)) {}
    Task& operator=(Task&& o) noexcept {
        if (this != &o) {
            Reset();
            handle_ = std::exchange(o.handle_, nullptr);
        }
        return *this;
    }
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task() { Reset(); }

    // Hands the coroutine frame over to the scheduler.
    Handle Release() { return std::exchange(handle_, nullptr); }
    bool Valid() const { return handle_ != nullptr; }

private:
    void Reset() {
        if (handle_) handle_.destroy();
        handle_ = nullptr;
    }
    Handle handle_ = nullptr;
};

// Names a started task. A zero id names nothing; a handle to a task that has
// ended stays valid to hold and to stop (stopping it does nothing).
struct TaskHandle {
    uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    friend bool operator==(TaskHandle, TaskHandle) = default;
};

enum class WaitKind : uint8_t { Running, NextFrame, Seconds, EndOfFrame };

class Scheduler {
public:
    Scheduler();
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // Starts `task` owned by `owner` (may be null for engine-owned tasks) and
    // runs its first step now.
    TaskHandle Start(Task task, Component* owner);
    void Stop(TaskHandle handle);
    void StopOwnedBy(const Component* owner);
    void StopAll();
    bool IsRunning(TaskHandle handle) const;
    size_t Count() const;

    // Set at the start of every frame (`inFrame` true: the frame number and
    // its scaled game time) and after it (false: the next frame's number and
    // time). A one-frame wait begun between frames resumes in the next frame
    // to run; one begun inside frame F resumes in F + 1.
    void SetClock(uint64_t frame, double time, bool inFrame);
    // Frame phases of the current frame.
    void RunFrameWaits();
    void RunEndOfFrame();

    // Called by the awaitables.
    void SetWait(uint64_t id, WaitKind kind, double seconds);

private:
    struct Entry {
        Task::Handle handle = nullptr;
        const Component* owner = nullptr;
        uint64_t id = 0;
        WaitKind kind = WaitKind::Running;
        uint64_t notBefore = 0;
        double resumeTime = 0.0;
        bool running = false;
        bool stopRequested = false;
        bool dead = false;
    };
    Entry* Find(uint64_t id);
    const Entry* Find(uint64_t id) const;
    // Resumes entry `index`; returns after it suspended, ended or failed.
    void Resume(size_t index);
    void Kill(Entry& e);
    void Compact();

    std::vector<Entry> entries_;
    uint64_t nextId_ = 1;
    uint64_t frame_ = 0;
    double time_ = 0.0;
    bool inFrame_ = false;
    int depth_ = 0;
    bool needsCompact_ = false;
};

// The awaitables. They only work inside a task started through a Scheduler.
struct WaitFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Task::Handle h) const { h.promise().scheduler->SetWait(h.promise().id, WaitKind::NextFrame, 0.0); }
    void await_resume() const noexcept {}
};

struct WaitSeconds {
    float seconds = 0.0f;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Task::Handle h) const {
        h.promise().scheduler->SetWait(h.promise().id, WaitKind::Seconds, static_cast<double>(seconds));
    }
    void await_resume() const noexcept {}
};

struct WaitEndOfFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Task::Handle h) const { h.promise().scheduler->SetWait(h.promise().id, WaitKind::EndOfFrame, 0.0); }
    void await_resume() const noexcept {}
};

}  // namespace engine
