#pragma once
// Durability by a copy that runs on its own and says when it is done (a
// browser's FS.syncfs from memory to its database). One copy at a time: a
// Persist while a copy runs is not served by it (the copy may have read the
// files before the write), but by one more copy once it is done; however
// many Persists come meanwhile, that is one copy, and each of them hears of
// it. A Persist while none runs starts one at once.

#include <functional>
#include <vector>

#include "engine/prefs/Durability.h"

namespace engine {

class SyncQueue final : public Durability {
public:
    // Starts one copy; it calls `finished` once, now or later, with whether
    // it succeeded.
    using Start = std::function<void(std::function<void(bool ok)> finished)>;

    explicit SyncQueue(Start start) : start_(std::move(start)) {}
    SyncQueue(const SyncQueue&) = delete;
    SyncQueue& operator=(const SyncQueue&) = delete;

    void Persist(Done done) override;

    // A copy is running.
    bool busy() const { return running_; }
    // Persists waiting for the copy after the running one.
    size_t queued() const { return next_.size(); }
    // Copies started so far.
    unsigned long copies() const { return copies_; }

private:
    void StartCopy();
    void Finished(unsigned long copy, bool ok);

    Start start_;
    bool running_ = false;
    unsigned long copies_ = 0;
    // Heard of by the running copy, and by the next one.
    std::vector<Done> current_;
    std::vector<Done> next_;
};

}  // namespace engine
