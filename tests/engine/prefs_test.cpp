// The preference store: typed values, persistence, and what happens to a
// damaged file.

#include "engine/prefs/Prefs.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>

#include "engine/prefs/FileOps.h"
#include "tests/support/TestWorld.h"

namespace {

namespace fs = std::filesystem;

struct Store {
    explicit Store(const fs::path& dir)
        : prefs(dir, [this](std::string_view t) { logs.emplace_back(t); },
                [this](const std::string& k, const nlohmann::json& v) { writes.emplace_back(k, v); }) {}
    std::vector<std::string> logs;
    std::vector<std::pair<std::string, nlohmann::json>> writes;
    engine::Prefs prefs;
};

void WriteFile(const fs::path& p, const std::string& s) {
    std::ofstream out(p, std::ios::binary);
    out << s;
}

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(Prefs, TypedValuesAndDefaults) {
    testing_support::TempDir dir;
    Store s(dir.path());
    EXPECT_EQ(s.prefs.GetInt("absent"), 0);
    EXPECT_EQ(s.prefs.GetInt("absent", 7), 7);
    EXPECT_EQ(s.prefs.GetString("absent"), "");
    s.prefs.SetInt("n", 5);
    s.prefs.SetString("s", "にゃ");
    EXPECT_EQ(s.prefs.GetInt("n"), 5);
    EXPECT_EQ(s.prefs.GetString("s"), "にゃ");
    // A key read as the other type yields the default, as on the platform.
    EXPECT_EQ(s.prefs.GetInt("s", -1), -1);
    EXPECT_EQ(s.prefs.GetString("n", "d"), "d");
    ASSERT_EQ(s.writes.size(), 2u);
    EXPECT_EQ(s.writes[0].first, "n");
    EXPECT_EQ(s.writes[0].second, 5);
}

TEST(Prefs, FlushWritesOnlyWhenChangedAndSurvivesReload) {
    testing_support::TempDir dir;
    {
        Store s(dir.path());
        s.prefs.Flush();
        EXPECT_FALSE(fs::exists(dir.path() / engine::Prefs::kFileName)) << "nothing written, nothing to flush";
        s.prefs.SetInt("OpenStage", 12);
        s.prefs.SetString("FlagModelData", std::string("a\xff" "b", 3));
        EXPECT_TRUE(s.prefs.dirty());
        s.prefs.Flush();
        EXPECT_FALSE(s.prefs.dirty());
        EXPECT_FALSE(fs::exists(dir.path() / engine::Prefs::kTempName));
    }
    Store again(dir.path());
    EXPECT_EQ(again.prefs.GetInt("OpenStage"), 12);
    // Bytes that are not UTF-8 are stored replaced, never failing the write.
    EXPECT_EQ(again.prefs.GetString("FlagModelData"), "a\xEF\xBF\xBD" "b");
    EXPECT_TRUE(again.logs.empty());
}

TEST(Prefs, DamagedFileIsSetAsideAndTheBackupUsed) {
    testing_support::TempDir dir;
    {
        Store s(dir.path());
        s.prefs.SetInt("OpenStage", 3);
        s.prefs.Flush();
        s.prefs.SetInt("OpenStage", 4);
        s.prefs.Flush();
    }
    // The backup holds the generation before the last.
    const std::string damaged = "{\"format\":\"prefs\",\"values\":{\"OpenStage\":";
    WriteFile(dir.path() / engine::Prefs::kFileName, damaged);
    Store s(dir.path());
    EXPECT_EQ(s.prefs.GetInt("OpenStage"), 3);
    // Said once, naming where the damaged file went.
    ASSERT_EQ(s.logs.size(), 1u);
    EXPECT_NE(s.logs[0].find("prefs.json is damaged"), std::string::npos) << s.logs[0];
    EXPECT_NE(s.logs[0].find("set aside as prefs.json.damaged-1"), std::string::npos) << s.logs[0];
    // The damaged bytes are kept, not overwritten.
    EXPECT_EQ(ReadFile(dir.path() / "prefs.json.damaged-1"), damaged);
    // The good copy is put back in place at the next flush.
    s.prefs.Flush();
    Store reloaded(dir.path());
    EXPECT_EQ(reloaded.prefs.GetInt("OpenStage"), 3);
    EXPECT_TRUE(reloaded.logs.empty());
}

// A store holding OpenStage 3, written by the store itself: the backup that
// a damaged main file falls back to.
const std::string kGoodStore = "{\"format\":\"prefs\",\"version\":1,\"values\":{\"OpenStage\":3}}";

// Every document here is damage: set aside under a new name, the backup used,
// one line said, nothing thrown.
TEST(Prefs, DamagedDocumentsAreSetAsideAndTheBackupUsed) {
    const std::vector<std::string> damaged = {
        "",
        "{\"format\":\"prefs\",\"values\":{\"OpenStage\":",
        "not json",
        "[]",
        "\"prefs\"",
        "{\"format\":\"other\",\"values\":{}}",
        "{\"values\":{}}",
        "{\"format\":5,\"values\":{}}",
        "{\"format\":null,\"values\":{}}",
        "{\"format\":[\"prefs\"],\"values\":{}}",
        "{\"format\":{\"prefs\":1},\"values\":{}}",
        "{\"format\":true,\"values\":{}}",
        "{\"format\":\"prefs\"}",
        "{\"format\":\"prefs\",\"values\":null}",
        "{\"format\":\"prefs\",\"values\":[]}",
        "{\"format\":\"prefs\",\"values\":\"OpenStage\"}",
        "{\"format\":\"prefs\",\"version\":\"1\",\"values\":{}}",
        "{\"format\":\"prefs\",\"version\":null,\"values\":{}}",
        "{\"format\":\"prefs\",\"version\":1.5,\"values\":{}}",
        "{\"format\":\"prefs\",\"version\":[1],\"values\":{}}",
        "{\"format\":\"prefs\",\"values\":{\"OpenStage\":[1]}}",
        "{\"format\":\"prefs\",\"values\":{\"OpenStage\":{}}}",
        "{\"format\":\"prefs\",\"values\":{\"OpenStage\":null}}",
        "{\"format\":\"prefs\",\"values\":{\"OpenStage\":true}}",
        "{\"format\":\"prefs\",\"values\":{\"OpenStage\":7.0}}",
        "{\"format\":\"prefs\",\"values\":{\"OpenStage\":1e300}}",
        // Whole numbers that do not fit an int, signed and unsigned.
        "{\"format\":\"prefs\",\"values\":{\"OpenStage\":2147483648}}",
        "{\"format\":\"prefs\",\"values\":{\"OpenStage\":-2147483649}}",
        "{\"format\":\"prefs\",\"values\":{\"OpenStage\":99999999999}}",
        "{\"format\":\"prefs\",\"values\":{\"OpenStage\":18446744071562067968}}",
        "{\"format\":\"prefs\",\"values\":{\"OpenStage\":18446744073709551615}}",
        "{\"format\":\"prefs\",\"values\":{\"OpenStage\":18446744073709551616}}",
        // One bad value spoils the whole file, wherever it stands.
        "{\"format\":\"prefs\",\"values\":{\"A\":1,\"OpenStage\":50,\"Z\":null}}",
        // Not UTF-8.
        "{\"format\":\"prefs\",\"values\":{\"OpenStage\":\"\xff\"}}",
        // The message names a key by its first characters only.
        "{\"format\":\"prefs\",\"values\":{\"" + std::string(100000, 'k') + "\":null}}",
        "{\"format\":\"prefs\",\"values\":{\"" + std::string(100000, 'k') + "\":1,\"x\":\"" + std::string(100000, 'v'),
    };
    for (const std::string& content : damaged) {
        SCOPED_TRACE(content);
        testing_support::TempDir dir;
        WriteFile(dir.path() / engine::Prefs::kBackupName, kGoodStore);
        WriteFile(dir.path() / engine::Prefs::kFileName, content);
        std::unique_ptr<Store> s;
        EXPECT_NO_THROW(s = std::make_unique<Store>(dir.path()));
        if (!s) continue;
        EXPECT_EQ(s->prefs.GetInt("OpenStage"), 3);
        EXPECT_FALSE(s->prefs.HasKey("A"));
        EXPECT_EQ(ReadFile(dir.path() / "prefs.json.damaged-1"), content);
        EXPECT_EQ(s->logs.size(), 1u);
        if (!s->logs.empty()) {
            EXPECT_NE(s->logs[0].find("set aside as prefs.json.damaged-1"), std::string::npos) << s->logs[0];
            EXPECT_LT(s->logs[0].size(), 300u) << s->logs[0].substr(0, 300);
        }
        // The next start finds the good copy back in place, and says nothing.
        s->prefs.Flush();
        s.reset();
        Store again(dir.path());
        EXPECT_EQ(again.prefs.GetInt("OpenStage"), 3);
        EXPECT_TRUE(again.logs.empty());
    }
}

TEST(Prefs, LoadsTheEdgesOfWhatItCanHold) {
    testing_support::TempDir dir;
    WriteFile(dir.path() / engine::Prefs::kFileName,
              "{\"format\":\"prefs\",\"version\":1,\"values\":{\"lo\":-2147483648,\"hi\":2147483647,"
              "\"s\":\"\",\"\":\"empty key\"}}");
    Store s(dir.path());
    EXPECT_EQ(s.prefs.GetInt("lo"), INT32_MIN);
    EXPECT_EQ(s.prefs.GetInt("hi"), INT32_MAX);
    EXPECT_EQ(s.prefs.GetString("s", "d"), "");
    EXPECT_EQ(s.prefs.GetString(""), "empty key");
    EXPECT_TRUE(s.logs.empty());
    EXPECT_FALSE(fs::exists(dir.path() / "prefs.json.damaged-1"));
}

// What the store would not read back, it does not write: the file on disk
// stays as it was.
TEST(Prefs, NeverWritesAFileLargerThanItReads) {
    testing_support::TempDir dir;
    Store s(dir.path());
    s.prefs.SetInt("OpenStage", 5);
    s.prefs.Flush();
    s.prefs.SetString("Huge", std::string(engine::Prefs::kMaxFileBytes, 'h'));
    s.prefs.Flush();
    EXPECT_TRUE(s.prefs.dirty());
    ASSERT_EQ(s.logs.size(), 1u);
    EXPECT_NE(s.logs[0].find("larger than 16 MiB"), std::string::npos) << s.logs[0];
    Store disk(dir.path());
    EXPECT_EQ(disk.prefs.GetInt("OpenStage"), 5);
    EXPECT_FALSE(disk.prefs.HasKey("Huge"));
    EXPECT_TRUE(disk.logs.empty());
}

TEST(Prefs, BothCopiesDamagedStartsEmptyAndSaysSoOnce) {
    testing_support::TempDir dir;
    WriteFile(dir.path() / engine::Prefs::kFileName, "{\"format\":7}");
    WriteFile(dir.path() / engine::Prefs::kBackupName, "{\"format\":\"prefs\",\"values\":{\"OpenStage\":-1.5}}");
    Store s(dir.path());
    EXPECT_FALSE(s.prefs.HasKey("OpenStage"));
    EXPECT_EQ(ReadFile(dir.path() / "prefs.json.damaged-1"), "{\"format\":7}");
    EXPECT_EQ(ReadFile(dir.path() / "prefs.json.bak.damaged-1"), "{\"format\":\"prefs\",\"values\":{\"OpenStage\":-1.5}}");
    ASSERT_EQ(s.logs.size(), 1u);
    EXPECT_NE(s.logs[0].find("prefs.json.damaged-1"), std::string::npos) << s.logs[0];
    EXPECT_NE(s.logs[0].find("prefs.json.bak.damaged-1"), std::string::npos) << s.logs[0];
}

TEST(Prefs, ASetAsideFileIsNeverOverwritten) {
    testing_support::TempDir dir;
    for (int n = 1; n <= 999; ++n) WriteFile(dir.path() / ("prefs.json.damaged-" + std::to_string(n)), std::to_string(n));
    WriteFile(dir.path() / engine::Prefs::kFileName, "{\"format\":\"prefs\",\"values\":{\"OpenStage\":null}}");
    Store s(dir.path());
    for (int n = 1; n <= 999; ++n) {
        ASSERT_EQ(ReadFile(dir.path() / ("prefs.json.damaged-" + std::to_string(n))), std::to_string(n)) << n;
    }
    EXPECT_EQ(ReadFile(dir.path() / "prefs.json.damaged-1000"), "{\"format\":\"prefs\",\"values\":{\"OpenStage\":null}}");
    ASSERT_EQ(s.logs.size(), 1u);
    EXPECT_NE(s.logs[0].find("set aside as prefs.json.damaged-1000"), std::string::npos) << s.logs[0];
}

// Opens `fifo` for writing as soon as someone reads it, and feeds it a good
// store holding FromFifo: a store that reads the pipe takes that value (or,
// without this, would wait for a writer forever).
class FifoFeeder {
public:
    explicit FifoFeeder(fs::path fifo)
        : thread_([this, fifo] {
              while (!stop_) {
                  const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                  if (fd >= 0) {
                      struct stat st {};
                      if (::fstat(fd, &st) != 0 || !S_ISFIFO(st.st_mode)) {
                          ::close(fd);
                          return;
                      }
                      const std::string s = "{\"format\":\"prefs\",\"values\":{\"FromFifo\":1}}";
                      (void)!::write(fd, s.data(), s.size());
                      ::close(fd);
                      return;
                  }
                  std::this_thread::sleep_for(std::chrono::milliseconds(1));
              }
          }) {}
    ~FifoFeeder() {
        stop_ = true;
        thread_.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Only a regular file of a sane size is read; a link is set aside itself,
// never what it points to.
TEST(Prefs, WhatIsNotARegularFileIsDamage) {
    struct Case {
        const char* name;
        std::function<void(const fs::path& dir, const fs::path& main)> make;
    };
    const std::vector<Case> cases = {
        {"link to a good store",
         [](const fs::path& dir, const fs::path& main) {
             WriteFile(dir / "elsewhere.json", "{\"format\":\"prefs\",\"values\":{\"FromLink\":1}}");
             fs::create_symlink(dir / "elsewhere.json", main);
         }},
        {"link to nothing", [](const fs::path& dir, const fs::path& main) { fs::create_symlink(dir / "none", main); }},
        {"link to a pipe",
         [](const fs::path& dir, const fs::path& main) {
             ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
             fs::create_symlink(dir / "pipe", main);
         }},
        {"a pipe", [](const fs::path&, const fs::path& main) { ASSERT_EQ(::mkfifo(main.c_str(), 0600), 0); }},
        {"a folder", [](const fs::path&, const fs::path& main) { fs::create_directory(main); }},
        {"a good store larger than the limit",
         [](const fs::path&, const fs::path& main) {
             WriteFile(main, "{\"format\":\"prefs\",\"values\":{\"FromBig\":\"" +
                                 std::string(engine::Prefs::kMaxFileBytes, 'a') + "\"}}");
         }},
        {"link to /dev/zero", [](const fs::path&, const fs::path& main) { fs::create_symlink("/dev/zero", main); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::TempDir dir;
        const fs::path main = dir.path() / engine::Prefs::kFileName;
        WriteFile(dir.path() / engine::Prefs::kBackupName, kGoodStore);
        c.make(dir.path(), main);
        const auto before = fs::symlink_status(main).type();
        std::unique_ptr<Store> s;
        {
            FifoFeeder feedPipe(dir.path() / "pipe");
            FifoFeeder feedMain(main);
            s = std::make_unique<Store>(dir.path());
        }
        EXPECT_EQ(s->prefs.GetInt("OpenStage"), 3);
        EXPECT_FALSE(s->prefs.HasKey("FromLink"));
        EXPECT_FALSE(s->prefs.HasKey("FromFifo"));
        EXPECT_FALSE(s->prefs.HasKey("FromBig"));
        EXPECT_FALSE(fs::exists(fs::symlink_status(main)));
        EXPECT_EQ(fs::symlink_status(dir.path() / "prefs.json.damaged-1").type(), before);
        EXPECT_EQ(s->logs.size(), 1u);
        if (!s->logs.empty()) {
            EXPECT_NE(s->logs[0].find("set aside as prefs.json.damaged-1"), std::string::npos) << s->logs[0];
        }
        if (fs::exists(dir.path() / "elsewhere.json")) {
            EXPECT_EQ(ReadFile(dir.path() / "elsewhere.json"), "{\"format\":\"prefs\",\"values\":{\"FromLink\":1}}");
        }
    }
}

TEST(Prefs, MissingMainFileFallsBackToBackupSilently) {
    // A kill between the two renames of a write leaves only the backup.
    testing_support::TempDir dir;
    WriteFile(dir.path() / engine::Prefs::kBackupName, "{\"format\":\"prefs\",\"version\":1,\"values\":{\"PlayCount\":2}}");
    Store s(dir.path());
    EXPECT_EQ(s.prefs.GetInt("PlayCount"), 2);
    EXPECT_TRUE(s.logs.empty());
}

// Answers the store's writes by a rule; every other call runs as it is.
class WriteRule final : public engine::FileOps {
public:
    explicit WriteRule(std::function<int(size_t& size)> rule) : rule_(std::move(rule)) {
        engine::FileOps::SetCurrent(this);
    }
    ~WriteRule() override { engine::FileOps::SetCurrent(nullptr); }
    int Before(Op op, size_t& size) override {
        if (op != Op::Write) return 0;
        // A store that never gives up would call for ever: stop it here.
        if (++writes > 100000) return ENOTRECOVERABLE;
        return rule_(size);
    }
    int writes = 0;

private:
    std::function<int(size_t&)> rule_;
};

// Writes that move part of the data, nothing, or are interrupted: the store
// goes on where progress is made, and gives up where none is, saying why.
// Either way the frame ends, and the file on disk is whole.
TEST(Prefs, WritesThatMoveLittleOrNothing) {
    struct Case {
        const char* name;
        std::function<int(size_t&)> rule;
        bool written;
    };
    int calls = 0;
    const std::vector<Case> cases = {
        {"seven bytes at a time", [](size_t& n) { n = std::min<size_t>(n, 7); return 0; }, true},
        {"every other call interrupted", [&](size_t&) { return ++calls % 2 ? EINTR : 0; }, true},
        {"nothing moved now and then", [&](size_t& n) { if (++calls % 3) n = 0; return 0; }, true},
        {"nothing moved, ever", [](size_t& n) { n = 0; return 0; }, false},
        {"interrupted, ever", [](size_t&) { return EINTR; }, false},
        {"no room", [](size_t&) { return ENOSPC; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::TempDir dir;
        Store s(dir.path());
        s.prefs.SetInt("OpenStage", 4);
        s.prefs.Flush();
        s.prefs.SetString("Long", std::string(5000, 'x'));
        {
            WriteRule rule(c.rule);
            s.prefs.Flush();
            EXPECT_LT(rule.writes, 100000) << "the store tries for ever";
        }
        EXPECT_EQ(s.prefs.dirty(), !c.written);
        Store disk(dir.path());
        EXPECT_TRUE(disk.logs.empty());
        EXPECT_EQ(disk.prefs.GetInt("OpenStage"), 4);
        EXPECT_EQ(disk.prefs.GetString("Long"), c.written ? std::string(5000, 'x') : "");
        if (c.written) {
            EXPECT_TRUE(s.logs.empty());
        } else {
            ASSERT_EQ(s.logs.size(), 1u);
            EXPECT_NE(s.logs[0].find("cannot write"), std::string::npos) << s.logs[0];
            // The values stay, and reach the disk once writes work again.
            s.prefs.Flush();
            EXPECT_FALSE(s.prefs.dirty());
            EXPECT_EQ(Store(dir.path()).prefs.GetString("Long"), std::string(5000, 'x'));
        }
    }
}

TEST(Prefs, EngineFlushesAtTheEndOfTheFrame) {
    testing_support::TestWorld w;
    engine::Engine& e = w.engine();
    e.prefs().SetInt("k", 1);
    EXPECT_TRUE(e.prefs().dirty());
    e.RunFrame();
    EXPECT_FALSE(e.prefs().dirty());
}

}  // namespace
