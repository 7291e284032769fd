/*
 * Plays clips from buffers loaded once per file and numbered here, while the output does the
 * actual sounding. Play obtains the buffer, then starts a new voice on it; playing_ maps each live
 * voice to whether it loops, and a voice leaves it through Stop or Ended.
 */
#include "engine/audio/BufferAudio.h"

#include <algorithm>

namespace engine {

BufferAudio::BufferAudio(SampleOutput& out, std::function<void(std::string_view)> error)
    : out_(out), error_(std::move(error)) {}

int BufferAudio::Buffer(const std::filesystem::path& file) {
    const std::string key = file.string();
    if (auto it = buffers_.find(key); it != buffers_.end()) return it->second;
    if (out_.DecodesFiles()) {
        const int buffer = nextBuffer_++;
        // Both entries are made before the upload, so FileDecoded finds them even if the output
        // reports back from within UploadFile.
        buffers_[key] = buffer;
        decoding_[buffer] = key;
        out_.UploadFile(buffer, file);
        return buffer;
    }
    Pcm pcm;
    const std::string why = DecodeClip(file, pcm);
    int buffer = 0;
    if (!why.empty()) {
        if (error_) error_("Sound " + key + " " + why + ": not played");
    } else if (pcm.frames > 0) {
        buffer = nextBuffer_++;
        out_.Upload(buffer, pcm);
    }
    // A failed or empty clip is remembered as 0, so later plays return at once without decoding or
    // reporting it again.
    buffers_[key] = buffer;
    return buffer;
}

void BufferAudio::FileDecoded(int buffer, bool ok) {
    const auto it = decoding_.find(buffer);
    if (it == decoding_.end()) return;
    const std::string key = it->second;
    decoding_.erase(it);
    if (ok) return;
    // The output couldn't decode the file, so it is decoded here and uploaded under the same
    // number, which voices may already be using.
    Pcm pcm;
    const std::string why = DecodeClip(key, pcm);
    if (why.empty() && pcm.frames > 0) {
        out_.Upload(buffer, pcm);
        return;
    }
    if (!why.empty() && error_) error_("Sound " + key + " " + why + ": not played");
    buffers_[key] = 0;
    out_.Drop(buffer);
}

int BufferAudio::Play(const AudioClip& clip, bool loop, float volume) {
    const int buffer = Buffer(clip.file);
    if (buffer == 0) return 0;
    const int voice = nextVoice_++;
    playing_[voice] = loop;
    out_.Start(voice, buffer, loop, std::clamp(volume, 0.0f, 1.0f));
    return voice;
}

void BufferAudio::Stop(int voice) {
    // Only a voice still listed reaches the output, so stopping twice or stopping 0 does nothing.
    if (playing_.erase(voice) != 0) out_.Stop(voice);
}

void BufferAudio::SetVoiceVolume(int voice, float volume) {
    if (playing_.count(voice) != 0) out_.SetVolume(voice, std::clamp(volume, 0.0f, 1.0f));
}

bool BufferAudio::IsPlaying(int voice) const { return playing_.count(voice) != 0; }

void BufferAudio::SetMasterVolume(float volume) { out_.SetMaster(std::clamp(volume, 0.0f, 1.0f)); }

void BufferAudio::Suspend(bool suspended) { out_.Suspend(suspended); }

void BufferAudio::Ended(int voice) {
    // A looped voice ends only by Stop; a late word of a stopped one is
    // not heard.
    auto it = playing_.find(voice);
    if (it != playing_.end() && !it->second) playing_.erase(it);
}

}  // namespace engine
