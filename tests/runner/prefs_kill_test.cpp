// Killing the runner at any moment leaves a store that loads and holds every
// value written before the last completed frame.

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <thread>

#include "engine/prefs/Prefs.h"
#include "tests/support/TestWorld.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct PrefWrite {
    uint64_t f = 0;
    std::string key;
    int value = 0;
};

TEST(PrefsUnderKill, StoreHoldsEveryValueOfCompletedFrames) {
    testing_support::TempDir work;
    // A script that writes values in every frame, several keys per frame.
    const fs::path script = work.path() / "writes.txt";
    {
        std::ofstream s(script);
        s << "until-scene TitleScene 600\n";
        for (int i = 1; i <= 4000; ++i) {
            s << "pref-set Count" << (i % 5) << " " << i << "\n";
            if (i % 3 == 0) s << "pref-set Other " << -i << "\n";
            s << "frames 1\n";
        }
    }
    std::mt19937 rng(static_cast<unsigned>(std::random_device{}()));
    std::uniform_int_distribution<int> delayUs(2000, 250000);
    const int kRuns = 24;
    int killedMidway = 0;
    for (int run = 0; run < kRuns; ++run) {
        const fs::path data = work.path() / ("data" + std::to_string(run));
        const fs::path journal = work.path() / ("journal" + std::to_string(run) + ".jsonl");
        const std::string scriptArg = script.string();
        const std::string journalArg = journal.string();
        const std::string dataArg = data.string();
        const std::string assetsArg = NEKONAZO_TEST_ASSETS;
        const char* argv[] = {NEKONAZO_BINARY, "--headless", "--script", scriptArg.c_str(), "--journal",
                              journalArg.c_str(), "--data-dir", dataArg.c_str(), "--assets", assetsArg.c_str(),
                              nullptr};
        pid_t pid = 0;
        ASSERT_EQ(posix_spawn(&pid, NEKONAZO_BINARY, nullptr, nullptr, const_cast<char**>(argv), environ), 0);
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs(rng)));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (WIFSIGNALED(status)) ++killedMidway;

        // Read what the journal says was written, frame by frame.
        std::vector<PrefWrite> writes;
        uint64_t lastFrame = 0;
        bool any = false;
        std::ifstream in(journal);
        std::string line;
        while (std::getline(in, line)) {
            const nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
            // The last line may be cut by the kill.
            if (j.is_discarded()) continue;
            lastFrame = std::max<uint64_t>(lastFrame, j["f"].get<uint64_t>());
            any = true;
            if (j["ev"] == "pref") writes.push_back({j["f"], j["key"], j["value"]});
        }
        std::vector<std::string> logs;
        engine::Prefs store(data, [&](std::string_view t) { logs.emplace_back(t); }, nullptr);
        EXPECT_TRUE(logs.empty()) << "run " << run << ": the store must load cleanly, said: " << (logs.empty() ? "" : logs[0]);
        if (!any) continue;
        // An event of frame L means frame L - 1 completed, flush included.
        std::map<std::string, int> mustHave;
        std::map<std::string, std::vector<int>> mayHave;
        for (const PrefWrite& w : writes) {
            if (w.f + 1 <= lastFrame) {
                mustHave[w.key] = w.value;
            } else {
                mayHave[w.key].push_back(w.value);
            }
        }
        for (const auto& [key, value] : mustHave) {
            const int stored = store.GetInt(key, INT32_MIN);
            const auto& later = mayHave[key];
            const bool ok = stored == value || std::find(later.begin(), later.end(), stored) != later.end();
            EXPECT_TRUE(ok) << "run " << run << ": " << key << " holds " << stored << ", expected " << value
                            << " (last frame in journal " << lastFrame << ")";
        }
    }
    // The delays are chosen so that most runs are cut in the middle.
    EXPECT_GT(killedMidway, kRuns / 2);
}

}  // namespace
