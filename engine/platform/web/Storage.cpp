#include "engine/platform/web/Storage.h"

#include <emscripten.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include <utility>

namespace engine {

namespace {

// What waits for a copy or the first read; one of each at a time.
std::function<void(bool)> g_copied;
WebStorage::Loaded g_loaded;

// Mounts the folder (made by the caller) on IDBFS and copies the database
// into it. Answers 1 when read, 0 where there is no database, -1 when it
// could not be read.
EM_JS(void, nekonazo_storage_load, (const char* folder), {
    if (typeof indexedDB === "undefined" || typeof IDBFS === "undefined") {
        _nekonazo_storage_loaded(0);
        return;
    }
    try {
        FS.mount(IDBFS, {}, UTF8ToString(folder));
        FS.syncfs(true, function(err) { _nekonazo_storage_loaded(err ? -1 : 1); });
    } catch (e) {
        _nekonazo_storage_loaded(-1);
    }
});

// Copies the folder to the database.
EM_JS(void, nekonazo_storage_copy, (), {
    try {
        FS.syncfs(false, function(err) { _nekonazo_storage_copied(err ? 0 : 1); });
    } catch (e) {
        _nekonazo_storage_copied(0);
    }
});

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void nekonazo_storage_loaded(int answer) {
    WebStorage::Loaded loaded = std::move(g_loaded);
    g_loaded = nullptr;
    if (!loaded) return;
    if (answer > 0) {
        loaded(true, "");
    } else {
        loaded(false, answer == 0 ? "this browser has no database for it (IndexedDB)"
                                  : "the browser's database could not be read");
    }
}

extern "C" EMSCRIPTEN_KEEPALIVE void nekonazo_storage_copied(int ok) {
    std::function<void(bool)> copied = std::move(g_copied);
    g_copied = nullptr;
    if (copied) copied(ok != 0);
}

WebStorage::WebStorage(std::string folder)
    : folder_(std::move(folder)), queue_([](std::function<void(bool)> finished) {
          // The queue starts a copy only when none runs.
          g_copied = std::move(finished);
          nekonazo_storage_copy();
      }) {}

WebStorage::~WebStorage() {
    g_copied = nullptr;
    g_loaded = nullptr;
}

void WebStorage::Load(Loaded loaded) {
    g_loaded = std::move(loaded);
    if (::mkdir(folder_.c_str(), 0755) != 0 && errno != EEXIST) {
        const std::string why = std::string("cannot make the folder ") + folder_ + ": " + std::strerror(errno);
        Loaded now = std::move(g_loaded);
        g_loaded = nullptr;
        now(false, why);
        return;
    }
    nekonazo_storage_load(folder_.c_str());
}

}  // namespace engine
