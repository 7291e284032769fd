#pragma once
// The sound service: music, effects and voices by name, each a player
// object under one root that survives scene loads, and the sound switch.

#include <map>
#include <string>

#include "engine/core/Object.h"

namespace engine {
class AudioSource;
struct AudioClip;
}

namespace game {

class SoundPlayer;

enum class SoundKind { BGM, SE, Voice };

class Sound {
public:
    static inline engine::Transform* parent = nullptr;
    // Registries keyed by file name (BGM, SE) or character name (Voice). A
    // one-shot player that finished leaves its key; the reference then reads null.
    static inline std::map<std::string, engine::ObjectRef> BGM;
    static inline std::map<std::string, engine::ObjectRef> SE;
    static inline std::map<std::string, engine::ObjectRef> Voice;
    static inline float masterVolume = 1.0f;
    static inline bool isLipAnimation = false;
    static inline bool _isEnable = true;
    static inline bool isInitialized = false;
    // The music last asked for by PlayBGM, kept while it is stopped: the
    // music of the screen that is up, to come back after a full-screen ad.
    static inline std::string lastBGM;

    static bool isEnable() { return _isEnable; }

    static void Initialize();
    static void PlayBGM(const std::string& fileName, float volume);
    static void StopBGM(float fadeTime);
    static void PlaySE(const std::string& fileName, float volume);
    static void StopSE(const std::string& fileName);
    static void StopAllSE();
    static void PlayVoice(const std::string& characterName, const std::string& fileName, float volume);
    static void StopVoice(const std::string& characterName);
    static void StopAllVoice();
    static void StopAllSound();
    static void SetSoundEnable();
    static void SetSoundDisable();

    static void ResetStatics();

private:
    static SoundPlayer* Create(SoundKind kind, const std::string& objectName, const std::string& fileName);
};

class SoundPlayer final : public engine::Component {
    ENGINE_COMPONENT(SoundPlayer)
public:
    static constexpr float autoDestroyWait = 0.5f;
    engine::AudioSource* audioSource = nullptr;
    SoundKind kind = SoundKind::SE;
    std::string soundName;

    void Play(std::shared_ptr<const engine::AudioClip> clip, float volume, bool isLoop);
    void FadeOut(float fadeTime);
    void Stop();
    engine::Task AutoDestroy();
};

}  // namespace game
