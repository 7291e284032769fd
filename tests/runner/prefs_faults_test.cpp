// The preference store as a player's run meets it: a damaged store found at
// start, and the data folder's file operations failing at every point of a
// scripted run.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <cctype>
#include <iostream>
#include <limits>

#include "app/Session.h"
#include "engine/audio/Audio.h"
#include "engine/platform/Platform.h"
#include "engine/prefs/Prefs.h"
#include "runner/Runner.h"
#include "runner/Script.h"
#include "tests/runner/store_support.h"
#include "tests/support/TestWorld.h"

namespace {

namespace fs = std::filesystem;
using engine::FileOps;
using store_support::ReadFile;
using store_support::WriteFile;

// The player's progress is gone from their point of view: the program says
// so once, in the journal and on the terminal, names where the file went,
// and plays on with the last good copy.
TEST(PrefsAtStart, ADamagedStoreIsSaidOnceAndPlayGoesOn) {
    const std::vector<std::string> damaged = {
        "{\"format\":5,\"values\":{}}",
        "{\"format\":\"prefs\",\"values\":{\"OpenStage\":18446744073709551615}}",
        "{\"format\":\"prefs\",\"values\":{\"OpenStage\":",
    };
    for (const std::string& content : damaged) {
        SCOPED_TRACE(content);
        store_support::ScratchDir work;
        const fs::path data = work.path() / "data";
        fs::create_directories(data);
        WriteFile(data / engine::Prefs::kFileName, content);
        WriteFile(data / engine::Prefs::kBackupName, "{\"format\":\"prefs\",\"version\":1,\"values\":{\"OpenStage\":9}}");
        const store_support::Spawned r = store_support::RunProgram(work.path(), data, "frames 2\nprefs\n");
        ASSERT_TRUE(WIFEXITED(r.status)) << r.status;
        EXPECT_EQ(WEXITSTATUS(r.status), 0) << r.err;
        std::vector<std::string> logs;
        nlohmann::json values;
        for (const nlohmann::json& e : r.journal) {
            const std::string text = e.value("text", "");
            if (e.value("ev", "") == "log" && text.rfind("Preference store", 0) == 0) {
                logs.push_back(text);
                // Said as the game starts.
                EXPECT_EQ(e.value("f", -1), 0);
            }
            if (e.value("ev", "") == "prefs") values = e["values"];
        }
        ASSERT_EQ(logs.size(), 1u);
        EXPECT_NE(logs[0].find("prefs.json is damaged"), std::string::npos) << logs[0];
        EXPECT_NE(logs[0].find("set aside as prefs.json.damaged-1"), std::string::npos) << logs[0];
        EXPECT_EQ(r.err, "nekonazo: " + logs[0] + "\n");
        EXPECT_EQ(values.value("OpenStage", -1), 9);
        EXPECT_EQ(ReadFile(data / "prefs.json.damaged-1"), content);
    }
}

// ------------------------------------------------------------ faults

// One fault plan: what goes wrong, from which call on.
struct Fault {
    enum Kind { kError, kShortWrite, kZeroWrite };
    const char* name;
    Kind kind;
    int error;        // for kError
    bool persistent;  // every call from the Nth on, else the Nth alone
};

void PrintTo(const Fault& f, std::ostream* os) { *os << f.name; }

// Makes the Nth call (counting every operation for an error, the writes
// alone for a short or empty write) go wrong, and keeps the tally.
class FaultyOps final : public FileOps {
public:
    FaultyOps(const Fault& fault, int at) : fault_(fault), at_(at) {}

    int Before(Op op, size_t& size) override {
        if (onCall) onCall(op);
        // A close after a write is the temporary file's, whose error counts;
        // other closes end a read or a folder flush and lose nothing.
        const bool closingWritten = op == Op::Close && wroteSinceOpen_;
        if (op == Op::Open) wroteSinceOpen_ = false;
        if (op == Op::Write) wroteSinceOpen_ = true;
        if (fault_.kind != Fault::kError && op != Op::Write) return 0;
        ++calls_;
        if (fault_.persistent ? calls_ < at_ : calls_ != at_) return 0;
        ++injected;
        if (loading) injectedWhileLoading = true;
        switch (fault_.kind) {
            case Fault::kError:
                if (op != Op::Close || closingWritten) mustBeSaid = true;
                return fault_.error;
            case Fault::kShortWrite:
                size = size / 2;
                return 0;
            case Fault::kZeroWrite:
                size = 0;
                // One empty write is tried again; writes that never move
                // anything are an error.
                if (fault_.persistent) mustBeSaid = true;
                return 0;
        }
        return 0;
    }

    std::function<void(Op)> onCall;
    int calls() const { return calls_; }
    bool loading = true;
    bool injectedWhileLoading = false;
    bool mustBeSaid = false;
    int injected = 0;

private:
    Fault fault_;
    int at_;
    int calls_ = 0;
    bool wroteSinceOpen_ = false;
};

class UseOps {
public:
    explicit UseOps(FileOps* ops) { FileOps::SetCurrent(ops); }
    ~UseOps() { FileOps::SetCurrent(nullptr); }
};

// The headless backend without its terminal: hundreds of runs would fill it.
class QuietPlatform final : public engine::Platform {
public:
    void Log(std::string_view) override {}
    void DataLost(std::string_view) override {}
    void OpenURL(const std::string&) override {}
    engine::AudioBackend& audio() override { return audio_; }

private:
    engine::HeadlessAudio audio_;
};

// What a store on disk holds, read with the plain file operations.
nlohmann::json Stored(const fs::path& data, std::vector<std::string>* logs = nullptr) {
    std::vector<std::string> said;
    engine::Prefs store(data, [&](std::string_view t) { said.emplace_back(t); }, nullptr);
    if (logs != nullptr) *logs = said;
    return store.Values();
}

struct Played {
    bool ranToTheEnd = false;
    std::string error;
    std::vector<std::string> storeLogs;
    std::vector<std::string> documentLogs;
    // Every state the store set out to write (each write starts by making
    // sure of the folder), and how many of them were tried when a frame
    // last ended with all saved and no fault yet (0: none).
    std::vector<nlohmann::json> tried;
    size_t savedBeforeFault = 0;
    nlohmann::json last;
    // Calls made by the end of the first frame, the store's first write.
    int callsInFirstFrame = 0;
};

// Plays the script in this process, on `data`, with `ops` under the store.
Played Play(const fs::path& data, FaultyOps& ops, const std::vector<runner::Command>& script) {
    Played p;
    QuietPlatform platform;
    testing_support::MemoryJournal journal;
    app::Options options = testing_support::TestWorld::DefaultOptions();
    options.dataDir = data;
    UseOps use(&ops);
    try {
        app::Session session(options, &journal, &platform);
        ops.loading = false;
        runner::RunnerHooks hooks = session.RunnerHooks();
        engine::Engine& e = session.engine();
        ops.onCall = [&](FileOps::Op op) {
            if (op == FileOps::Op::MakeDir) p.tried.push_back(e.prefs().Values());
        };
        hooks.runFrame = [&] {
            e.RunFrame();
            if (p.callsInFirstFrame == 0) p.callsInFirstFrame = ops.calls();
            if (!e.prefs().dirty() && ops.injected == 0) p.savedBeforeFault = p.tried.size();
        };
        runner::Runner run(e, hooks);
        session.Boot();
        run.Run(script);
        p.last = e.prefs().Values();
        p.ranToTheEnd = true;
    } catch (const std::exception& ex) {
        p.error = ex.what();
    }
    ops.onCall = nullptr;
    for (const std::string& text : journal.Logs()) {
        if (text.rfind("Preference store", 0) == 0) p.storeLogs.push_back(text);
        // The riddle screen's memo files go through the same file calls.
        if (text.rfind("Saved document", 0) == 0) p.documentLogs.push_back(text);
    }
    return p;
}

// Where a run starts: progress saved before in a store and its backup; a
// damaged store and a good backup; or the backup alone, as a kill between the
// two renames of a write leaves it.
enum class Start { kGood, kDamaged, kBackupOnly };

// Every fault at every point of the run: the game plays on to the end, says
// what went wrong, never loses the last good store, and a clean start
// afterwards finds everything that was saved before the fault. From a
// damaged store or the backup alone, the faults fall on the calls up to the
// end of the first frame (setting aside, putting the backup back in place);
// the rest of the run is the run from a good store.
void FaultAtEveryCall(const Fault& fault, Start from) {
    const bool damagedStart = from == Start::kDamaged;
    const std::vector<runner::Command> script = runner::ParseScript(store_support::kStoreScript);
    store_support::ScratchDir work;
    const fs::path before = work.path() / "before";
    {
        engine::Prefs store(before, nullptr, nullptr);
        store.SetInt("Earlier", 1);
        store.Flush();
        store.SetInt("Earlier", 2);
        store.SetString("Name", "ねこ");
        store.Flush();
    }
    const std::string damaged = "{\"format\":\"prefs\",\"values\":{\"Earlier\":3.5}}";
    if (damagedStart) WriteFile(before / engine::Prefs::kFileName, damaged);
    if (from == Start::kBackupOnly) fs::remove(before / engine::Prefs::kFileName);
    // What a start without faults finds (read from a copy: it sets aside).
    fs::copy(before, work.path() / "copy");
    const nlohmann::json beforeValues = Stored(work.path() / "copy");
    const std::string trace = std::string(fault.name) + (from == Start::kGood      ? ""
                                                         : damagedStart            ? ", from a damaged store"
                                                                                   : ", from the backup alone");
    int lastAt = std::numeric_limits<int>::max();
    if (from != Start::kGood) {
        const Fault none = {"none", fault.kind, 0, false};
        FaultyOps counting(none, std::numeric_limits<int>::max());
        fs::copy(before, work.path() / "counting");
        lastAt = Play(work.path() / "counting", counting, script).callsInFirstFrame;
    }
    int runs = 0, injected = 0;
    for (int at = 1; at <= lastAt; ++at) {
        SCOPED_TRACE(trace + ", at call " + std::to_string(at));
        const fs::path data = work.path() / ("run" + std::to_string(at));
        fs::copy(before, data);
        FaultyOps ops(fault, at);
        const Played p = Play(data, ops, script);
        // Past the last call of the run: nothing more to break.
        if (ops.injected == 0) break;
        ++runs;
        injected += ops.injected;
        ASSERT_TRUE(p.ranToTheEnd) << p.error;
        if (ops.mustBeSaid) {
            EXPECT_FALSE(p.storeLogs.empty() && p.documentLogs.empty()) << "the failure is not in the journal";
        }
        // Said once, not in every frame: what the start found, and a write
        // that failed.
        const auto writes = std::count_if(p.storeLogs.begin(), p.storeLogs.end(),
                                          [](const std::string& t) { return t.find("cannot write") != std::string::npos; });
        EXPECT_LE(writes, 1);
        EXPECT_LE(p.storeLogs.size() - writes, 1u);
        // Each memo file says what went wrong with it once.
        std::vector<std::string> documents = p.documentLogs;
        std::sort(documents.begin(), documents.end());
        EXPECT_TRUE(std::adjacent_find(documents.begin(), documents.end()) == documents.end());

        // The damaged bytes are kept: still in place when the fault kept
        // them from being set aside, else under the first new name.
        const fs::path main = data / engine::Prefs::kFileName, aside = data / "prefs.json.damaged-1";
        const bool stillInPlace = damagedStart && ReadFile(main) == damaged;
        if (damagedStart) {
            EXPECT_TRUE(stillInPlace != (ReadFile(aside) == damaged)) << "the damaged file is lost or doubled";
        } else {
            EXPECT_FALSE(fs::exists(aside));
        }
        std::vector<std::string> logs;
        const nlohmann::json stored = Stored(data, &logs);
        if (stillInPlace) {
            EXPECT_EQ(logs.size(), 1u);
        } else {
            EXPECT_TRUE(logs.empty()) << "a clean start says: " << logs.front();
        }
        // The folder holds one whole state of the game: the last saved
        // before the fault, or a later one.
        bool found = p.savedBeforeFault == 0 && stored == beforeValues;
        for (size_t i = p.savedBeforeFault == 0 ? 0 : p.savedBeforeFault - 1; !found && i < p.tried.size(); ++i) {
            found = stored == p.tried[i];
        }
        EXPECT_TRUE(found) << "the store holds " << stored.dump();
        // A fault that passes leaves nothing behind: everything is saved by
        // the end; but a store that could not be read or set aside at the
        // start is not written over.
        if (!fault.persistent) {
            EXPECT_EQ(stored, ops.injectedWhileLoading && ops.mustBeSaid ? beforeValues : p.last);
        }
        fs::remove_all(data);
    }
    EXPECT_GE(runs, fault.kind == Fault::kError && from == Start::kGood ? 30 : 1)
        << "the run makes fewer calls than it should";
    std::cout << trace << ": a fault at each of " << runs << " calls, " << injected
              << " calls failed or cut short in all\n";
}

const Fault kFaults[] = {
    {"EIO once", Fault::kError, EIO, false},
    {"EIO from then on", Fault::kError, EIO, true},
    {"ENOSPC once", Fault::kError, ENOSPC, false},
    {"ENOSPC from then on", Fault::kError, ENOSPC, true},
    {"a short write", Fault::kShortWrite, 0, false},
    {"an empty write", Fault::kZeroWrite, 0, false},
    {"empty writes from then on", Fault::kZeroWrite, 0, true},
};

// One test a kind of fault, so that they run side by side.
class PrefsUnderFaults : public testing::TestWithParam<Fault> {};

TEST_P(PrefsUnderFaults, AtEveryCall) { FaultAtEveryCall(GetParam(), Start::kGood); }

TEST_P(PrefsUnderFaults, AtEveryCallFromADamagedStore) { FaultAtEveryCall(GetParam(), Start::kDamaged); }

TEST_P(PrefsUnderFaults, AtEveryCallFromTheBackupAlone) { FaultAtEveryCall(GetParam(), Start::kBackupOnly); }

INSTANTIATE_TEST_SUITE_P(Kinds, PrefsUnderFaults, testing::ValuesIn(kFaults), [](const auto& info) {
    std::string name;
    for (const char* c = info.param.name; *c != 0; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
});

}  // namespace
