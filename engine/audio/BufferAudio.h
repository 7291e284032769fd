#pragma once
// Sound on an output that plays whole decoded buffers and says when a voice
// has ended (a browser's WebAudio: engine/platform/web/WebAudioOut.h). Each
// clip file is decoded once (DecodeClip) and handed to the output as one
// buffer; voices are numbered here, their state kept here: a voice plays from
// Play until the output says it ended, or until Stop. A looped voice never
// ends by itself. While suspended the output holds every voice where it is.

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "engine/audio/Audio.h"
#include "engine/audio/Decode.h"

namespace engine {

class SampleOutput {
public:
    virtual ~SampleOutput() = default;
    // Buffer `buffer` (a new number each time) holds `pcm` from now on.
    virtual void Upload(int buffer, const Pcm& pcm) = 0;
    // Starts `voice` on `buffer`; the output calls BufferAudio::Ended(voice)
    // when a voice that does not loop has played to its end.
    virtual void Start(int voice, int buffer, bool loop, float volume) = 0;
    virtual void Stop(int voice) = 0;
    virtual void SetVolume(int voice, float volume) = 0;
    virtual void SetMaster(float volume) = 0;
    virtual void Suspend(bool suspended) = 0;
};

class BufferAudio final : public AudioBackend {
public:
    // `error` hears, once per file, of a clip that cannot be decoded.
    BufferAudio(SampleOutput& out, std::function<void(std::string_view)> error);

    int Play(const AudioClip& clip, bool loop, float volume) override;
    void Stop(int voice) override;
    void SetVoiceVolume(int voice, float volume) override;
    bool IsPlaying(int voice) const override;
    void SetMasterVolume(float volume) override;
    void Tick(double) override {}
    void Suspend(bool suspended) override;

    // From the output: `voice` played to its end.
    void Ended(int voice);
    // Voices playing now.
    size_t voices() const { return playing_.size(); }

private:
    // The buffer of `file`, decoded the first time; 0 when it cannot be.
    int Buffer(const std::filesystem::path& file);

    SampleOutput& out_;
    std::function<void(std::string_view)> error_;
    // Buffer of each file (0: could not be decoded).
    std::map<std::string, int> buffers_;
    std::map<int, bool> playing_;
    int nextBuffer_ = 1;
    int nextVoice_ = 1;
};

}  // namespace engine
