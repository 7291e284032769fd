// Killing the runner before any file call of a run that draws on the riddle
// picture (NEKONAZO_KILL_AT_STORE_CALL, docs/automation.md) loses no stroke
// of a completed frame: the memo left loads without a word, and holds every
// stroke the last dump before the kill showed, in order, as it showed it.

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <iostream>
#include <thread>

#include "engine/prefs/DocumentStore.h"
#include "screens/MemoController.h"
#include "tests/runner/store_support.h"

namespace {

namespace fs = std::filesystem;

const char* kScript = R"(until-scene TitleScene
pref-set OpenStage 7
pref-set MaxStage 50
load-scene GameScene
frames 3
tap ButtonMemo
drag 300 500 400 520 500 540
dump
drag 300 700 500 700
dump
tap MemoInk3
drag 300 900 600 950 700 900
dump
tap MemoEraser
drag 400 700 400 720
dump
tap MemoUndo
dump
)";

const nlohmann::json* FindNode(const nlohmann::json& nodes, const std::string& name) {
    for (const nlohmann::json& n : nodes) {
        if (n["name"] == name) return &n;
        if (const nlohmann::json* c = FindNode(n["children"], name)) return c;
    }
    return nullptr;
}

// Whether `left` is the memo at a dump showing `before`, at the next dump
// showing `after`, or on the way between them: a stroke being drawn has some
// of its points.
bool Between(const nlohmann::json& left, const nlohmann::json& before, const nlohmann::json& after) {
    if (left == before || left == after) return true;
    if (after.size() != before.size() + 1 || left.size() != after.size()) return false;
    for (size_t i = 0; i < before.size(); ++i) {
        if (left[i] != before[i]) return false;
    }
    const nlohmann::json& drawn = left.back();
    const nlohmann::json& whole = after.back();
    if (drawn["color"] != whole["color"] || drawn["points"].size() > whole["points"].size()) return false;
    for (size_t i = 0; i < drawn["points"].size(); ++i) {
        if (drawn["points"][i] != whole["points"][i]) return false;
    }
    return true;
}

// What is wrong with the memo a killed run left (empty: nothing). `states`
// are the strokes each dump of the run without a kill showed.
std::string CheckAfterKill(const fs::path& data, const std::vector<nlohmann::json>& journal,
                           const std::vector<nlohmann::json>& states) {
    // The dumps written before the kill: every frame before them completed.
    size_t dumps = 0;
    for (const nlohmann::json& e : journal) {
        if (e["ev"] == "dump") ++dumps;
    }
    std::vector<std::string> logs;
    engine::DocumentStore store(data, [&](std::string_view t) { logs.emplace_back(t); });
    const nlohmann::json& memo = store.Get(game::MemoController::DocumentName(7), [](const nlohmann::json& c) {
        return game::MemoController::Check(c, 7);
    });
    if (!logs.empty()) return "the memo says: " + logs[0];
    const nlohmann::json left = memo.is_object() ? memo["strokes"] : nlohmann::json::array();
    const nlohmann::json before = dumps == 0 ? nlohmann::json::array() : states[dumps - 1];
    const nlohmann::json after = dumps < states.size() ? states[dumps] : before;
    if (!Between(left, before, after)) {
        return "after " + std::to_string(dumps) + " dump(s) the memo holds " + left.dump() + ", the dump showed " +
               before.dump();
    }
    return {};
}

TEST(MemoUnderKill, BeforeEveryFileCallNoStrokeOfACompletedFrameIsLost) {
    store_support::ScratchDir work;
    const fs::path script = work.path() / "script.txt";
    store_support::WriteFile(script, kScript);

    // The run without a kill, and what each of its dumps shows.
    const fs::path whole = work.path() / "whole";
    fs::create_directories(whole);
    const store_support::Spawned full = store_support::Finish(whole, store_support::StartProgram(whole, whole / "data", script));
    ASSERT_TRUE(WIFEXITED(full.status) && WEXITSTATUS(full.status) == 0) << full.err;
    std::vector<nlohmann::json> states;
    for (const nlohmann::json& e : full.journal) {
        if (e["ev"] == "dump") states.push_back((*FindNode(e["tree"], "Image"))["surface"]["strokes"]);
    }
    ASSERT_EQ(states.size(), 5u);
    ASSERT_EQ(states[3].size(), 2u) << "the eraser took one of three";

    std::atomic<int> pastTheEnd{std::numeric_limits<int>::max()};
    std::atomic<int> next{1};
    std::atomic<int> kills{0};
    const int kMaxCalls = 600;
    std::vector<std::string> wrong(kMaxCalls + 1);
    const auto work1 = [&] {
        for (int at = next++; at <= kMaxCalls && at < pastTheEnd; at = next++) {
            const fs::path run = work.path() / ("run" + std::to_string(at));
            fs::create_directories(run);
            const store_support::Spawned r = store_support::Finish(
                run, store_support::StartProgram(run, run / "data", script,
                                                 {"NEKONAZO_KILL_AT_STORE_CALL=" + std::to_string(at)}));
            if (WIFSIGNALED(r.status) && WTERMSIG(r.status) == SIGKILL) {
                ++kills;
                wrong[at] = CheckAfterKill(run / "data", r.journal, states);
            } else if (WIFEXITED(r.status) && WEXITSTATUS(r.status) == 0) {
                for (int seen = pastTheEnd; at < seen && !pastTheEnd.compare_exchange_weak(seen, at);) {
                }
            } else {
                wrong[at] = "the run ended with status " + std::to_string(r.status) + ": " + r.err;
            }
            fs::remove_all(run);
        }
    };
    std::vector<std::thread> threads;
    for (unsigned i = 0; i < std::max(2u, std::thread::hardware_concurrency()); ++i) threads.emplace_back(work1);
    for (std::thread& t : threads) t.join();
    for (int at = 1; at <= kMaxCalls; ++at) {
        if (!wrong[at].empty() && at < pastTheEnd) ADD_FAILURE() << "killed at call " << at << ": " << wrong[at];
    }
    ASSERT_LT(pastTheEnd, kMaxCalls) << "the run never got past its last call";
    EXPECT_EQ(kills, pastTheEnd - 1);
    EXPECT_GT(kills, 50);
    std::cout << kills << " kills, one before each file call\n";
}

}  // namespace
