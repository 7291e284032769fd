#include "app/Headless.h"

#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>

#include "app/Session.h"
#include "engine/core/FrameLoop.h"
#include "engine/platform/Headless.h"
#include "engine/prefs/FileOps.h"
#include "runner/Journal.h"
#include "runner/Runner.h"
#include "runner/Script.h"

namespace app {

namespace {
namespace fs = std::filesystem;

// Why the data folder or the asset folder of `options` cannot be used; empty
// when both can. A data folder that is not there yet is made by the game; the
// nearest part of its path that is there must be a folder.
std::string FolderProblem(const Options& options) {
    std::error_code ec;
    const std::string data = "--data-dir " + runner::QuotedPath(options.dataDir.string());
    if (fs::exists(options.dataDir, ec)) {
        if (!fs::is_directory(options.dataDir, ec)) return data + " is not a folder";
    } else {
        for (fs::path at = options.dataDir.parent_path(); !at.empty(); at = at.parent_path()) {
            if (fs::exists(at, ec)) {
                if (!fs::is_directory(at, ec)) return data + ": " + runner::QuotedPath(at.string()) + " is not a folder";
                break;
            }
            if (at == at.parent_path()) break;
        }
    }
    if (!fs::is_directory(options.assets, ec)) return "--assets " + runner::QuotedPath(options.assets.string()) + " is not a folder";
    return "";
}

// For the store's kill test only (docs/automation.md): with
// NEKONAZO_KILL_AT_STORE_CALL=N the process kills itself with SIGKILL just
// before the preference store's Nth file call.
class KillAtStoreCall final : public engine::FileOps {
public:
    static long FromEnvironment() {
        const char* text = std::getenv("NEKONAZO_KILL_AT_STORE_CALL");
        if (text == nullptr || *text < '1' || *text > '9') return 0;
        char* end = nullptr;
        const long n = std::strtol(text, &end, 10);
        return *end == '\0' ? n : 0;
    }
    explicit KillAtStoreCall(long at) : at_(at) { engine::FileOps::SetCurrent(this); }
    ~KillAtStoreCall() override { engine::FileOps::SetCurrent(nullptr); }
    int Before(Op, size_t&) override {
        if (++calls_ == at_) ::raise(SIGKILL);
        return 0;
    }

private:
    long at_;
    long calls_ = 0;
};
}  // namespace

int RunHeadless(const Options& options, std::ostream& err) {
    // Every error is one line, whatever the names in it hold.
    auto fail = [&](int status, const std::string& message) {
        err << "nekonazo: " << runner::OneLine(message) << "\n";
        return status;
    };
    // What the run cannot use is a fault of its invocation, as a bad option is.
    std::string text;
    std::string why;
    if (!runner::ReadScriptFile(options.script, text, why)) {
        return fail(2, "cannot read the script " + runner::QuotedPath(options.script) + ": " + why);
    }
    runner::Journal journal(options.journal);
    if (!journal.ok()) return fail(2, "cannot write the journal " + runner::QuotedPath(options.journal) + ": " + journal.error());
    if (const std::string problem = FolderProblem(options); !problem.empty()) return fail(2, problem);
    std::unique_ptr<KillAtStoreCall> killer;
    if (const long at = KillAtStoreCall::FromEnvironment(); at > 0) killer = std::make_unique<KillAtStoreCall>(at);
    try {
        const std::vector<runner::Command> script = runner::ParseScript(text);
        Session session(options, &journal);
        engine::HeadlessBackend backend;
        engine::FrameLoop loop(session.engine(), backend);
        runner::RunnerHooks hooks = session.RunnerHooks();
        hooks.runFrame = [&loop] { loop.Step(); };
        runner::Runner run(session.engine(), hooks);
        if (!options.scene.empty()) {
            if (const std::string problem = runner::SceneProblem(session.engine(), options.scene); !problem.empty()) {
                journal.Flush();
                return fail(2, "--scene: " + problem);
            }
        }
        session.Boot();
        run.Run(script);
        journal.Flush();
        return 0;
    } catch (const runner::ScriptError& e) {
        journal.Flush();
        return fail(2, e.what());
    } catch (const std::exception& e) {
        journal.Flush();
        return fail(1, e.what());
    }
}

}  // namespace app
