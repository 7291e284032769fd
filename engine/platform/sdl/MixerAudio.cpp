// The sound device, through SDL_mixer: built as the module
// libnekonazo_sound.so, which the program loads when it first opens the
// device (engine/platform/sdl/SdlPlatform.h).

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <type_traits>

#include "engine/audio/Audio.h"
#include "engine/platform/sdl/SdlPlatform.h"

namespace engine {

namespace {

// Plays sound clips on SDL_mixer channels and gives callers voice ids instead of channel numbers.
// The exported function at the end makes the backend and hands it over only when Open succeeds;
// otherwise it writes SDL's reason into the caller's buffer. Play takes a clip's decoded chunk
// from a cache keyed by path, starts it on a free channel and notes the new id against that
// channel. Stop, SetVoiceVolume and IsPlaying search that map for the id, so an id whose channel
// has since been reused is simply not found.
constexpr int kChannels = 32;

class SdlAudio final : public AudioBackend {
public:
    SdlAudio() = default;
    ~SdlAudio() override;
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    // Opens the device; false (with SDL's reason) when there is none.
    bool Open();
    int Play(const AudioClip& clip, bool loop, float volume) override;
    void Stop(int voice) override;
    void SetVoiceVolume(int voice, float volume) override;
    bool IsPlaying(int voice) const override;
    void SetMasterVolume(float volume) override;
    void Tick(double) override {}
    void Suspend(bool suspended) override;

private:
    Mix_Chunk* Chunk(const AudioClip& clip);
    bool subsystem_ = false;
    bool open_ = false;
    std::map<std::string, Mix_Chunk*> chunks_;
    // Voice id of each mixer channel (0: free).
    std::map<int, int> channelOf_;
    // Ids start at 1 because 0 is what Play returns on failure and what marks a free channel.
    int next_ = 1;
};

bool SdlAudio::Open() {
    // The window opens SDL without its sound: that is set up here, when
    // something is first played.
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    // Noted before the mixer is opened, so the destructor shuts the subsystem down even when
    // Mix_OpenAudio fails.
    subsystem_ = true;
    // 1024 frames at 44100 a second make each mixed buffer about 23 ms long.
    if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) return false;
    open_ = true;
    Mix_AllocateChannels(kChannels);
    Mix_MasterVolume(MIX_MAX_VOLUME);
    return true;
}

SdlAudio::~SdlAudio() {
    if (open_) {
        // Order matters: channels stop before the chunks they read are freed, and the chunks go
        // before the mixer that made them closes.
        Mix_HaltChannel(-1);
        for (auto& [k, c] : chunks_) Mix_FreeChunk(c);
        Mix_CloseAudio();
    }
    if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

Mix_Chunk* SdlAudio::Chunk(const AudioClip& clip) {
    const std::string key = clip.file.string();
    if (auto it = chunks_.find(key); it != chunks_.end()) return it->second;
    Mix_Chunk* c = Mix_LoadWAV(key.c_str());
    // A failed load is kept as null too, so a bad file is tried once and not at each Play.
    chunks_[key] = c;
    return c;
}

int SdlAudio::Play(const AudioClip& clip, bool loop, float volume) {
    if (!open_) return 0;
    Mix_Chunk* c = Chunk(clip);
    if (c == nullptr) return 0;
    const int channel = Mix_PlayChannel(-1, c, loop ? -1 : 0);
    if (channel < 0) return 0;
    // Set for each sound, since a channel keeps the volume of the one before. With a maximum of
    // 128, 0.5 gives 64.
    Mix_Volume(channel, static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME)));
    const int id = next_++;
    // Replaces the id of the sound that last ran here.
    channelOf_[channel] = id;
    return id;
}

void SdlAudio::Stop(int voice) {
    for (auto& [channel, id] : channelOf_) {
        if (id == voice) {
            Mix_HaltChannel(channel);
            id = 0;
        }
    }
}

void SdlAudio::SetVoiceVolume(int voice, float volume) {
    for (const auto& [channel, id] : channelOf_) {
        if (id == voice) Mix_Volume(channel, static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME)));
    }
}

bool SdlAudio::IsPlaying(int voice) const {
    for (const auto& [channel, id] : channelOf_) {
        if (id == voice) return Mix_Playing(channel) != 0;
    }
    return false;
}

void SdlAudio::Suspend(bool suspended) {
    if (!open_) return;
    if (suspended) {
        Mix_Pause(-1);
    } else {
        Mix_Resume(-1);
    }
}

void SdlAudio::SetMasterVolume(float volume) {
    if (!open_) return;
    Mix_MasterVolume(static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME)));
}

}  // namespace

}  // namespace engine

extern "C" __attribute__((visibility("default"))) engine::AudioBackend* nekonazo_open_sound_device(char* why,
                                                                                                  unsigned size) {
    auto audio = std::make_unique<engine::SdlAudio>();
    if (audio->Open()) return audio.release();
    // Read while the backend still exists: its destructor, which makes further SDL calls, runs
    // after the return.
    if (why != nullptr && size > 0) std::snprintf(why, size, "%s", SDL_GetError());
    return nullptr;
}

static_assert(std::is_same_v<decltype(&nekonazo_open_sound_device), engine::OpenSoundDeviceFn>);
