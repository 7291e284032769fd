#pragma once
// The journal: one JSON object per line, flushed line by line so that a run
// that is killed keeps everything written before.

#include <cstdio>
#include <string>

#include "engine/core/Engine.h"

namespace runner {

class Journal final : public engine::TraceSink {
public:
    // `-` or empty writes to standard output.
    explicit Journal(const std::string& path);
    ~Journal() override;
    Journal(const Journal&) = delete;
    Journal& operator=(const Journal&) = delete;

    bool ok() const { return file_ != nullptr; }
    // Why the file could not be opened, when it could not.
    const std::string& error() const { return error_; }
    void Event(uint64_t frame, std::string_view ev, const nlohmann::json& members) override;
    void Flush();

private:
    std::FILE* file_ = nullptr;
    bool owned_ = false;
    std::string line_;
    std::string error_;
};

// The dump tree of the loaded scene and of the objects that survive loads.
nlohmann::ordered_json DumpTree(const engine::Engine& engine);

}  // namespace runner
