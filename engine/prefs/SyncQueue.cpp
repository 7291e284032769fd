#include "engine/prefs/SyncQueue.h"

namespace engine {

void SyncQueue::Persist(Done done) {
    next_.push_back(std::move(done));
    if (!running_) StartCopy();
}

void SyncQueue::StartCopy() {
    running_ = true;
    const unsigned long copy = ++copies_;
    current_.swap(next_);
    next_.clear();
    // The copy may finish before Start returns. A second word of the same
    // copy, or a late word of an earlier one, is not heard.
    start_([this, copy](bool ok) { Finished(copy, ok); });
}

void SyncQueue::Finished(unsigned long copy, bool ok) {
    if (!running_ || copy != copies_) return;
    running_ = false;
    std::vector<Done> heard;
    heard.swap(current_);
    // What they do may ask for another copy: it joins those already waiting.
    for (Done& d : heard) {
        if (d) d(ok);
    }
    if (!running_ && !next_.empty()) StartCopy();
}

}  // namespace engine
