#include "app/Headless.h"

#include <signal.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>

#include "app/Session.h"
#include "engine/prefs/FileOps.h"
#include "runner/Journal.h"
#include "runner/Runner.h"
#include "runner/Script.h"

namespace app {

namespace {
bool ReadScript(const std::string& path, std::string& out) {
    if (path == "-") {
        std::stringstream s;
        s << std::cin.rdbuf();
        out = s.str();
        return true;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::stringstream s;
    s << in.rdbuf();
    out = s.str();
    return true;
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
    std::string text;
    if (!ReadScript(options.script, text)) {
        err << "nekonazo: cannot read the script " << options.script << "\n";
        return 1;
    }
    runner::Journal journal(options.journal);
    if (!journal.ok()) {
        err << "nekonazo: cannot write the journal " << options.journal << "\n";
        return 1;
    }
    std::unique_ptr<KillAtStoreCall> killer;
    if (const long at = KillAtStoreCall::FromEnvironment(); at > 0) killer = std::make_unique<KillAtStoreCall>(at);
    try {
        const std::vector<runner::Command> script = runner::ParseScript(text);
        Session session(options, &journal);
        runner::Runner run(session.engine(), session.RunnerHooks());
        session.Boot();
        run.Run(script);
        journal.Flush();
        return 0;
    } catch (const runner::ScriptError& e) {
        journal.Flush();
        err << "nekonazo: " << e.what() << "\n";
        return 2;
    } catch (const std::exception& e) {
        journal.Flush();
        err << "nekonazo: " << e.what() << "\n";
        return 1;
    }
}

}  // namespace app
