// Parser for the note strings of a track, e.g. "C4:1/2 E4 G4 (r:1 C5+E5:2)x2".
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

#include "score.hpp"

namespace synth {

class NotationError : public std::runtime_error {
public:
    NotationError(std::size_t offset, const std::string& message);

    // Byte offset into the parsed text where the problem was found.
    std::size_t offset() const noexcept { return offset_; }

private:
    std::size_t offset_ = 0;
};

struct ParsedNotes {
    std::vector<NoteEvent> events;
    double beats = 0.0;
};

// Parses a whole note string. Throws NotationError on malformed input or when
// the expanded result would hold more than max_events notes.
ParsedNotes parse_notes(const std::string& text, std::size_t max_events);

// Human-readable name of a (possibly fractional) MIDI note, e.g. "F#5".
std::string pitch_name(double midi);

}
