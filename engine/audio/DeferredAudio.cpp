/*
 * Stands in front of a sound device that may not be open yet. While the state is Closed, Play
 * stores the clip as a held voice; Open then starts the held voices on the device, or on the
 * silent backend if there is none. Callers keep the ids given out here, which are mapped to the
 * backend's own, so an id stays good across the opening. Stop, volume and IsPlaying go through
 * that mapping.
 */
#include "engine/audio/DeferredAudio.h"

#include <algorithm>

#include "engine/core/Engine.h"

namespace engine {

DeferredAudio::DeferredAudio(bool mute, Opener open)
    : open_(std::move(open)), state_(mute ? State::Silent : State::Closed) {
    voices_.reserve(64);
}

DeferredAudio::~DeferredAudio() = default;

void DeferredAudio::AllowOpening() {
    allowed_ = true;
    if (state_ == State::Closed && std::any_of(voices_.begin(), voices_.end(), [](const Voice& v) { return v.held; })) {
        Open();
    }
}

void DeferredAudio::Open() {
    std::unique_ptr<AudioBackend> device = open_ ? open_() : nullptr;
    if (device) {
        device_ = std::move(device);
        state_ = State::Open;
        // Passed on only if someone set it; otherwise the device keeps its own starting volume.
        if (masterSet_) device_->SetMasterVolume(master_);
        if (Engine::HasCurrent()) Engine::Current().Log("Sound: the device is open");
    } else {
        state_ = State::Silent;
    }
    // What waited starts now, from its beginning.
    for (Voice& v : voices_) {
        if (!v.held) continue;
        v.inner = Inner().Play(v.clip, v.loop, v.volume);
        v.held = false;
        v.clip = AudioClip{};
    }
    // 0 means that the backend could not start the clip. Such a voice is forgotten, and its id
    // then counts as not playing.
    std::erase_if(voices_, [](const Voice& v) { return v.inner == 0; });
    // The device may open during a suspension. It is told after the held voices have started, so
    // that it has them when it suspends.
    if (device_ && suspended_) device_->Suspend(true);
}

DeferredAudio::Voice* DeferredAudio::Find(int id) {
    auto it = std::find_if(voices_.begin(), voices_.end(), [id](const Voice& v) { return v.id == id; });
    return it != voices_.end() ? &*it : nullptr;
}

const DeferredAudio::Voice* DeferredAudio::Find(int id) const {
    auto it = std::find_if(voices_.begin(), voices_.end(), [id](const Voice& v) { return v.id == id; });
    return it != voices_.end() ? &*it : nullptr;
}

int DeferredAudio::Play(const AudioClip& clip, bool loop, float volume) {
    // Voices that have ended are forgotten.
    std::erase_if(voices_, [this](const Voice& v) { return !v.held && !Inner().IsPlaying(v.inner); });
    if (state_ == State::Closed && allowed_) Open();
    Voice v;
    v.id = next_++;
    v.loop = loop;
    v.volume = volume;
    if (state_ == State::Closed) {
        v.held = true;
        v.clip = clip;
    } else {
        v.inner = Inner().Play(clip, loop, volume);
        if (v.inner == 0) return 0;
    }
    voices_.push_back(std::move(v));
    return voices_.back().id;
}

void DeferredAudio::Stop(int voice) {
    Voice* v = Find(voice);
    if (v == nullptr) return;
    if (!v->held) Inner().Stop(v->inner);
    // Find gives a pointer into the vector, so its distance from the start is the index to erase.
    voices_.erase(voices_.begin() + (v - voices_.data()));
}

void DeferredAudio::SetVoiceVolume(int voice, float volume) {
    Voice* v = Find(voice);
    if (v == nullptr) return;
    if (v->held) {
        v->volume = volume;
    } else {
        Inner().SetVoiceVolume(v->inner, volume);
    }
}

bool DeferredAudio::IsPlaying(int voice) const {
    const Voice* v = Find(voice);
    if (v == nullptr) return false;
    return v->held || Inner().IsPlaying(v->inner);
}

void DeferredAudio::SetMasterVolume(float volume) {
    master_ = volume;
    masterSet_ = true;
    if (device_) device_->SetMasterVolume(volume);
}

void DeferredAudio::Tick(double realtime) {
    silent_.Tick(realtime);
    if (device_) device_->Tick(realtime);
}

void DeferredAudio::Suspend(bool suspended) {
    // Remembered for a device that opens later.
    suspended_ = suspended;
    if (device_) device_->Suspend(suspended);
}

}  // namespace engine
