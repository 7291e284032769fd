#pragma once
// Sound on an output that plays whole decoded buffers and says when a voice
// has ended (a browser's WebAudio: engine/platform/web/WebAudioOut.h). Each
// clip file is decoded once and handed to the output as one buffer: decoded
// here (DecodeClip), or by the output itself where it has a decoder of its
// own that works away from the frame loop (a browser's): then a file it
// cannot decode is decoded here after all. Voices are numbered here, their
// state kept here: a voice plays from Play until the output says it ended,
// or until Stop. A looped voice never ends by itself. While suspended the
// output holds every voice where it is.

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
    // The output decodes clip files itself (UploadFile).
    virtual bool DecodesFiles() const { return false; }
    // Buffer `buffer` (a new number) is to hold the sound of `file` once the
    // output has decoded it; voices started on it before then start when it
    // is there. The output answers BufferAudio::FileDecoded(buffer, ok),
    // after which, when it could not decode the file, the buffer's sound
    // comes by Upload or never (Drop).
    virtual void UploadFile(int /*buffer*/, const std::filesystem::path& /*file*/) {}
    // No sound comes for `buffer`: voices waiting for it end as played.
    virtual void Drop(int /*buffer*/) {}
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
    // From the output: its decoding of `buffer`'s file ended, `ok` or not
    // (then the file is decoded here).
    void FileDecoded(int buffer, bool ok);
    // Voices playing now.
    size_t voices() const { return playing_.size(); }

private:
    // The buffer of `file`, decoded the first time; 0 when it cannot be.
    int Buffer(const std::filesystem::path& file);

    SampleOutput& out_;
    std::function<void(std::string_view)> error_;
    // Buffer of each file (0: could not be decoded).
    std::map<std::string, int> buffers_;
    // The file of each buffer the output is decoding.
    std::map<int, std::string> decoding_;
    std::map<int, bool> playing_;
    int nextBuffer_ = 1;
    int nextVoice_ = 1;
};

}  // namespace engine
