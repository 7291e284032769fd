// Killing the runner at any moment leaves a store that loads and holds every
// value written before the last completed frame, and everything saved before
// the run: killed at random moments, and just before every file call of a
// scripted run (NEKONAZO_KILL_AT_STORE_CALL, docs/automation.md).

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <iostream>
#include <limits>
#include <map>
#include <mutex>
#include <random>
#include <sstream>
#include <thread>

#include "engine/prefs/Prefs.h"
#include "tests/runner/store_support.h"

namespace {

namespace fs = std::filesystem;
using store_support::ReadFile;
using store_support::WriteFile;

constexpr const char* kDamaged = "{\"format\":\"prefs\",\"values\":{\"Earlier\":[2]}}";

// The folder a run starts from: progress saved before (Earlier and Name) in
// a store and its backup; a damaged store and the good backup; or the backup
// alone, as a kill between the two renames of a write leaves it.
enum class Start { kGood, kDamaged, kBackupOnly };

nlohmann::json MakeStart(const fs::path& folder, Start start) {
    {
        engine::Prefs store(folder, nullptr, nullptr);
        store.SetInt("Earlier", 1);
        store.SetString("Name", "ねこ");
        store.Flush();
        store.SetInt("Earlier", 2);
        store.Flush();
    }
    if (start == Start::kDamaged) WriteFile(folder / engine::Prefs::kFileName, kDamaged);
    if (start == Start::kBackupOnly) fs::remove(folder / engine::Prefs::kFileName);
    return nlohmann::json{{"Earlier", start == Start::kGood ? 2 : 1}, {"Name", "ねこ"}};
}

// What is wrong with the store a killed run left in `data` (empty: nothing).
// `saved` is what the folder held before the run.
std::string CheckAfterKill(const fs::path& data, const std::vector<nlohmann::json>& journal, const nlohmann::json& saved,
                           bool damagedStart) {
    std::ostringstream wrong;
    // The damaged file is kept: in place while the kill came before it was
    // set aside, else under its new name; never both, never neither.
    const bool stillInPlace = damagedStart && ReadFile(data / engine::Prefs::kFileName) == kDamaged;
    if (damagedStart && stillInPlace == (ReadFile(data / "prefs.json.damaged-1") == kDamaged)) {
        wrong << "the damaged file is lost or doubled; ";
    }
    if (!damagedStart && fs::exists(data / "prefs.json.damaged-1")) wrong << "a good store was set aside; ";
    std::vector<std::string> logs;
    engine::Prefs store(data, [&](std::string_view t) { logs.emplace_back(t); }, nullptr);
    if (logs.size() != (stillInPlace ? 1u : 0u)) {
        wrong << "the store says " << logs.size() << " line(s): " << (logs.empty() ? "" : logs[0]) << "; ";
    }
    // An event of frame L means frame L - 1 completed, flush included: its
    // values and those of every frame before must be there (or a value
    // written later); what the run did not write is as it was.
    uint64_t lastFrame = 0;
    for (const nlohmann::json& j : journal) lastFrame = std::max<uint64_t>(lastFrame, j.value("f", uint64_t{0}));
    std::map<std::string, nlohmann::json> mustHave;
    std::map<std::string, std::vector<nlohmann::json>> mayHave;
    for (const auto& [k, v] : saved.items()) mustHave[k] = v;
    for (const nlohmann::json& j : journal) {
        if (j.value("ev", "") != "pref") continue;
        const std::string key = j["key"];
        if (j["f"].get<uint64_t>() + 1 <= lastFrame) {
            mustHave[key] = j["value"];
            mayHave[key].clear();
        } else {
            mayHave[key].push_back(j["value"]);
        }
    }
    const nlohmann::json stored = store.Values();
    for (const auto& [key, value] : mustHave) {
        const nlohmann::json got = stored.contains(key) ? stored[key] : nlohmann::json();
        const auto& later = mayHave[key];
        if (got != value && std::find(later.begin(), later.end(), got) == later.end()) {
            wrong << key << " holds " << got.dump() << ", expected " << value.dump() << " (last frame in journal "
                  << lastFrame << "); ";
        }
    }
    return wrong.str();
}

// Runs `jobs` jobs on a few threads; each returns what went wrong, if anything.
std::vector<std::string> RunJobs(int jobs, const std::function<std::string(int)>& job) {
    std::vector<std::string> wrong(static_cast<size_t>(jobs));
    std::atomic<int> next{0};
    const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t) {
        pool.emplace_back([&] {
            for (int i = next++; i < jobs; i = next++) wrong[static_cast<size_t>(i)] = job(i);
        });
    }
    for (std::thread& t : pool) t.join();
    return wrong;
}

// Just before every file call of the scripted run, from each start: the
// runner kills itself, and what it left is checked.
void KillAtEveryCall(Start from, const char* name) {
    const bool damagedStart = from == Start::kDamaged;
    store_support::ScratchDir work;
    const fs::path start = work.path() / "start";
    const nlohmann::json saved = MakeStart(start, from);
    const fs::path script = work.path() / "script.txt";
    WriteFile(script, store_support::kStoreScript);
    // Kills are counted until a run gets past its last call and ends by itself.
    std::atomic<int> pastTheEnd{std::numeric_limits<int>::max()};
    std::atomic<int> kills{0};
    const int kMaxCalls = 400;
    const std::vector<std::string> wrong = RunJobs(kMaxCalls, [&](int i) -> std::string {
        const int at = i + 1;
        if (at > pastTheEnd) return {};
        const fs::path run = work.path() / ("run" + std::to_string(at));
        const fs::path data = run / "data";
        fs::create_directories(run);
        fs::copy(start, data);
        const pid_t pid =
            store_support::StartProgram(run, data, script, {"NEKONAZO_KILL_AT_STORE_CALL=" + std::to_string(at)});
        const store_support::Spawned r = store_support::Finish(run, pid);
        std::string problem;
        if (WIFSIGNALED(r.status) && WTERMSIG(r.status) == SIGKILL) {
            ++kills;
            problem = CheckAfterKill(data, r.journal, saved, damagedStart);
        } else if (WIFEXITED(r.status) && WEXITSTATUS(r.status) == 0) {
            for (int seen = pastTheEnd; at < seen && !pastTheEnd.compare_exchange_weak(seen, at);) {
            }
        } else {
            problem = "the run ended with status " + std::to_string(r.status) + ": " + r.err;
        }
        fs::remove_all(run);
        return problem.empty() ? problem : "killed at call " + std::to_string(at) + ": " + problem;
    });
    for (const std::string& w : wrong) {
        if (!w.empty()) ADD_FAILURE() << w;
    }
    ASSERT_LT(pastTheEnd, kMaxCalls) << "the run never got past its last call";
    // Every call before the end was a kill.
    EXPECT_EQ(kills, pastTheEnd - 1);
    EXPECT_GT(kills, 50);
    std::cout << name << ": " << kills << " kills, one before each file call\n";
}

TEST(PrefsUnderKill, BeforeEveryFileCallOfAScriptedRun) { KillAtEveryCall(Start::kGood, "from a good store"); }

TEST(PrefsUnderKill, BeforeEveryFileCallFromADamagedStore) { KillAtEveryCall(Start::kDamaged, "from a damaged store"); }

TEST(PrefsUnderKill, BeforeEveryFileCallFromTheBackupAlone) {
    KillAtEveryCall(Start::kBackupOnly, "from the backup alone");
}

TEST(PrefsUnderKill, AtRandomMoments) {
    store_support::ScratchDir work;
    // A script that writes values in every frame, several keys per frame.
    const fs::path script = work.path() / "writes.txt";
    {
        std::ofstream s(script);
        s << "until-scene TitleScene 600\n";
        for (int i = 1; i <= 600; ++i) {
            s << "pref-set Count" << (i % 5) << " " << i << "\n";
            if (i % 3 == 0) s << "pref-set Other " << -i << "\n";
            if (i % 150 == 0) s << "pause\nresume\n";
            s << "frames 1\n";
        }
    }
    const fs::path start = work.path() / "start";
    const nlohmann::json saved = MakeStart(start, Start::kGood);
    // How far a whole run gets, as the length of its journal: each kill
    // falls when the journal has reached a random length, wherever the run
    // is then, however fast this machine and build are.
    uintmax_t wholeJournal = 0;
    {
        fs::copy(start, work.path() / "whole");
        const store_support::Spawned r = store_support::Finish(
            work.path(), store_support::StartProgram(work.path(), work.path() / "whole", script));
        ASSERT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 0) << r.err;
        wholeJournal = fs::file_size(work.path() / "journal.jsonl");
    }
    const unsigned seed = std::random_device{}();
    std::cout << "seed " << seed << "\n";
    std::mutex rngLock;
    std::mt19937 rng(seed);
    std::uniform_int_distribution<uintmax_t> journalLength(0, wholeJournal);
    const int kRuns = 150;
    std::atomic<int> killedMidway{0};
    std::vector<uint64_t> lastFrames(kRuns, 0);
    const std::vector<std::string> wrong = RunJobs(kRuns, [&](int i) -> std::string {
        uintmax_t at = 0;
        {
            std::lock_guard<std::mutex> lock(rngLock);
            at = journalLength(rng);
        }
        const fs::path run = work.path() / ("run" + std::to_string(i));
        const fs::path data = run / "data";
        fs::create_directories(run);
        fs::copy(start, data);
        const pid_t pid = store_support::StartProgram(run, data, script);
        // Until the journal is that long, or the run has ended (still left
        // to be waited for).
        for (;;) {
            std::error_code ec;
            if (fs::file_size(run / "journal.jsonl", ec) >= at && !ec) break;
            siginfo_t info{};
            if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid) {
                break;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        ::kill(pid, SIGKILL);
        const store_support::Spawned r = store_support::Finish(run, pid);
        if (WIFSIGNALED(r.status)) ++killedMidway;
        if (!r.journal.empty()) lastFrames[static_cast<size_t>(i)] = r.journal.back().value("f", uint64_t{0});
        const std::string problem = CheckAfterKill(data, r.journal, saved, false);
        fs::remove_all(run);
        return problem.empty() ? problem
                               : "run " + std::to_string(i) + " killed at journal length " + std::to_string(at) + ": " + problem;
    });
    for (const std::string& w : wrong) {
        if (!w.empty()) ADD_FAILURE() << w;
    }
    // Most kills fall in the middle of a run.
    EXPECT_GT(killedMidway, kRuns / 2);
    std::sort(lastFrames.begin(), lastFrames.end());
    std::cout << killedMidway << " of " << kRuns << " runs killed midway, in frames " << lastFrames.front() << " to "
              << lastFrames.back() << " (median " << lastFrames[kRuns / 2] << ")\n";
}

}  // namespace
