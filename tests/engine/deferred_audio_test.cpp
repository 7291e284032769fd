// The sound device opened when first needed: never muted, never by a run
// that plays nothing, not before the first picture; what was played before
// it opened starts on it then, with its loop, volume, the master volume and
// a pause; where no device opens, clips keep their time silently.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/audio/DeferredAudio.h"

namespace {

// Runs engine::DeferredAudio against a fake device and checks when the device is opened and what
// reaches it. The fixture's Make passes in a factory that counts its calls in opens_ and returns a
// FakeDevice, or null to act as a machine without sound. FakeDevice writes into the fixture's
// Device, so a test can read the voices and calls from outside the backend that DeferredAudio
// owns. Sounds reach the device once two things have happened, in either order: AllowOpening was
// called and something was played.
struct Played {
    std::string file;
    bool loop = false;
    float volume = 0.0f;
    bool playing = true;
};

// A device that notes what it is asked.
struct Device {
    // In order of Play, and never shortened: a stopped voice stays in its place with playing set
    // to false, so an index keeps its meaning.
    std::vector<Played> voices;
    // Master volume and pauses only; what happens to a single voice is noted in its own entry.
    std::vector<std::string> calls;
};

class FakeDevice final : public engine::AudioBackend {
public:
    explicit FakeDevice(Device& d) : d_(d) {}
    int Play(const engine::AudioClip& clip, bool loop, float volume) override {
        d_.voices.push_back({clip.file.string(), loop, volume});
        // The first voice is 101, the second 102. Numbers this far from the indexes make a mix-up
        // between the two show; At and IsPlaying take the 101 off again.
        return static_cast<int>(d_.voices.size()) + 100;
    }
    void Stop(int voice) override { At(voice).playing = false; }
    void SetVoiceVolume(int voice, float volume) override { At(voice).volume = volume; }
    bool IsPlaying(int voice) const override { return d_.voices[static_cast<size_t>(voice - 101)].playing; }
    void SetMasterVolume(float volume) override { d_.calls.push_back("master " + std::to_string(volume)); }
    // Time does nothing here, so a voice on this device plays until it is stopped.
    void Tick(double) override {}
    void Suspend(bool suspended) override { d_.calls.push_back(suspended ? "suspend" : "resume"); }

private:
    // The index is not checked, so the voice must be one that Play returned.
    Played& At(int voice) { return d_.voices[static_cast<size_t>(voice - 101)]; }
    // Belongs to the fixture and must outlive this object.
    Device& d_;
};

class DeferredAudioTest : public ::testing::Test {
protected:
    engine::DeferredAudio Make(bool mute, bool deviceThere = true) {
        return engine::DeferredAudio(mute, [this, deviceThere]() -> std::unique_ptr<engine::AudioBackend> {
            // Counted before the device is known to be there, so opens_ holds the attempts, failed
            // ones included.
            ++opens_;
            if (!deviceThere) return nullptr;
            return std::make_unique<FakeDevice>(device_);
        });
    }
    static engine::AudioClip Clip(const std::string& file, double seconds) {
        engine::AudioClip c;
        c.file = file;
        c.length = seconds;
        return c;
    }
    Device device_;
    int opens_ = 0;
};

TEST_F(DeferredAudioTest, NothingPlayedOpensNothing) {
    for (bool mute : {false, true}) {
        engine::DeferredAudio audio = Make(mute);
        // Settings alone are no reason to open a device, even once opening is allowed.
        audio.SetMasterVolume(0.0f);
        audio.Suspend(true);
        audio.Suspend(false);
        audio.AllowOpening();
        EXPECT_FALSE(audio.deviceOpen());
    }
    EXPECT_EQ(opens_, 0);
}

TEST_F(DeferredAudioTest, MutedNeverOpensAndClipsKeepTheirTime) {
    engine::DeferredAudio audio = Make(true);
    audio.AllowOpening();
    audio.Tick(0.0);
    const int effect = audio.Play(Clip("se.wav", 1.0), false, 1.0f);
    const int music = audio.Play(Clip("bgm.wav", 2.0), true, 1.0f);
    EXPECT_TRUE(audio.IsPlaying(effect));
    // 1.5 lies past the 1.0 second effect and short of the 2.0 second music, so only the effect is
    // over.
    audio.Tick(1.5);
    EXPECT_FALSE(audio.IsPlaying(effect));
    EXPECT_TRUE(audio.IsPlaying(music));
    EXPECT_EQ(opens_, 0);
    EXPECT_FALSE(audio.deviceOpen());
}

TEST_F(DeferredAudioTest, WhatPlaysBeforeTheFirstPictureStartsOnTheDeviceAfterIt) {
    engine::DeferredAudio audio = Make(false);
    audio.SetMasterVolume(0.25f);
    const int music = audio.Play(Clip("bgm.wav", 2.0), true, 0.5f);
    const int stopped = audio.Play(Clip("gone.wav", 1.0), false, 1.0f);
    const int effect = audio.Play(Clip("se.wav", 1.0), false, 1.0f);
    // Stopped while still held, so it must not turn up on the device later: two voices are
    // expected there, not three.
    audio.Stop(stopped);
    audio.SetVoiceVolume(effect, 0.75f);
    // Held, not yet on a device: they count as playing.
    EXPECT_EQ(opens_, 0);
    EXPECT_TRUE(audio.IsPlaying(music));
    EXPECT_TRUE(audio.IsPlaying(effect));
    EXPECT_FALSE(audio.IsPlaying(stopped));

    audio.AllowOpening();
    EXPECT_EQ(opens_, 1);
    EXPECT_TRUE(audio.deviceOpen());
    ASSERT_EQ(device_.voices.size(), 2u);
    // The held voices start in the order they were played, the looped music first.
    EXPECT_EQ(device_.voices[0].file, "bgm.wav");
    EXPECT_TRUE(device_.voices[0].loop);
    EXPECT_FLOAT_EQ(device_.voices[0].volume, 0.5f);
    EXPECT_EQ(device_.voices[1].file, "se.wav");
    EXPECT_FALSE(device_.voices[1].loop);
    // The volume set while the voice was held, not the 1.0 it was played with.
    EXPECT_FLOAT_EQ(device_.voices[1].volume, 0.75f);
    // The master volume is passed on once, at opening. No suspend or resume comes with it, as
    // nothing was paused.
    EXPECT_EQ(device_.calls, std::vector<std::string>{"master " + std::to_string(0.25f)});

    // The voices the game holds are the device's now.
    audio.SetVoiceVolume(music, 0.1f);
    // The number handed out before the device opened still works, though the device has its own
    // number for the voice, 101.
    EXPECT_FLOAT_EQ(device_.voices[0].volume, 0.1f);
    audio.Stop(effect);
    EXPECT_FALSE(device_.voices[1].playing);
    EXPECT_FALSE(audio.IsPlaying(effect));
    EXPECT_TRUE(audio.IsPlaying(music));
    // Asking again is harmless: the device that is open is kept.
    audio.AllowOpening();
    EXPECT_EQ(opens_, 1);
}

TEST_F(DeferredAudioTest, AfterTheFirstPictureTheFirstSoundOpensTheDevice) {
    engine::DeferredAudio audio = Make(false);
    audio.AllowOpening();
    // Permission alone opens nothing while no sound is held.
    EXPECT_EQ(opens_, 0);
    const int effect = audio.Play(Clip("se.wav", 1.0), false, 0.5f);
    EXPECT_EQ(opens_, 1);
    ASSERT_EQ(device_.voices.size(), 1u);
    EXPECT_TRUE(audio.IsPlaying(effect));
    audio.Play(Clip("se2.wav", 1.0), false, 0.5f);
    EXPECT_EQ(opens_, 1);
    EXPECT_EQ(device_.voices.size(), 2u);
}

TEST_F(DeferredAudioTest, APauseBeforeTheDeviceOpensHoldsItsVoicesOnIt) {
    engine::DeferredAudio audio = Make(false);
    audio.Play(Clip("bgm.wav", 2.0), true, 1.0f);
    audio.Suspend(true);
    audio.AllowOpening();
    // The music is started, then held where it is, in the background.
    ASSERT_EQ(device_.voices.size(), 1u);
    // The pause is passed on at opening. No master volume was set in this test, so none is noted.
    EXPECT_EQ(device_.calls, std::vector<std::string>{"suspend"});
    audio.Suspend(false);
    audio.Suspend(true);
    EXPECT_EQ(device_.calls, (std::vector<std::string>{"suspend", "resume", "suspend"}));
}

TEST_F(DeferredAudioTest, WithoutADeviceHeldVoicesKeepTheirTimeSilently) {
    // Not muted, but the factory returns null.
    engine::DeferredAudio audio = Make(false, false);
    audio.Tick(0.0);
    const int music = audio.Play(Clip("bgm.wav", 2.0), true, 1.0f);
    const int effect = audio.Play(Clip("se.wav", 1.0), false, 1.0f);
    audio.AllowOpening();
    // The attempt was made and gave no device, which sets this apart from the muted case, where
    // opens_ stays 0.
    EXPECT_EQ(opens_, 1);
    EXPECT_FALSE(audio.deviceOpen());
    EXPECT_TRUE(audio.IsPlaying(effect));
    // The effect was played before the failed opening, and its time still runs out after it.
    audio.Tick(1.5);
    EXPECT_FALSE(audio.IsPlaying(effect));
    EXPECT_TRUE(audio.IsPlaying(music));
    // Tried once: later sounds are silent too.
    const int later = audio.Play(Clip("se.wav", 1.0), false, 1.0f);
    EXPECT_TRUE(audio.IsPlaying(later));
    EXPECT_EQ(opens_, 1);
}

}  // namespace
