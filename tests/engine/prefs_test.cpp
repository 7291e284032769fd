// The preference store: typed values, persistence, and what happens to a
// damaged file.

#include "engine/prefs/Prefs.h"

#include <gtest/gtest.h>

#include <fstream>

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
    ASSERT_FALSE(s.logs.empty());
    EXPECT_NE(s.logs[0].find("damaged"), std::string::npos);
    // The damaged bytes are kept, not overwritten.
    EXPECT_EQ(ReadFile(dir.path() / "prefs.json.damaged-1"), damaged);
    // The good copy is put back in place at the next flush.
    s.prefs.Flush();
    Store reloaded(dir.path());
    EXPECT_EQ(reloaded.prefs.GetInt("OpenStage"), 3);
    EXPECT_TRUE(reloaded.logs.empty());
}

TEST(Prefs, RejectsFilesOfTheWrongShape) {
    const std::vector<std::string> bad = {
        "",
        "[]",
        "{\"format\":\"other\",\"values\":{}}",
        "{\"format\":\"prefs\",\"values\":{\"k\":[1]}}",
        "{\"format\":\"prefs\",\"values\":{\"k\":99999999999}}",
    };
    for (const std::string& content : bad) {
        testing_support::TempDir dir;
        WriteFile(dir.path() / engine::Prefs::kFileName, content);
        Store s(dir.path());
        EXPECT_FALSE(s.prefs.HasKey("k")) << content;
        EXPECT_TRUE(fs::exists(dir.path() / "prefs.json.damaged-1")) << content;
        EXPECT_FALSE(s.logs.empty()) << content;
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

TEST(Prefs, EngineFlushesAtTheEndOfTheFrame) {
    testing_support::TestWorld w;
    engine::Engine& e = w.engine();
    e.prefs().SetInt("k", 1);
    EXPECT_TRUE(e.prefs().dirty());
    e.RunFrame();
    EXPECT_FALSE(e.prefs().dirty());
}

}  // namespace
