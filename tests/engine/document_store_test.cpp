// Documents of the data folder: what is put comes back after a restart; a
// damaged file is set aside with a line naming it and what is wrong, the
// backup is used, and no other document is touched; a write that fails at
// any file call leaves the document as it was before, still readable.

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/prefs/DocumentStore.h"
#include "engine/prefs/Durability.h"
#include "engine/prefs/FileOps.h"
#include "tests/support/TestWorld.h"

namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void Write(const fs::path& p, const std::string& s) { std::ofstream(p, std::ios::binary) << s; }

// A check that takes only objects with a whole "n".
std::string NeedsN(const nlohmann::json& c) {
    return c.is_object() && c.contains("n") && c["n"].is_number_integer() ? "" : "\"n\" is not a whole number";
}

struct Store {
    explicit Store(const fs::path& dir) : docs(dir, [this](std::string_view t) { logs.emplace_back(t); }) {}
    std::vector<std::string> logs;
    engine::DocumentStore docs;
};

TEST(DocumentStore, WhatIsPutComesBackAfterARestart) {
    testing_support::TempDir dir;
    {
        Store s(dir.path());
        EXPECT_TRUE(s.docs.Get("memo-1", NeedsN).is_null()) << "none yet";
        s.docs.Put("memo-1", {{"n", 1}});
        s.docs.Put("memo-2", {{"n", 2}});
        EXPECT_FALSE(fs::exists(dir.path() / "memo-1.json")) << "not before the flush";
        s.docs.Flush();
        EXPECT_FALSE(s.docs.dirty());
        s.docs.Put("memo-1", {{"n", 11}});
        s.docs.Flush();
        EXPECT_TRUE(s.logs.empty());
    }
    Store s(dir.path());
    EXPECT_EQ(s.docs.Get("memo-1", NeedsN), (nlohmann::json{{"n", 11}}));
    EXPECT_EQ(s.docs.Get("memo-2", NeedsN), (nlohmann::json{{"n", 2}}));
    EXPECT_TRUE(s.logs.empty());
    // Names that are not plain file names are refused.
    for (const char* bad : {"", "../memo", "a/b", ".hidden"}) {
        EXPECT_FALSE(engine::DocumentStore::ValidName(bad)) << bad;
    }
}

TEST(DocumentStore, ADamagedFileIsSetAsideNamedAndTheBackupOrNothingIsUsed) {
    struct Case {
        const char* what;
        std::string content;
        const char* why;
    };
    const Case cases[] = {
        {"cut short", R"({"format":"document","content":{"n":)", "not JSON"},
        {"not an object", "[1]", "not a JSON object"},
        {"another format", R"({"format":"prefs","content":{"n":1}})", "\"format\" is not \"document\""},
        {"no content", R"({"format":"document"})", "no \"content\""},
        {"refused by the check", R"({"format":"document","content":{"n":"x"}})", "\"n\" is not a whole number"},
    };
    for (const Case& c : cases) {
        for (bool withBackup : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (withBackup ? ", with a backup" : ", alone"));
            testing_support::TempDir dir;
            {
                Store s(dir.path());
                s.docs.Put("memo-3", {{"n", 1}});
                s.docs.Put("memo-4", {{"n", 4}});
                s.docs.Flush();
                s.docs.Put("memo-3", {{"n", 2}});
                s.docs.Flush();
            }
            if (!withBackup) fs::remove(dir.path() / "memo-3.json.bak");
            Write(dir.path() / "memo-3.json", c.content);
            Store s(dir.path());
            const nlohmann::json got = s.docs.Get("memo-3", NeedsN);
            EXPECT_EQ(got, (withBackup ? nlohmann::json{{"n", 1}} : nlohmann::json()));
            ASSERT_EQ(s.logs.size(), 1u);
            const std::string& line = s.logs[0];
            EXPECT_NE(line.find("memo-3.json is damaged (" + std::string(c.why) + ")"), std::string::npos) << line;
            EXPECT_NE(line.find("set aside as memo-3.json.damaged-1"), std::string::npos) << line;
            EXPECT_EQ(Read(dir.path() / "memo-3.json.damaged-1"), c.content) << "kept as it was";
            // Nothing else is lost.
            EXPECT_EQ(s.docs.Get("memo-4", NeedsN), (nlohmann::json{{"n", 4}}));
            EXPECT_EQ(s.logs.size(), 1u);
            // The good copy goes back in place.
            s.docs.Flush();
            Store again(dir.path());
            EXPECT_EQ(again.docs.Get("memo-3", NeedsN), got);
            EXPECT_TRUE(again.logs.empty());
        }
    }
}

// Makes the Nth file call fail.
class FailAt final : public engine::FileOps {
public:
    explicit FailAt(int n) : n_(n) { engine::FileOps::SetCurrent(this); }
    ~FailAt() override { engine::FileOps::SetCurrent(nullptr); }
    int Before(Op, size_t&) override { return ++calls == n_ ? EIO : 0; }
    int calls = 0;

private:
    int n_;
};

TEST(DocumentStore, AWriteThatFailsAtAnyCallLeavesTheDocumentAsItWasAndIsTriedAgain) {
    int calls = 0;
    {
        // How many calls one write makes.
        testing_support::TempDir dir;
        Store s(dir.path());
        s.docs.Put("memo-5", {{"n", 1}});
        s.docs.Flush();
        s.docs.Put("memo-5", {{"n", 2}});
        FailAt count(0);
        s.docs.Flush();
        calls = count.calls;
    }
    ASSERT_GT(calls, 5);
    for (int n = 1; n <= calls; ++n) {
        SCOPED_TRACE("call " + std::to_string(n) + " of " + std::to_string(calls) + " fails");
        testing_support::TempDir dir;
        Store s(dir.path());
        s.docs.Put("memo-5", {{"n", 1}});
        s.docs.Flush();
        s.docs.Put("memo-5", {{"n", 2}});
        {
            FailAt fail(n);
            s.docs.Flush();
        }
        // What is on disk reads as the old or the new document, never less.
        {
            Store read(dir.path());
            const nlohmann::json got = read.docs.Get("memo-5", NeedsN);
            EXPECT_TRUE(got == (nlohmann::json{{"n", 1}}) || got == (nlohmann::json{{"n", 2}})) << got.dump();
            EXPECT_TRUE(read.logs.empty()) << read.logs[0];
        }
        // The next flush writes it.
        s.docs.Flush();
        EXPECT_FALSE(s.docs.dirty());
        Store read(dir.path());
        EXPECT_EQ(read.docs.Get("memo-5", NeedsN), (nlohmann::json{{"n", 2}}));
    }
}

}  // namespace

namespace {

// Copies to lasting storage that answer when told.
class HeldCopies final : public engine::Durability {
public:
    void Persist(Done done) override { waiting.push_back(std::move(done)); }
    std::vector<Done> waiting;
};

// Where the files are copied to lasting storage after they are written, a
// copy that fails has its documents written and copied again at the next
// flush, said once; a copy that answers after the store is gone is ignored.
TEST(DocumentStore, AFailedCopyToLastingStorageIsWrittenAndCopiedAgain) {
    testing_support::TempDir dir;
    HeldCopies copies;
    {
        std::vector<std::string> logs;
        engine::DocumentStore docs(dir.path(), [&](std::string_view t) { logs.emplace_back(t); }, nullptr, &copies);
        docs.Put("memo-6", {{"n", 1}});
        docs.Flush();
        ASSERT_EQ(copies.waiting.size(), 1u);
        EXPECT_FALSE(docs.dirty());
        copies.waiting[0](false);
        EXPECT_TRUE(docs.dirty()) << "not known to last";
        ASSERT_EQ(logs.size(), 1u);
        EXPECT_NE(logs[0].find("could not be made to last"), std::string::npos);
        docs.Flush();
        ASSERT_EQ(copies.waiting.size(), 2u);
        copies.waiting[1](true);
        EXPECT_FALSE(docs.dirty());
        docs.Flush();
        EXPECT_EQ(copies.waiting.size(), 2u) << "nothing more to copy";
        docs.Put("memo-6", {{"n", 2}});
        docs.Flush();
        ASSERT_EQ(copies.waiting.size(), 3u);
    }
    copies.waiting[2](false);
}

}  // namespace
