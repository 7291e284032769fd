#include "engine/platform/sdl/SdlPlatform.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

extern char** environ;

namespace engine {

namespace {
constexpr int kChannels = 32;
}

SdlAudio::SdlAudio(bool mute) : mute_(mute) {
    // Muted, no device is opened at all: the silent backend keeps the clips' time.
    if (mute_) return;
    if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
        std::fprintf(stderr, "nekonazo: no sound (%s)\n", Mix_GetError());
        return;
    }
    open_ = true;
    Mix_AllocateChannels(kChannels);
    Mix_MasterVolume(mute_ ? 0 : MIX_MAX_VOLUME);
}

SdlAudio::~SdlAudio() {
    if (!open_) return;
    Mix_HaltChannel(-1);
    for (auto& [k, c] : chunks_) Mix_FreeChunk(c);
    Mix_CloseAudio();
}

Mix_Chunk* SdlAudio::Chunk(const AudioClip& clip) {
    const std::string key = clip.file.string();
    if (auto it = chunks_.find(key); it != chunks_.end()) return it->second;
    Mix_Chunk* c = Mix_LoadWAV(key.c_str());
    chunks_[key] = c;
    return c;
}

int SdlAudio::Play(const AudioClip& clip, bool loop, float volume) {
    if (!open_) return 0;
    Mix_Chunk* c = Chunk(clip);
    if (c == nullptr) return 0;
    const int channel = Mix_PlayChannel(-1, c, loop ? -1 : 0);
    if (channel < 0) return 0;
    Mix_Volume(channel, static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME)));
    const int id = next_++;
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
    if (!open_ || mute_) return;
    Mix_MasterVolume(static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME)));
}

void SdlPlatform::Log(std::string_view text) {
    if (echoLog_) std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
}

void SdlPlatform::Error(std::string_view text) {
    std::fprintf(stderr, "nekonazo: %.*s\n", static_cast<int>(text.size()), text.data());
}

void SdlPlatform::OpenURL(const std::string& url) {
    // Only web addresses are handed on; anything else could make the opener
    // run a local file.
    if (url.rfind("https://", 0) != 0 && url.rfind("http://", 0) != 0 && url.rfind("market://", 0) != 0) {
        Error("not opened (not a web address): " + url);
        return;
    }
    // Reap openers that have finished since the last call.
    while (waitpid(-1, nullptr, WNOHANG) > 0) {
    }
    const char* argv[] = {"xdg-open", url.c_str(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
        Error("cannot open " + url + ": no xdg-open on this desktop");
        return;
    }
}

}  // namespace engine
