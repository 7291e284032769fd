// Turns a validated Score into 16-bit PCM samples.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "score.hpp"

namespace synth {

struct Rendered {
    // Interleaved when there are two channels.
    std::vector<std::int16_t> samples;
    std::size_t frames = 0;
    // Peak of the final output, 1.0 being full scale.
    double peak = 0.0;
};

// Renders the whole score. Throws SourceError when the mix would clip.
Rendered render(const Score& score);

}
