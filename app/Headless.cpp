#include "app/Headless.h"

#include <filesystem>
#include <iostream>

#include "app/Session.h"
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
    try {
        const std::vector<runner::Command> script = runner::ParseScript(text);
        Session session(options, &journal);
        runner::Runner run(session.engine(), session.RunnerHooks());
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
