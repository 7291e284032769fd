// The data folder of the browser's backend, through emscripten's own file
// system and FS.syncfs (the database's side made up: storage_database.js):
// the stored copy is read before the store opens, a damaged store file is
// set aside, and writes made while a copy runs are copied by exactly one
// more, never two at once. Its own program: each step waits for the event
// loop. Exits 0 when every check held.

#include <emscripten.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/platform/web/Storage.h"
#include "engine/prefs/Prefs.h"

namespace {

EM_JS(int, database_value, (const char* name), { return Module.storageDatabase[UTF8ToString(name)]; });

int g_failures = 0;
void Check(bool ok, const std::string& what) {
    std::printf("%s: %s\n", ok ? "ok" : "FAILED", what.c_str());
    if (!ok) ++g_failures;
}

std::string Read(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Run {
    engine::WebStorage storage{"/data"};
    std::unique_ptr<engine::Prefs> prefs;
    std::vector<std::string> damage;
    int polls = 0;
};

Run g_run;

void Finish(int status) { emscripten_force_exit(status); }

void WaitDurable(void*) {
    Run& r = g_run;
    if (!r.prefs->durable()) {
        if (++r.polls > 500) {
            Check(false, "the writes were made to last within 5 seconds");
            Finish(1);
            return;
        }
        emscripten_async_call(WaitDurable, nullptr, 10);
        return;
    }
    Check(database_value("copies") == 2, "three flushes, the last two during the first copy: two copies (" +
                                             std::to_string(database_value("copies")) + ")");
    Check(database_value("overlaps") == 0 && database_value("mostAtOnce") == 1, "never two copies at once");
    Check(Read("/data/prefs.json").find("\"stage\": 3") != std::string::npos, "the last value is in the store file");
    Finish(g_failures == 0 ? 0 : 1);
}

void Loaded(bool ok, const std::string& why) {
    Run& r = g_run;
    Check(ok, "the stored copy was read" + (why.empty() ? std::string() : ": " + why));
    Check(database_value("reads") == 1, "read once, before the store opened");
    r.prefs = std::make_unique<engine::Prefs>(
        "/data", [](std::string_view) {}, nullptr, [](std::string_view t) { g_run.damage.emplace_back(t); },
        &r.storage.durability());
    Check(r.damage.size() == 1 && r.damage[0].find("set aside as prefs.json.damaged-1") != std::string::npos,
          "the damaged store file was set aside and said");
    Check(Read("/data/prefs.json.damaged-1") == "not the store", "the damaged file is kept as it was");
    for (int stage = 1; stage <= 3; ++stage) {
        r.prefs->SetInt("stage", stage);
        r.prefs->Flush();
    }
    Check(!r.prefs->durable(), "a flush is not done before its copy says so");
    Check(database_value("running") == 1, "one copy runs");
    WaitDurable(nullptr);
}

}  // namespace

int main() {
    g_run.storage.Load(Loaded);
    // The steps go on from the event loop.
    emscripten_exit_with_live_runtime();
    return 0;
}
