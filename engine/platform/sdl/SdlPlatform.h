#pragma once
// The SDL2 backend: sound through SDL_mixer, addresses handed to the
// desktop's opener. The window itself is driven by the application.

#include <SDL2/SDL_mixer.h>

#include <map>
#include <string>

#include "engine/audio/Audio.h"
#include "engine/platform/Platform.h"

namespace engine {

class SdlAudio final : public AudioBackend {
public:
    // `mute` silences the output whatever the game sets.
    explicit SdlAudio(bool mute);
    ~SdlAudio() override;
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    bool ok() const { return open_; }
    int Play(const AudioClip& clip, bool loop, float volume) override;
    void Stop(int voice) override;
    void SetVoiceVolume(int voice, float volume) override;
    bool IsPlaying(int voice) const override;
    void SetMasterVolume(float volume) override;
    void Tick(double) override {}
    void Suspend(bool suspended) override;

private:
    Mix_Chunk* Chunk(const AudioClip& clip);
    bool open_ = false;
    bool mute_ = false;
    std::map<std::string, Mix_Chunk*> chunks_;
    // Voice id of each mixer channel (0: free).
    std::map<int, int> channelOf_;
    int next_ = 1;
};

class SdlPlatform final : public Platform {
public:
    // Debug lines reach standard error only with `echoLog` (they are always
    // in the trace); errors always do.
    SdlPlatform(bool mute, bool echoLog) : audio_(mute), echoLog_(echoLog) {}
    void Log(std::string_view text) override;
    void Error(std::string_view text) override;
    // Runs the desktop's opener (xdg-open) with the address as its one
    // argument: no shell ever sees it.
    void OpenURL(const std::string& url) override;
    // Without a sound device the game still keeps its clips' time, silently.
    AudioBackend& audio() override { return audio_.ok() ? static_cast<AudioBackend&>(audio_) : silent_; }

private:
    SdlAudio audio_;
    HeadlessAudio silent_;
    bool echoLog_ = false;
};

}  // namespace engine
