// Durability by a copy that runs on its own (a browser's file system copied
// to its database): one copy at a time, a write during a copy served by
// exactly one more, and a store that calls a flush done only when its copy
// said so.

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/platform/Headless.h"
#include "engine/prefs/Prefs.h"
#include "engine/prefs/SyncQueue.h"
#include "tests/support/TestWorld.h"

namespace {

namespace fs = std::filesystem;

// Copies that finish when the test says.
struct FakeCopies {
    std::vector<std::function<void(bool)>> running;
    int started = 0;
    int mostAtOnce = 0;
    engine::SyncQueue::Start Start() {
        return [this](std::function<void(bool)> finished) {
            ++started;
            running.push_back(std::move(finished));
            mostAtOnce = std::max(mostAtOnce, static_cast<int>(running.size()));
        };
    }
    // Finishes the oldest running copy.
    void Finish(bool ok = true) {
        ASSERT_FALSE(running.empty());
        auto f = std::move(running.front());
        running.erase(running.begin());
        f(ok);
    }
};

TEST(SyncQueue, OneCopyAtATimeAndOneMoreForWhatCameDuringIt) {
    FakeCopies copies;
    engine::SyncQueue q(copies.Start());
    std::vector<std::string> heard;
    auto note = [&](std::string name) { return [&heard, name](bool ok) { heard.push_back(name + (ok ? "+" : "-")); }; };

    q.Persist(note("a"));
    EXPECT_EQ(copies.started, 1);
    EXPECT_TRUE(q.busy());
    // Three writes while it runs: none served by it, one copy after it.
    q.Persist(note("b"));
    q.Persist(note("c"));
    q.Persist(note("d"));
    EXPECT_EQ(copies.started, 1);
    EXPECT_EQ(q.queued(), 3u);
    copies.Finish();
    EXPECT_EQ(heard, (std::vector<std::string>{"a+"}));
    EXPECT_EQ(copies.started, 2);
    copies.Finish(false);
    EXPECT_EQ(heard, (std::vector<std::string>{"a+", "b-", "c-", "d-"}));
    EXPECT_FALSE(q.busy());
    EXPECT_EQ(copies.started, 2);
    EXPECT_EQ(copies.mostAtOnce, 1);
    // Idle again: the next write starts a copy at once.
    q.Persist(note("e"));
    EXPECT_EQ(copies.started, 3);
    copies.Finish();
    EXPECT_EQ(heard.back(), "e+");
}

TEST(SyncQueue, AnswersThatCallBackInAreServedInTurn) {
    // A copy that finishes before Start returns, and a waiter that writes
    // again when it hears: each write gets a copy of its own, never two at
    // once, and no waiter hears twice.
    int started = 0;
    int depth = 0;
    int deepest = 0;
    std::unique_ptr<engine::SyncQueue> q;
    q = std::make_unique<engine::SyncQueue>([&](std::function<void(bool)> finished) {
        ++started;
        ++depth;
        deepest = std::max(deepest, depth);
        finished(true);
        // A second word of the same copy is not heard.
        finished(false);
        --depth;
    });
    std::vector<bool> heard;
    std::function<void(bool)> again = [&](bool ok) {
        heard.push_back(ok);
        if (heard.size() < 3) q->Persist(again);
    };
    q->Persist(again);
    EXPECT_EQ(heard, (std::vector<bool>{true, true, true}));
    EXPECT_EQ(started, 3);
    EXPECT_FALSE(q->busy());
}

TEST(SyncQueue, ALateWordOfAnEarlierCopyDoesNotFinishTheRunningOne) {
    FakeCopies copies;
    engine::SyncQueue q(copies.Start());
    bool first = false;
    bool second = false;
    q.Persist([&](bool) { first = true; });
    std::function<void(bool)> stale = copies.running.front();
    q.Persist([&](bool) { second = true; });
    copies.Finish();
    ASSERT_TRUE(first);
    ASSERT_EQ(copies.running.size(), 1u);
    stale(true);
    EXPECT_FALSE(second);
    EXPECT_TRUE(q.busy());
    copies.Finish();
    EXPECT_TRUE(second);
}

// ------------------------------------------------------------ the store on such a copy

struct CopiedStore {
    explicit CopiedStore(const fs::path& dir)
        : queue(copies.Start()),
          prefs(std::make_unique<engine::Prefs>(
              dir, [this](std::string_view t) { logs.emplace_back(t); }, nullptr, nullptr, &queue)) {}
    FakeCopies copies;
    engine::SyncQueue queue;
    std::vector<std::string> logs;
    std::unique_ptr<engine::Prefs> prefs;
};

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(CopiedStore, AFlushIsDoneWhenItsCopySaysSo) {
    testing_support::TempDir dir;
    CopiedStore s(dir.path());
    EXPECT_TRUE(s.prefs->durable());
    s.prefs->SetInt("stage", 3);
    EXPECT_FALSE(s.prefs->durable());
    s.prefs->Flush();
    // Written, but not yet known to last.
    EXPECT_NE(ReadAll(dir.path() / "prefs.json").find("\"stage\": 3"), std::string::npos);
    EXPECT_EQ(s.copies.started, 1);
    EXPECT_EQ(s.prefs->copiesPending(), 1);
    EXPECT_FALSE(s.prefs->durable());
    // A write in the next frame while the copy runs: its own copy after.
    s.prefs->SetInt("stage", 4);
    s.prefs->Flush();
    EXPECT_EQ(s.copies.started, 1);
    s.copies.Finish();
    EXPECT_EQ(s.prefs->copiesPending(), 1);
    EXPECT_FALSE(s.prefs->durable());
    EXPECT_EQ(s.copies.started, 2);
    s.copies.Finish();
    EXPECT_TRUE(s.prefs->durable());
    // Nothing new: a flush asks for nothing.
    s.prefs->Flush();
    EXPECT_EQ(s.copies.started, 2);
    EXPECT_TRUE(s.logs.empty());
}

TEST(CopiedStore, AFailedCopyIsWrittenAndCopiedAgainAndSaidOnce) {
    testing_support::TempDir dir;
    CopiedStore s(dir.path());
    s.prefs->SetString("name", "たま");
    s.prefs->Flush();
    s.copies.Finish(false);
    EXPECT_FALSE(s.prefs->durable());
    ASSERT_EQ(s.logs.size(), 1u);
    EXPECT_NE(s.logs[0].find("could not be made to last"), std::string::npos);
    s.prefs->Flush();
    EXPECT_EQ(s.copies.started, 2);
    s.copies.Finish(false);
    EXPECT_EQ(s.logs.size(), 1u);
    s.prefs->Flush();
    s.copies.Finish(true);
    EXPECT_TRUE(s.prefs->durable());
    EXPECT_EQ(s.copies.started, 3);
}

TEST(CopiedStore, AnAnswerAfterTheStoreIsGoneIsDropped) {
    testing_support::TempDir dir;
    CopiedStore s(dir.path());
    s.prefs->SetInt("n", 1);
    s.prefs->Flush();
    s.prefs.reset();
    s.copies.Finish(false);
    EXPECT_TRUE(s.logs.empty());
}

TEST(CopiedStore, ADamagedFileSetAsideIsCopiedSetAsideWithoutAWrite) {
    testing_support::TempDir dir;
    std::ofstream(dir.path() / "prefs.json") << "not the store";
    CopiedStore s(dir.path());
    EXPECT_TRUE(fs::exists(dir.path() / "prefs.json.damaged-1"));
    EXPECT_FALSE(s.prefs->durable());
    s.prefs->Flush();
    EXPECT_EQ(s.copies.started, 1);
    EXPECT_FALSE(fs::exists(dir.path() / "prefs.json"));
    s.copies.Finish();
    EXPECT_TRUE(s.prefs->durable());
    s.prefs->Flush();
    EXPECT_EQ(s.copies.started, 1);
}

// The engine's store uses its platform's durability.
class CopyingPlatform final : public engine::Platform {
public:
    explicit CopyingPlatform(engine::SyncQueue& q) : q_(q) {}
    void Log(std::string_view) override {}
    void OpenURL(const std::string&) override {}
    engine::AudioBackend& audio() override { return audio_; }
    engine::Durability* durability() override { return &q_; }

private:
    engine::SyncQueue& q_;
    engine::HeadlessAudio audio_;
};

TEST(CopiedStore, TheEngineFlushesThroughItsPlatformsCopy) {
    testing_support::TempDir dir;
    FakeCopies copies;
    engine::SyncQueue q(copies.Start());
    CopyingPlatform platform(q);
    engine::EngineConfig config;
    config.assets = dir.path();
    config.dataDir = dir.path() / "data";
    engine::Engine e(config, platform);
    e.prefs().SetInt("hint", 2);
    e.RunFrame();
    EXPECT_EQ(copies.started, 1);
    EXPECT_FALSE(e.prefs().durable());
    copies.Finish();
    EXPECT_TRUE(e.prefs().durable());
}

}  // namespace
