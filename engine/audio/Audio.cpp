#include "engine/audio/Audio.h"

#include <array>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"

namespace engine {

namespace {
uint32_t Le32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}
uint16_t Le16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
}  // namespace

bool ReadWavInfo(const std::filesystem::path& file, AudioClip& clip) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::array<unsigned char, 12> riff{};
    if (!in.read(reinterpret_cast<char*>(riff.data()), riff.size())) return false;
    if (std::memcmp(riff.data(), "RIFF", 4) != 0 || std::memcmp(riff.data() + 8, "WAVE", 4) != 0) return false;
    uint32_t byteRate = 0;
    int rate = 0;
    int channels = 0;
    // Walk the chunks until the data chunk; its size gives the length.
    for (int guard = 0; guard < 64; ++guard) {
        std::array<unsigned char, 8> head{};
        if (!in.read(reinterpret_cast<char*>(head.data()), head.size())) return false;
        const uint32_t size = Le32(head.data() + 4);
        if (std::memcmp(head.data(), "fmt ", 4) == 0) {
            std::array<unsigned char, 16> fmt{};
            if (size < fmt.size() || !in.read(reinterpret_cast<char*>(fmt.data()), fmt.size())) return false;
            channels = Le16(fmt.data() + 2);
            rate = static_cast<int>(Le32(fmt.data() + 4));
            byteRate = Le32(fmt.data() + 8);
            in.seekg(static_cast<std::streamoff>(size - fmt.size() + (size & 1u)), std::ios::cur);
        } else if (std::memcmp(head.data(), "data", 4) == 0) {
            if (byteRate == 0) return false;
            clip.file = file;
            clip.sampleRate = rate;
            clip.channels = channels;
            clip.length = static_cast<double>(size) / static_cast<double>(byteRate);
            return true;
        } else {
            in.seekg(static_cast<std::streamoff>(size + (size & 1u)), std::ios::cur);
        }
    }
    return false;
}

// ------------------------------------------------------------ headless backend

int HeadlessAudio::Play(const AudioClip& clip, bool loop, float) {
    // Reuse the slot of a voice that has ended; the table is large enough for
    // every sound the game lets overlap.
    for (Voice& v : voices_) {
        if (v.id == 0 || (!v.loop && now_ >= v.end)) {
            v.id = next_++;
            v.end = now_ + clip.length;
            v.loop = loop;
            return v.id;
        }
    }
    return 0;
}

void HeadlessAudio::Stop(int voice) {
    for (Voice& v : voices_) {
        if (v.id == voice) v = Voice{};
    }
}

bool HeadlessAudio::IsPlaying(int voice) const {
    if (voice == 0) return false;
    for (const Voice& v : voices_) {
        if (v.id == voice) return v.loop || now_ < v.end;
    }
    return false;
}

// ------------------------------------------------------------ system and source

AudioSystem::AudioSystem(Engine& engine, AudioBackend& backend) : engine_(engine), backend_(backend) {}

void AudioSystem::SetVolume(float value) {
    volume_ = value;
    backend_.SetMasterVolume(value);
    engine_.Trace("volume", {{"value", value}});
}

void AudioSource::Play() {
    Stop();
    if (!clip) return;
    voice_ = engine().audio().backend().Play(*clip, loop, volume);
}

void AudioSource::Stop() {
    if (voice_ != 0) engine().audio().backend().Stop(voice_);
    voice_ = 0;
}

bool AudioSource::isPlaying() const { return voice_ != 0 && engine().audio().backend().IsPlaying(voice_); }

void AudioSource::SetVolume(float value) {
    volume = value;
    if (voice_ != 0) engine().audio().backend().SetVoiceVolume(voice_, value);
}

}  // namespace engine
