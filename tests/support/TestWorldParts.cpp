// The parts of TestWorld.h that need no game world: the journal kept in
// memory and the temporary folder. The WebAssembly build's tests have these
// without the app's Session.

#include "tests/support/TestWorld.h"

#include <unistd.h>

#include <atomic>
#include <random>

namespace testing_support {

std::vector<Event> MemoryJournal::Of(const std::string& ev) const {
    std::vector<testing_support::Event> out;
    for (const auto& e : events) {
        if (e.ev == ev) out.push_back(e);
    }
    return out;
}

std::vector<std::string> MemoryJournal::Logs() const {
    std::vector<std::string> out;
    for (const auto& e : events) {
        if (e.ev == "log") out.push_back(e.members["text"].get<std::string>());
    }
    return out;
}

TempDir::TempDir() {
    static std::atomic<int> counter{0};
    std::random_device rd;
    path_ = std::filesystem::temp_directory_path() /
            ("nekonazo-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" + std::to_string(rd()));
    std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

}  // namespace testing_support
