#pragma once
// The SDL2 backend: sound through SDL_mixer, addresses and shared messages
// handed to the desktop's opener. The window itself is driven by the application.
//
// SDL_mixer and the many libraries it brings (decoders, sound servers) are
// loaded only when the sound device is opened (see DeferredAudio): from the
// module libnekonazo_sound.so beside the program (MixerAudio.cpp), so that
// a start, and a silent run, go without them.

#include <string>

#include "engine/audio/DeferredAudio.h"
#include "engine/platform/Platform.h"

namespace engine {

// The module's one entry: opens the sound device and returns the backend
// playing on it, or null with the reason in `why` (at most `size` bytes).
using OpenSoundDeviceFn = AudioBackend* (*)(char* why, unsigned size);
inline constexpr const char* kSoundModule = "libnekonazo_sound.so";
inline constexpr const char* kOpenSoundDevice = "nekonazo_open_sound_device";

class SdlPlatform final : public Platform {
public:
    // Debug lines reach standard error only with `echoLog` (they are always
    // in the trace); errors always do. `mute` never opens a sound device.
    // A message shared goes to the desktop's browser, on the page
    // `sharePage` that posts it.
    SdlPlatform(bool mute, bool echoLog, std::string sharePage);
    void Log(std::string_view text) override;
    void Error(std::string_view text) override;
    // Runs the desktop's opener (xdg-open) with the address as its one
    // argument: no shell ever sees it.
    void OpenURL(const std::string& url) override;
    void Share(const std::string& text, const std::string& url) override;
    // Without a sound device the game still keeps its clips' time, silently.
    AudioBackend& audio() override { return audio_; }
    DeferredAudio& sound() { return audio_; }

private:
    DeferredAudio audio_;
    bool echoLog_ = false;
    std::string sharePage_;
};

}  // namespace engine
