#include "engine/core/Task.h"

#include <algorithm>

namespace engine {

namespace {
// Waits are compared on scaled game time; frames step by 1/60 s, so a
// tolerance far below one frame absorbs the rounding of the sums.
constexpr double kTimeEpsilon = 1e-7;
}  // namespace

Scheduler::Scheduler() { entries_.reserve(256); }

Scheduler::~Scheduler() {
    for (Entry& e : entries_) {
        if (e.handle) e.handle.destroy();
    }
}

TaskHandle Scheduler::Start(Task task, Component* owner) {
    Task::Handle h = task.Release();
    if (!h) return {};
    const uint64_t id = nextId_++;
    h.promise().scheduler = this;
    h.promise().id = id;
    Entry e;
    e.handle = h;
    e.owner = owner;
    e.id = id;
    entries_.push_back(e);
    Resume(entries_.size() - 1);
    return TaskHandle{id};
}

Scheduler::Entry* Scheduler::Find(uint64_t id) {
    for (Entry& e : entries_) {
        if (e.id == id && !e.dead) return &e;
    }
    return nullptr;
}

const Scheduler::Entry* Scheduler::Find(uint64_t id) const {
    for (const Entry& e : entries_) {
        if (e.id == id && !e.dead) return &e;
    }
    return nullptr;
}

void Scheduler::Kill(Entry& e) {
    if (e.running) {
        // The coroutine is on the call stack: it is destroyed when it suspends.
        e.stopRequested = true;
        return;
    }
    if (e.handle) e.handle.destroy();
    e.handle = nullptr;
    e.dead = true;
    needsCompact_ = true;
}

void Scheduler::Stop(TaskHandle handle) {
    if (!handle) return;
    if (Entry* e = Find(handle.id)) Kill(*e);
}

void Scheduler::StopOwnedBy(const Component* owner) {
    for (Entry& e : entries_) {
        if (!e.dead && e.owner == owner) Kill(e);
    }
}

void Scheduler::StopAll() {
    for (Entry& e : entries_) {
        if (!e.dead) Kill(e);
    }
}

bool Scheduler::IsRunning(TaskHandle handle) const {
    const Entry* e = Find(handle.id);
    return e != nullptr && !e->stopRequested;
}

size_t Scheduler::Count() const {
    size_t n = 0;
    for (const Entry& e : entries_) {
        if (!e.dead && !e.stopRequested) ++n;
    }
    return n;
}

void Scheduler::SetWait(uint64_t id, WaitKind kind, double seconds) {
    Entry* e = Find(id);
    if (e == nullptr) return;
    e->kind = kind;
    e->notBefore = (kind == WaitKind::EndOfFrame || !inFrame_) ? frame_ : frame_ + 1;
    e->resumeTime = time_ + seconds;
}

void Scheduler::Resume(size_t index) {
    Task::Handle h = entries_[index].handle;
    entries_[index].running = true;
    entries_[index].kind = WaitKind::Running;
    ++depth_;
    h.resume();
    --depth_;
    // The vector may have grown while the task ran: look the entry up again.
    Entry& e = entries_[index];
    e.running = false;
    std::exception_ptr error = h.promise().error;
    if (h.done() || e.stopRequested || error) {
        h.destroy();
        e.handle = nullptr;
        e.dead = true;
        needsCompact_ = true;
        if (error) std::rethrow_exception(error);
    }
}

void Scheduler::SetClock(uint64_t frame, double time, bool inFrame) {
    frame_ = frame;
    time_ = time;
    inFrame_ = inFrame;
}

void Scheduler::RunFrameWaits() {
    const uint64_t frame = frame_;
    const double time = time_;
    // Tasks started while this loop runs are appended and wait at least until
    // the next frame, so looping to the size at the start is enough.
    const size_t n = entries_.size();
    for (size_t i = 0; i < n; ++i) {
        const Entry& e = entries_[i];
        if (e.dead || e.running || e.notBefore > frame) continue;
        const bool due = (e.kind == WaitKind::NextFrame) ||
                         (e.kind == WaitKind::Seconds && time + kTimeEpsilon >= e.resumeTime);
        if (due) Resume(i);
    }
    if (depth_ == 0) Compact();
}

void Scheduler::RunEndOfFrame() {
    const uint64_t frame = frame_;
    // An end-of-frame wait started during this phase resumes at the end of
    // the next frame, so the loop bound is the size at the start.
    const size_t n = entries_.size();
    for (size_t i = 0; i < n; ++i) {
        const Entry& e = entries_[i];
        if (e.dead || e.running || e.kind != WaitKind::EndOfFrame || e.notBefore > frame) continue;
        entries_[i].notBefore = frame + 1;
        Resume(i);
    }
    if (depth_ == 0) Compact();
}

void Scheduler::Compact() {
    if (!needsCompact_) return;
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [](const Entry& e) { return e.dead; }),
                   entries_.end());
    needsCompact_ = false;
}

}  // namespace engine
