#include "app/Headless.h"

#include <fstream>
#include <iostream>
#include <sstream>

#include "app/Session.h"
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
