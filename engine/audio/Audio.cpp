/*
 * Plays clips through a replaceable backend. An AudioSource keeps the number of its current voice
 * and passes it back to stop, query or adjust that voice; 0 means no voice throughout. The
 * headless backend makes no sound and works out from the clock given to Tick whether a voice has
 * ended.
 */
#include "engine/audio/Audio.h"

#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"

namespace engine {

// ------------------------------------------------------------ headless backend

int HeadlessAudio::Play(const AudioClip& clip, bool loop, float) {
    // Reuse the slot of a voice that has ended; the table is large enough for
    // every sound the game lets overlap.
    for (Voice& v : voices_) {
        // A 2-second clip started at 10.0 frees its slot at 12.0. A looped voice keeps its slot
        // until Stop.
        if (v.id == 0 || (!v.loop && now_ >= v.end)) {
            v.id = next_++;
            v.end = now_ + clip.length;
            v.loop = loop;
            return v.id;
        }
    }
    // All slots are busy: the sound is dropped, and the source sees no voice.
    return 0;
}

void HeadlessAudio::Stop(int voice) {
    for (Voice& v : voices_) {
        if (v.id == voice) v = Voice{};
    }
}

bool HeadlessAudio::IsPlaying(int voice) const {
    if (voice == 0) return false;
    for (const Voice& v : voices_) {
        if (v.id == voice) return v.loop || now_ < v.end;
    }
    return false;
}

// ------------------------------------------------------------ system and source

AudioSystem::AudioSystem(Engine& engine, AudioBackend& backend) : engine_(engine), backend_(backend) {}

void AudioSystem::SetVolume(float value) {
    volume_ = value;
    backend_.SetMasterVolume(value);
    engine_.Trace("volume", {{"value", value}});
}

void AudioSource::Play() {
    // A source has at most one voice, so a replay cuts off the previous one, even when no clip is
    // set.
    Stop();
    if (!clip) return;
    voice_ = engine().audio().backend().Play(*clip, loop, volume);
}

void AudioSource::Stop() {
    if (voice_ != 0) engine().audio().backend().Stop(voice_);
    voice_ = 0;
}

bool AudioSource::isPlaying() const { return voice_ != 0 && engine().audio().backend().IsPlaying(voice_); }

void AudioSource::SetVolume(float value) {
    volume = value;
    if (voice_ != 0) engine().audio().backend().SetVoiceVolume(voice_, value);
}

}  // namespace engine
