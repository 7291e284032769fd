#pragma once
// A game world for tests: an engine on the headless backend with the game's
// components, a journal kept in memory, and helpers to step frames.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/Options.h"
#include "app/Session.h"
#include "engine/core/Engine.h"

namespace testing_support {

struct Event {
    uint64_t f = 0;
    std::string ev;
    nlohmann::json members;
};

class MemoryJournal final : public engine::TraceSink {
public:
    void Event(uint64_t frame, std::string_view ev, const nlohmann::json& members) override {
        events.push_back({frame, std::string(ev), members});
    }
    std::vector<testing_support::Event> Of(const std::string& ev) const;
    // Texts of the `log` events, in order.
    std::vector<std::string> Logs() const;
    std::vector<testing_support::Event> events;
};

// A fresh temporary folder, removed at the end of the test.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

class TestWorld {
public:
    // `assets` defaults to the build's asset folder.
    explicit TestWorld(app::Options options = DefaultOptions());
    ~TestWorld();
    static app::Options DefaultOptions();

    engine::Engine& engine() { return session_->engine(); }
    MemoryJournal& journal() { return journal_; }
    void Boot() { session_->Boot(); }
    void Frames(int n);
    // Runs frames until `pred` holds; fails the test after `max`.
    template <class Pred>
    bool RunUntil(Pred pred, int max = 600) {
        for (int i = 0; i < max; ++i) {
            if (pred()) return true;
            engine().RunFrame();
        }
        return pred();
    }

private:
    TempDir data_;
    MemoryJournal journal_;
    std::unique_ptr<app::Session> session_;
};

// What a headless run of a script left: its exit code, what it said on
// standard error and its journal, one event a line.
struct RunResult {
    int status = -1;
    std::string err;
    std::vector<nlohmann::json> journal;
};

// Runs `script` through the headless runner with `options` (in a folder of
// its own; a fresh data folder unless the options name one).
RunResult RunScript(const std::string& script, app::Options options = TestWorld::DefaultOptions());

}  // namespace testing_support
