#pragma once
// The browser's sound output: WebAudio buffers and sources under one master
// gain. Browsers start an AudioContext silent until the player first taps or
// types on the page: Unlock, called on that first event, lets it play (unless
// the game is in the background, when it stays suspended until it is back).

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
    void Start(int voice, int buffer, bool loop, float volume) override;
    void Stop(int voice) override;
    void SetVolume(int voice, float volume) override;
    void SetMaster(float volume) override;
    void Suspend(bool suspended) override;
};

}  // namespace engine
