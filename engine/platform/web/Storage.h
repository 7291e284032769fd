#pragma once
// The data folder in a browser: a folder of emscripten's file system kept in
// the page's IndexedDB (IDBFS). Its files live in memory; FS.syncfs copies
// them from the database at the start and to it after each write of the
// preference store, one copy at a time (SyncQueue).

#include <functional>
#include <string>

#include "engine/prefs/SyncQueue.h"

namespace engine {

class WebStorage {
public:
    // Says whether the stored copy was read; `why` when it was not.
    using Loaded = std::function<void(bool ok, const std::string& why)>;

    explicit WebStorage(std::string folder);
    ~WebStorage();
    WebStorage(const WebStorage&) = delete;
    WebStorage& operator=(const WebStorage&) = delete;

    // Makes the folder, keeps it in the database, and reads what the
    // database holds into it; `loaded` runs once that is done (later, from
    // the browser's event loop). Where the database cannot be used, the
    // folder is there, empty, in memory only.
    void Load(Loaded loaded);
    const std::string& folder() const { return folder_; }
    // The store's writes last once a copy to the database says so.
    SyncQueue& durability() { return queue_; }

private:
    std::string folder_;
    SyncQueue queue_;
};

}  // namespace engine
