#pragma once
// A clip file decoded whole, for a sound output that plays samples handed to
// it (a browser's WebAudio buffers). Reads the same files as ReadClipInfo:
// 8- or 16-bit PCM WAV, and Ogg Vorbis, decoded with libvorbis.

#include <filesystem>
#include <string>
#include <vector>

namespace engine {

struct Pcm {
    int sampleRate = 0;
    int channels = 0;
    size_t frames = 0;
    // Planar: channel c's samples are [c * frames, (c + 1) * frames), in -1..1.
    std::vector<float> samples;
};

// Empty and `out` filled, or why the file cannot be played (`out` left empty).
std::string DecodeClip(const std::filesystem::path& file, Pcm& out);

}  // namespace engine
