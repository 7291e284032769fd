/*
 * Plays named sounds by giving each one its own game object, with a SoundPlayer and an audio
 * source. The static Sound functions stop what the new sound replaces, create a player, enter it
 * in a registry, trace it and start it. One-shot players destroy themselves when their clip is
 * over, while looping music lasts until it is stopped. Stopping goes through the registry to the
 * player, which traces and destroys itself, and then the entry is removed. The sound switch works
 * on the engine's overall volume and is remembered in the prefs.
 */
#include "sound/Sound.h"

#include <nlohmann/json.hpp>

#include "engine/audio/Audio.h"
#include "engine/core/Engine.h"
#include "engine/prefs/Prefs.h"
#include "engine/scene/Resources.h"

namespace game {

namespace {
// Gives the word used in the sound-stop trace. The return after the switch only serves a value
// outside the enum.
const char* KindName(SoundKind k) {
    switch (k) {
        case SoundKind::BGM:
            return "bgm";
        case SoundKind::SE:
            return "se";
        case SoundKind::Voice:
            return "voice";
    }
    return "se";
}

// An object already marked for destruction counts as gone. Otherwise a player stopped a moment ago
// could be stopped again and traced twice.
SoundPlayer* PlayerOf(const engine::ObjectRef& ref) {
    engine::GameObject* o = ref.get();
    if (o == nullptr || o->pendingDestroy()) return nullptr;
    return o->GetComponent<SoundPlayer>();
}
}  // namespace

// Only forgets: player objects are not destroyed and the engine's volume is left alone. With
// isInitialized false, the next Initialize builds a new root.
void Sound::ResetStatics() {
    parent = nullptr;
    BGM.clear();
    SE.clear();
    Voice.clear();
    masterVolume = 1.0f;
    isLipAnimation = false;
    _isEnable = true;
    isInitialized = false;
    lastBGM.clear();
}

void Sound::Initialize() {
    if (isInitialized) return;
    engine::Engine& e = engine::Engine::Current();
    engine::GameObject& root = e.CreateObject("Sound");
    parent = &root.transform();
    e.DontDestroyOnLoad(root);
    BGM.clear();
    SE.clear();
    Voice.clear();
    // A missing pref reads as 1, so sound is on at first start; a stored value other than 1 means
    // off. The engine's volume is touched only in the off case.
    _isEnable = e.prefs().GetInt("Sound_enable", 1) == 1;
    if (!_isEnable) e.audio().SetVolume(0.0f);
    isInitialized = true;
}

SoundPlayer* Sound::Create(SoundKind kind, const std::string& objectName, const std::string& fileName) {
    engine::Engine& e = engine::Engine::Current();
    engine::GameObject& o = e.CreateObject(objectName);
    // Before Initialize there is no root, so the player is left without a parent.
    if (parent != nullptr) o.SetParent(&parent->gameObject());
    SoundPlayer& p = o.AddComponent<SoundPlayer>();
    p.kind = kind;
    p.soundName = fileName;
    return &p;
}

void Sound::PlayBGM(const std::string& fileName, float volume) {
    // Set before the early return, so the name is remembered even when that tune is already
    // registered. In that case the playing tune goes on and the new volume is ignored.
    lastBGM = fileName;
    if (BGM.count(fileName) != 0) return;
    // Must come before the new player is registered: StopBGM stops every registered tune and
    // empties the registry, which would take the new one with it.
    StopBGM(0.2f);
    SoundPlayer* p = Create(SoundKind::BGM, "BGM_" + fileName, fileName);
    BGM[fileName] = engine::ObjectRef(&p->gameObject());
    engine::Engine& e = engine::Engine::Current();
    e.Trace("bgm", {{"name", fileName}, {"volume", volume}});
    p->Play(e.resources().LoadClip("Sounds/BGM/" + fileName), volume, true);
}

void Sound::StopBGM(float fadeTime) {
    for (auto& [name, ref] : BGM) {
        if (SoundPlayer* p = PlayerOf(ref)) p->FadeOut(fadeTime);
    }
    // lastBGM is left as it is, so the caller can still start the same tune again.
    BGM.clear();
}

void Sound::PlaySE(const std::string& fileName, float volume) {
    // Only the effect of the same name is replaced; effects with other names go on together.
    // Voices are all cut.
    StopSE(fileName);
    StopAllVoice();
    SoundPlayer* p = Create(SoundKind::SE, "SE_" + fileName, fileName);
    SE[fileName] = engine::ObjectRef(&p->gameObject());
    engine::Engine& e = engine::Engine::Current();
    e.Trace("se", {{"name", fileName}, {"volume", volume}});
    p->Play(e.resources().LoadClip("Sounds/SE/" + fileName), volume, false);
}

void Sound::StopSE(const std::string& fileName) {
    auto it = SE.find(fileName);
    if (it == SE.end()) return;
    if (SoundPlayer* p = PlayerOf(it->second)) p->FadeOut(0.5f);
    SE.erase(it);
}

void Sound::StopAllSE() {
    for (auto& [name, ref] : SE) {
        if (SoundPlayer* p = PlayerOf(ref)) p->FadeOut(0.5f);
    }
    SE.clear();
}

void Sound::PlayVoice(const std::string& characterName, const std::string& fileName, float volume) {
    // One voice at a time, whoever speaks: the key is the character, but the voices of all
    // characters are stopped first.
    StopAllVoice();
    SoundPlayer* p = Create(SoundKind::Voice, "Voice_" + fileName, fileName);
    Voice[characterName] = engine::ObjectRef(&p->gameObject());
    engine::Engine& e = engine::Engine::Current();
    e.Trace("voice", {{"character", characterName}, {"name", fileName}, {"volume", volume}});
    p->Play(e.resources().LoadClip("Sounds/Voise/" + fileName), volume, false);
    isLipAnimation = true;
}

void Sound::StopVoice(const std::string& characterName) {
    auto it = Voice.find(characterName);
    if (it == Voice.end()) return;
    if (SoundPlayer* p = PlayerOf(it->second)) p->FadeOut(0.0f);
    Voice.erase(it);
}

void Sound::StopAllVoice() {
    for (auto& [name, ref] : Voice) {
        if (SoundPlayer* p = PlayerOf(ref)) p->FadeOut(0.0f);
    }
    Voice.clear();
}

void Sound::StopAllSound() {
    StopBGM(0.5f);
    StopAllSE();
    StopAllVoice();
}

void Sound::SetSoundEnable() {
    engine::Engine& e = engine::Engine::Current();
    _isEnable = true;
    // The switch changes volume only. Sounds started while it is off still get players and traces,
    // and become audible if it is turned on before they end.
    e.audio().SetVolume(1.0f);
    e.Log("音出る");
    e.prefs().SetInt("Sound_enable", 1);
}

void Sound::SetSoundDisable() {
    engine::Engine& e = engine::Engine::Current();
    _isEnable = false;
    e.audio().SetVolume(0.0f);
    e.Log("音出ない");
    e.prefs().SetInt("Sound_enable", 0);
}

// ------------------------------------------------------------ player

void SoundPlayer::Play(std::shared_ptr<const engine::AudioClip> clip, float volume, bool isLoop) {
    audioSource = &gameObject().AddComponent<engine::AudioSource>();
    audioSource->loop = isLoop;
    audioSource->clip = std::move(clip);
    // The product is taken once, at the start: masterVolume 0.5 and volume 0.8 give 0.4. Changing
    // masterVolume later does not by itself alter this source.
    audioSource->volume = Sound::masterVolume * volume;
    audioSource->Play();
    // A looping clip has no end to wait for, so its player goes only through Stop.
    if (!isLoop) StartCoroutine(AutoDestroy());
}

engine::Task SoundPlayer::AutoDestroy() {
    // Looks every autoDestroyWait seconds, so the object can outlive its clip by about half a
    // second: a 1.2 s clip is found finished at about 1.5 s. This path traces no sound-stop, which
    // marks only sounds that were cut.
    while (true) {
        if (audioSource == nullptr || !audioSource->isPlaying()) {
            Sound::isLipAnimation = false;
            engine().Destroy(gameObject());
            co_return;
        }
        co_await engine::WaitSeconds{autoDestroyWait};
    }
}

void SoundPlayer::Stop() {
    if (audioSource != nullptr) {
        audioSource->loop = false;
        audioSource->Stop();
    }
    engine().Trace("sound-stop", {{"kind", KindName(kind)}, {"name", soundName}});
    engine().Destroy(gameObject());
}

// The sound ends at once; the registries have already let the player go.
void SoundPlayer::FadeOut(float) { Stop(); }

}  // namespace game
