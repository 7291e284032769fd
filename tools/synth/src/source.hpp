// Reads and validates a JSON sound source into a Score.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

#include "score.hpp"

namespace synth {

// A problem with a source file. field() names the offending field as a path
// such as "instruments.lead.attack" or "tracks[1].notes"; it is empty when the
// problem concerns the file as a whole.
class SourceError : public std::runtime_error {
public:
    SourceError(std::string field, const std::string& message);

    const std::string& field() const noexcept { return field_; }

private:
    std::string field_;
};

// Parses source text. Throws SourceError.
Score read_source(const std::string& text);

// Reads a file and parses it. Throws SourceError.
Score load_source(const std::filesystem::path& path);

}
