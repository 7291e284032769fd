// Writer for 16-bit PCM RIFF/WAVE files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace synth {

// Writes interleaved samples. The file is first written beside the target
// and then renamed, so a failed run never leaves a half-written WAV behind.
// Throws std::runtime_error when the file cannot be written.
void write_wav(const std::filesystem::path& path, const std::vector<std::int16_t>& samples, int rate, int channels);

}
