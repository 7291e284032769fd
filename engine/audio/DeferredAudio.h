#pragma once
// Sound whose device is opened when it is first needed. Opening a sound
// device (and loading what drives it) can take longer than a frame, so it is
// not done before the application's first picture is on screen, and not at
// all by a run that plays nothing. Until then voices are held: they count as
// playing, keep their volume, and start on the device when it opens. Muted,
// or where no device opens, voices keep their clips' time silently, as the
// headless backend does.

#include <functional>
#include <memory>
#include <vector>

#include "engine/audio/Audio.h"

namespace engine {

class DeferredAudio final : public AudioBackend {
public:
    // Opens the device; null when there is none (it has said why).
    using Opener = std::function<std::unique_ptr<AudioBackend>()>;

    // `mute`: the device is never opened.
    DeferredAudio(bool mute, Opener open);
    ~DeferredAudio() override;
    DeferredAudio(const DeferredAudio&) = delete;
    DeferredAudio& operator=(const DeferredAudio&) = delete;

    // The first picture is on screen: the device opens now when voices wait
    // for it, else on the first Play.
    void AllowOpening();
    // Whether the device is open.
    bool deviceOpen() const { return device_ != nullptr; }

    int Play(const AudioClip& clip, bool loop, float volume) override;
    void Stop(int voice) override;
    void SetVoiceVolume(int voice, float volume) override;
    bool IsPlaying(int voice) const override;
    void SetMasterVolume(float volume) override;
    void Tick(double realtime) override;
    void Suspend(bool suspended) override;

private:
    enum class State { Closed, Open, Silent };
    struct Voice {
        int id = 0;
        // The voice of the device or of the silent backend; 0 while held.
        int inner = 0;
        bool held = false;
        // What a held voice plays once the device is open.
        AudioClip clip;
        bool loop = false;
        float volume = 1.0f;
    };
    void Open();
    AudioBackend& Inner() { return device_ ? *device_ : static_cast<AudioBackend&>(silent_); }
    const AudioBackend& Inner() const { return device_ ? *device_ : static_cast<const AudioBackend&>(silent_); }
    Voice* Find(int id);
    const Voice* Find(int id) const;

    Opener open_;
    State state_ = State::Closed;
    bool allowed_ = false;
    bool suspended_ = false;
    bool masterSet_ = false;
    float master_ = 1.0f;
    std::unique_ptr<AudioBackend> device_;
    HeadlessAudio silent_;
    std::vector<Voice> voices_;
    int next_ = 1;
};

}  // namespace engine
