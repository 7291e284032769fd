#pragma once
// Audio clips, sources and the global output volume.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/Object.h"

namespace engine {

class Engine;

struct AudioClip {
    std::string name;
    std::filesystem::path file;
    double length = 0.0;
    int sampleRate = 0;
    int channels = 0;
};

// Reads what the engine keeps of an audio clip file: its length, rate and
// channels. The file is a PCM WAV or an Ogg Vorbis stream, told apart by its
// first bytes; an Ogg file is read whole, every page checked, and its length
// is the sample count of its last page. Returns an empty string and fills
// `clip`, or says why the file cannot be used (and leaves `clip` alone).
std::string ReadClipInfo(const std::filesystem::path& file, AudioClip& clip);

// What the platform does with sound. Voices are numbered by the backend.
class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    virtual int Play(const AudioClip& clip, bool loop, float volume) = 0;
    virtual void Stop(int voice) = 0;
    virtual void SetVoiceVolume(int voice, float volume) = 0;
    virtual bool IsPlaying(int voice) const = 0;
    virtual void SetMasterVolume(float volume) = 0;
    // Unscaled time of the frame about to run; the headless backend keeps
    // its clips' time with it.
    virtual void Tick(double realtime) = 0;
    // While the application is in the background its sound holds where it
    // is and goes on from there when it comes back. A held voice still
    // counts as playing.
    virtual void Suspend(bool suspended) { (void)suspended; }
};

// Silent, but keeps time: a clip plays for its real length.
class HeadlessAudio final : public AudioBackend {
public:
    int Play(const AudioClip& clip, bool loop, float volume) override;
    void Stop(int voice) override;
    void SetVoiceVolume(int, float) override {}
    bool IsPlaying(int voice) const override;
    void SetMasterVolume(float) override {}
    void Tick(double realtime) override { now_ = realtime; }

private:
    struct Voice {
        int id = 0;
        double end = 0.0;
        bool loop = false;
    };
    double now_ = 0.0;
    int next_ = 1;
    Voice voices_[64] = {};
};

class AudioSystem {
public:
    AudioSystem(Engine& engine, AudioBackend& backend);
    // The global output volume (0 to 1); every change is traced.
    float volume() const { return volume_; }
    void SetVolume(float value);
    AudioBackend& backend() { return backend_; }

private:
    Engine& engine_;
    AudioBackend& backend_;
    float volume_ = 1.0f;
};

class AudioSource final : public Component {
    ENGINE_COMPONENT(AudioSource)
public:
    std::shared_ptr<const AudioClip> clip;
    bool loop = false;
    float volume = 1.0f;

    void Play();
    void Stop();
    bool isPlaying() const;
    void SetVolume(float value);
    void OnDestroy() override { Stop(); }

private:
    int voice_ = 0;
};

}  // namespace engine
