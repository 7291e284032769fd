#pragma once
// The browser's sound output: WebAudio buffers and sources under one master
// gain. Browsers start an AudioContext silent until the player first taps or
// types on the page: Unlock, called on that first event, lets it play (unless
// the game is in the background, when it stays suspended until it is back).
// Clip files are decoded by the browser (decodeAudioData, on a thread of its
// own: a piece of music takes tens of milliseconds to decode, too long for a
// frame); where there is no WebAudio (node) nothing plays and BufferAudio
// decodes them itself, as it does a file the browser cannot decode.

#include "engine/audio/BufferAudio.h"

namespace engine {

class WebAudioOut final : public SampleOutput {
public:
    WebAudioOut();
    ~WebAudioOut() override;
    WebAudioOut(const WebAudioOut&) = delete;
    WebAudioOut& operator=(const WebAudioOut&) = delete;

    // Where the ends of voices go.
    void Listen(BufferAudio* audio);
    // The player's first tap or key on the page.
    void Unlock();

    void Upload(int buffer, const Pcm& pcm) override;
    bool DecodesFiles() const override { return decodes_; }
    void UploadFile(int buffer, const std::filesystem::path& file) override;
    void Drop(int buffer) override;
    void Start(int voice, int buffer, bool loop, float volume) override;
    void Stop(int voice) override;
    void SetVolume(int voice, float volume) override;
    void SetMaster(float volume) override;
    void Suspend(bool suspended) override;

private:
    bool decodes_ = false;
};

}  // namespace engine
