#pragma once
// What the store's fault and kill tests share: a scratch folder, a run of the
// program, and the script they play.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

extern char** environ;

namespace store_support {

namespace fs = std::filesystem;

inline std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteFile(const fs::path& p, const std::string& s) { std::ofstream(p, std::ios::binary) << s; }

// A fresh folder, removed at the end. In memory where the machine has such a
// folder: these tests write the store thousands of times, and a flush to a
// real disk costs milliseconds while it changes nothing for a killed or
// failing process.
class ScratchDir {
public:
    ScratchDir() {
        static std::atomic<int> counter{0};
        std::error_code ec;
        fs::path base = "/dev/shm";
        if (!fs::is_directory(base, ec) || ::access(base.c_str(), W_OK) != 0) base = fs::temp_directory_path();
        path_ = base / ("nekonazo-store-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" +
                        std::to_string(std::random_device{}()));
        fs::create_directories(path_);
    }
    ~ScratchDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

struct Spawned {
    pid_t pid = 0;
    int status = -1;
    std::string err;
    std::vector<nlohmann::json> journal;
};

// Starts the program on `script` as a player would (no --verbose), with
// `env` added to the environment; standard error goes to `work`/stderr.txt.
inline pid_t StartProgram(const fs::path& work, const fs::path& data, const fs::path& script,
                          const std::vector<std::string>& env = {}) {
    const std::string scriptArg = script.string(), journalArg = (work / "journal.jsonl").string(),
                      dataArg = data.string(), errFile = (work / "stderr.txt").string();
    const char* argv[] = {NEKONAZO_BINARY, "--headless", "--script", scriptArg.c_str(), "--journal", journalArg.c_str(),
                          "--data-dir", dataArg.c_str(), "--assets", NEKONAZO_TEST_ASSETS, nullptr};
    std::vector<char*> envp;
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    for (char** e = environ; *e != nullptr; ++e) envp.push_back(*e);
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    const int r = posix_spawn(&pid, NEKONAZO_BINARY, &actions, nullptr, const_cast<char**>(argv), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return r == 0 ? pid : -1;
}

// Waits for a started program; what it left. Journal lines that do not parse
// (the last one, cut by a kill) are left out.
inline Spawned Finish(const fs::path& work, pid_t pid) {
    Spawned r;
    r.pid = pid;
    if (pid > 0) ::waitpid(pid, &r.status, 0);
    r.err = ReadFile(work / "stderr.txt");
    std::ifstream in(work / "journal.jsonl");
    std::string line;
    while (std::getline(in, line)) {
        nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
        if (!j.is_discarded()) r.journal.push_back(std::move(j));
    }
    return r;
}

inline Spawned RunProgram(const fs::path& work, const fs::path& data, const std::string& script,
                          const std::vector<std::string>& env = {}) {
    const fs::path file = work / "script.txt";
    WriteFile(file, script);
    return Finish(work, StartProgram(work, data, file, env));
}

// From the title through the opening story, the map and the first riddle
// (a return from the background, the right answer) to the second riddle: the
// game itself writes its values, in a handful of frames.
inline const char* kStoreScript = R"(until-scene TitleScene
tap ButtonStart
until-scene MangaScene
wait 0.5
tap ButtonNext
wait 0.6
tap ButtonNext
wait 0.6
tap ButtonNext
wait 0.6
tap ButtonNext
wait 0.6
tap ButtonNext
until-scene MapScene
wait 0.5
tap Stage1
until-scene GameScene
frames 3
pause
resume
frames 2
type "ハリコミ"
tap ButtonAnswer
until-scene ResultScene
wait 0.4
tap ButtonNext
until-scene GameScene
pref-set Note "最後"
frames 2
)";

}  // namespace store_support
