#pragma once
// What makes the preference store's files outlast the program once the
// store has written them. On a desktop the store's own file calls do it
// (a flushed file, renames, a flushed folder: engine/prefs/Prefs.h), and a
// write is durable when they return. Where the files live in memory and are
// copied to lasting storage by the system (a browser's database), the copy
// is asked for here, and the write is durable only when it says so. A
// platform without one (Platform::durability() null) is of the first kind.

#include <functional>

namespace engine {

class Durability {
public:
    // Called once: true when what was written before Persist lasts, false
    // when the copy failed (what was written is then not known to last).
    using Done = std::function<void(bool ok)>;

    virtual ~Durability() = default;
    // Makes what is in the data folder now last; `done` may run before this
    // returns.
    virtual void Persist(Done done) = 0;
};

}  // namespace engine
