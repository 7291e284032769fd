// The sound service: music, effects and voices by name, their registries,
// one-shot players that remove themselves, and the sound switch. The clips
// are silent WAV files of known length written for each test.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "boot/LayoutController.h"
#include "engine/audio/Audio.h"
#include "engine/prefs/Prefs.h"
#include "sound/Sound.h"
#include "tests/game/GameTestSupport.h"

namespace {

using game::Sound;
using game::SoundPlayer;
using game_test::EventsSince;
using game_test::InFrame;
using game_test::TempDir;
using game_test::TestWorld;

// The build's scenes plus clips: music 2 s; effects "pyoko" 0.1 s, "answer"
// and "long" 3 s; voices 3 s.
class SoundAssets {
public:
    // Each clip name is its file name without the extension, in a folder per kind. Voices go under
    // "Voise", spelled that way on disk, so the folder name has to stay as it is.
    SoundAssets() {
        game_test::CopyBuildScenes(dir.path());
        const auto s = dir.path() / "Sounds";
        game_test::WriteWav(s / "BGM" / "Title.wav", 2.0);
        game_test::WriteWav(s / "BGM" / "Map.wav", 2.0);
        game_test::WriteWav(s / "SE" / "pyoko.wav", 0.1);
        game_test::WriteWav(s / "SE" / "answer.wav", 3.0);
        game_test::WriteWav(s / "SE" / "long.wav", 3.0);
        game_test::WriteWav(s / "Voise" / "meow.wav", 3.0);
        game_test::WriteWav(s / "Voise" / "woof.wav", 3.0);
    }
    TempDir dir;
};

using Registry = std::map<std::string, engine::ObjectRef>;

// Keys come out in the map's sorted order, not in play order, so expected lists are alphabetical.
// A key whose object is already gone is still listed.
std::vector<std::string> Keys(const Registry& r) {
    std::vector<std::string> out;
    for (const auto& [k, v] : r) out.push_back(k);
    return out;
}

// The live player registered under `key`, or null.
SoundPlayer* Player(const Registry& r, const std::string& key) {
    auto it = r.find(key);
    // Three ways to have no live player: no entry, an entry whose object is gone, and an object
    // marked for destruction but not yet removed.
    if (it == r.end() || !it->second || it->second->pendingDestroy()) return nullptr;
    return it->second->GetComponent<SoundPlayer>();
}

// False does not mean unregistered: a player whose clip has ended or was missing may still be in
// the registry. Use `Player` or `Keys` to tell the two apart.
bool Playing(const Registry& r, const std::string& key) {
    SoundPlayer* p = Player(r, key);
    return p != nullptr && p->audioSource != nullptr && p->audioSource->isPlaying();
}

// Runs each case on a freshly booted world with its own clip folder, and counts journal events
// from `mark` on, so what happened during the boot stays out of the results.
class SoundTest : public ::testing::Test {
protected:
    void SetUp() override { Start(std::nullopt); }

    // Boots a world whose "Sound_enable" holds `stored` (absent when empty).
    void Start(std::optional<int> stored) {
        // The engine has to exist before its prefs can be written, and the value has to be there
        // before the boot, because a later `Sound::Initialize` no longer takes it up.
        w = std::make_unique<TestWorld>(game_test::OptionsWithAssets(assets.dir.path()));
        if (stored) w->engine().prefs().SetInt("Sound_enable", *stored);
        game_test::BootToTitle(*w);
        // The title starts its own music in its first frame: let it, then
        // silence everything so that each case starts from no players.
        w->Frames(2);
        InFrame(*w, [] { Sound::StopAllSound(); });
        // Taken after the silencing, so that neither the title's own music start nor its stop
        // shows up in `Stops` or `Count`.
        mark = w->journal().events.size();
    }

    // Runs `f` inside a frame and returns that frame's number, which can be compared with the `f`
    // of the journal events it caused.
    uint64_t Do(std::function<void()> f) { return InFrame(*w, std::move(f)); }

    // `kind:name` of the stops written since the mark.
    std::vector<std::string> Stops() const {
        // Kept in journal order, so comparing the whole list also checks which sound was stopped
        // first.
        std::vector<std::string> out;
        for (const auto& e : EventsSince(w->journal(), "sound-stop", mark)) {
            out.push_back(e.members["kind"].get<std::string>() + ":" + e.members["name"].get<std::string>());
        }
        return out;
    }
    size_t Count(const std::string& ev) const { return EventsSince(w->journal(), ev, mark).size(); }

    // Declared before `w`, so it is destroyed after it: the world never outlives the folder its
    // clips come from.
    SoundAssets assets;
    std::unique_ptr<TestWorld> w;
    size_t mark = 0;
};

using Strings = std::vector<std::string>;

// ------------------------------------------------------------ music

TEST_F(SoundTest, PlayBgmOfTheRegisteredMusicNeitherRestartsNorChangesVolume) {
    Do([] { Sound::PlayBGM("Title", 1.0f); });
    // Only compared by address later. The same object together with a single "bgm" event shows
    // that the second call left the running player alone.
    const engine::GameObject* first = Sound::BGM.at("Title").get();
    w->Frames(10);
    Do([] { Sound::PlayBGM("Title", 0.25f); });
    EXPECT_EQ(Count("bgm"), 1u);
    EXPECT_EQ(Stops(), Strings{});
    EXPECT_EQ(Keys(Sound::BGM), Strings{"Title"});
    EXPECT_EQ(Sound::BGM.at("Title").get(), first);
    ASSERT_TRUE(Playing(Sound::BGM, "Title"));
    // Still the first call's volume, although the second one asked for 0.25.
    EXPECT_FLOAT_EQ(Player(Sound::BGM, "Title")->audioSource->volume, 1.0f);
    EXPECT_TRUE(Player(Sound::BGM, "Title")->audioSource->loop);
}

TEST_F(SoundTest, PlayBgmOfAnotherNameEndsTheOldOneAtOnce) {
    Do([] { Sound::PlayBGM("Title", 1.0f); });
    // A copy of the reference, since the map entry goes away with the change. It turns false once
    // the object is destroyed, which is what the check on `old` relies on.
    const engine::ObjectRef old = Sound::BGM.at("Title");
    w->Frames(10);
    const uint64_t f = Do([] { Sound::PlayBGM("Map", 1.0f); });
    const auto stops = EventsSince(w->journal(), "sound-stop", mark);
    ASSERT_EQ(Stops(), Strings{"bgm:Title"});
    EXPECT_EQ(stops[0].f, f);
    const auto starts = EventsSince(w->journal(), "bgm", mark);
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(starts[1].members["name"], "Map");
    EXPECT_EQ(starts[1].f, f);
    EXPECT_FALSE(old) << "the old player outlived its frame";
    EXPECT_EQ(Keys(Sound::BGM), Strings{"Map"});
    EXPECT_TRUE(Playing(Sound::BGM, "Map"));
}

TEST_F(SoundTest, StopAllSoundThenSameMusicRestartsIt) {
    Do([] { Sound::PlayBGM("Title", 1.0f); });
    const engine::ObjectRef old = Sound::BGM.at("Title");
    w->Frames(10);
    // Both calls share one frame. The stop has to clear the registry at once, or `PlayBGM` would
    // find "Title" still registered and start nothing.
    Do([] {
        Sound::StopAllSound();
        Sound::PlayBGM("Title", 1.0f);
    });
    EXPECT_EQ(Stops(), Strings{"bgm:Title"});
    EXPECT_EQ(Count("bgm"), 2u);
    EXPECT_FALSE(old);
    EXPECT_TRUE(Playing(Sound::BGM, "Title"));
}

TEST_F(SoundTest, MusicGoesOnAcrossASceneChange) {
    Do([] { Sound::PlayBGM("Title", 1.0f); });
    const engine::ObjectRef player = Sound::BGM.at("Title");
    ASSERT_TRUE(player);
    ASSERT_NE(player->parent(), nullptr);
    EXPECT_EQ(player->name(), "BGM_Title");
    EXPECT_EQ(player->parent()->name(), "Sound");
    EXPECT_TRUE(player->persistent());
    // To a scene that leaves the music alone (the title restarts its own).
    Do([] { game::LayoutController::ChangeScene("gallery"); });
    // Long enough for the scene change to finish. The "scene" count below proves that it did;
    // without it the checks on the player would pass with no change at all.
    w->Frames(40);
    ASSERT_GE(Count("scene"), 1u);
    EXPECT_TRUE(player);
    EXPECT_TRUE(Playing(Sound::BGM, "Title"));
    EXPECT_EQ(Stops(), Strings{});
}

TEST_F(SoundTest, MusicWithoutClipStaysRegisteredSilentUntilStopped) {
    Do([] { Sound::PlayBGM("NoSuchMusic", 1.0f); });
    // Twice the 30-frame interval at which finished effects are removed, so a music player without
    // a clip would be gone by now if it cleaned up after itself as effects do.
    w->Frames(60);
    ASSERT_NE(Player(Sound::BGM, "NoSuchMusic"), nullptr);
    EXPECT_FALSE(Playing(Sound::BGM, "NoSuchMusic"));
    const Strings logs = w->journal().Logs();
    EXPECT_NE(std::find(logs.begin(), logs.end(), "Resources: no audio clip at \"Sounds/BGM/NoSuchMusic\""), logs.end());
    // No frames are run after this one, so the entry is gone and the stop journaled within the
    // call's own frame, even for a player that never sounded.
    Do([] { Sound::StopBGM(0.5f); });
    EXPECT_TRUE(Sound::BGM.empty());
    EXPECT_EQ(Stops(), Strings{"bgm:NoSuchMusic"});
}

// ------------------------------------------------------------ effects and voices

TEST_F(SoundTest, PlaySeRestartsTheSameEffectAndLeavesOthers) {
    Do([] {
        Sound::PlaySE("long", 1.0f);
        Sound::PlaySE("answer", 0.5f);
    });
    const engine::ObjectRef firstLong = Sound::SE.at("long");
    const engine::ObjectRef answer = Sound::SE.at("answer");
    w->Frames(5);
    Do([] { Sound::PlaySE("long", 1.0f); });
    EXPECT_EQ(Stops(), Strings{"se:long"});
    EXPECT_FALSE(firstLong);
    EXPECT_TRUE(Playing(Sound::SE, "long"));
    // The same object as before the restart, not merely the same name.
    EXPECT_EQ(Sound::SE.at("answer"), answer);
    ASSERT_TRUE(Playing(Sound::SE, "answer"));
    EXPECT_FLOAT_EQ(Player(Sound::SE, "answer")->audioSource->volume, 0.5f);
    EXPECT_FALSE(Player(Sound::SE, "answer")->audioSource->loop);
    EXPECT_EQ(Keys(Sound::SE), (Strings{"answer", "long"}));
    // "long", "answer" and "long" again: a restart is journaled as a new start.
    EXPECT_EQ(Count("se"), 3u);
}

TEST_F(SoundTest, PlaySeEndsTheVoice) {
    Do([] { Sound::PlayVoice("Neko", "meow", 1.0f); });
    ASSERT_TRUE(Playing(Sound::Voice, "Neko"));
    Do([] { Sound::PlaySE("pyoko", 1.0f); });
    EXPECT_EQ(Stops(), Strings{"voice:meow"});
    EXPECT_TRUE(Sound::Voice.empty());
    EXPECT_TRUE(Playing(Sound::SE, "pyoko"));
}

TEST_F(SoundTest, PlayVoiceForASecondCharacterEndsTheFirst) {
    Do([] { Sound::PlayVoice("Neko", "meow", 1.0f); });
    Do([] { Sound::PlayVoice("Inu", "woof", 1.0f); });
    EXPECT_EQ(Stops(), Strings{"voice:meow"});
    EXPECT_EQ(Keys(Sound::Voice), Strings{"Inu"});
    // The registry key is the character, while the stop events carry the file name:
    // `StopVoice("Inu")` below is journaled as "voice:woof".
    ASSERT_TRUE(Playing(Sound::Voice, "Inu"));
    // Named after the file, keyed by the character.
    EXPECT_EQ(Sound::Voice.at("Inu")->name(), "Voice_woof");
    EXPECT_TRUE(Sound::isLipAnimation);
    Do([] { Sound::StopVoice("Inu"); });
    EXPECT_TRUE(Sound::Voice.empty());
    EXPECT_EQ(Stops(), (Strings{"voice:meow", "voice:woof"}));
}

TEST_F(SoundTest, FinishedEffectRemovesItselfAtAPollAndKeepsItsKey) {
    // 0.1 s long; the player checks at once and then every 0.5 s (30 frames).
    const uint64_t p = Do([] { Sound::PlaySE("pyoko", 1.0f); });
    // Stops with frame p + 30 still to run. The clip ended after about 6 frames, so the player is
    // silent but still there; the single frame that follows holds the poll that removes it.
    game_test::RunUntilNext(*w, p + 30);
    ASSERT_NE(Player(Sound::SE, "pyoko"), nullptr) << "removed before its first poll after the end";
    EXPECT_FALSE(Playing(Sound::SE, "pyoko"));
    w->Frames(1);
    EXPECT_EQ(Keys(Sound::SE), Strings{"pyoko"});
    EXPECT_FALSE(Sound::SE.at("pyoko"));
    EXPECT_EQ(game_test::CountObjects(w->engine(), "SE_pyoko"), 0);
    EXPECT_EQ(Stops(), Strings{});

    // The stale key is dropped without a stop event, since there is no player left to stop.
    Do([] { Sound::StopSE("pyoko"); });
    EXPECT_TRUE(Sound::SE.empty());
    EXPECT_EQ(Stops(), Strings{});

    Do([] { Sound::PlaySE("pyoko", 1.0f); });
    EXPECT_EQ(Count("se"), 2u);
    EXPECT_TRUE(Playing(Sound::SE, "pyoko"));
}

TEST_F(SoundTest, EffectWithoutClipRemovesItselfAtItsFirstCheck) {
    // With no clip the player is not playing at its immediate first check, so it is already gone
    // when `Do` returns. The key stays behind and the start is still journaled.
    Do([] { Sound::PlaySE("NoSuchEffect", 1.0f); });
    EXPECT_EQ(Keys(Sound::SE), Strings{"NoSuchEffect"});
    EXPECT_FALSE(Sound::SE.at("NoSuchEffect"));
    EXPECT_EQ(game_test::CountObjects(w->engine(), "SE_NoSuchEffect"), 0);
    // A later play of the same name goes through the stale key.
    Do([] { Sound::PlaySE("NoSuchEffect", 1.0f); });
    EXPECT_EQ(Count("se"), 2u);
    EXPECT_EQ(Stops(), Strings{});
}

TEST_F(SoundTest, StopsOfUnknownNamesAreIgnored) {
    Do([] { Sound::PlaySE("long", 1.0f); });
    Do([] {
        // "answer" has a clip but was not played here: unknown means not registered, not missing
        // on disk.
        Sound::StopSE("answer");
        Sound::StopVoice("Nobody");
    });
    EXPECT_EQ(Stops(), Strings{});
    EXPECT_TRUE(Playing(Sound::SE, "long"));
}

TEST_F(SoundTest, StopAllSoundEndsEveryKind) {
    Do([] {
        Sound::PlayBGM("Title", 1.0f);
        Sound::PlaySE("long", 1.0f);
    });
    // Played last, because `PlaySE` would end a running voice. The effect survives this call, as
    // "se:long" among the stops shows.
    Do([] { Sound::PlayVoice("Neko", "meow", 1.0f); });
    Do([] { Sound::StopAllSound(); });
    EXPECT_EQ(Stops(), (Strings{"bgm:Title", "se:long", "voice:meow"}));
    EXPECT_TRUE(Sound::BGM.empty());
    EXPECT_TRUE(Sound::SE.empty());
    EXPECT_TRUE(Sound::Voice.empty());
    // The shared parent object outlives the stop; only its children, the players, are gone.
    EXPECT_EQ(game_test::CountObjects(w->engine(), "Sound"), 1);
    const auto& root = *Sound::parent;
    EXPECT_EQ(root.childCount(), 0u);
}

// ------------------------------------------------------------ the switch

struct Stored {
    // GoogleTest finds this by argument-dependent lookup and prints the case's name instead of its
    // raw bytes.
    friend void PrintTo(const Stored& c, std::ostream* os) { *os << c.name; }
    const char* name = "";
    std::optional<int> value;
    bool enabled = false;
};

class SoundSwitchAtStart : public SoundTest, public ::testing::WithParamInterface<Stored> {
protected:
    // Replaces the base `SetUp` rather than calling it, so that the world is booted once, with the
    // stored value already in place.
    void SetUp() override { Start(GetParam().value); }
};

TEST_P(SoundSwitchAtStart, OnlyOneMeansSound) {
    const Stored c = GetParam();
    EXPECT_EQ(Sound::isEnable(), c.enabled);
    EXPECT_FLOAT_EQ(w->engine().audio().volume(), c.enabled ? 1.0f : 0.0f);
    // On: the global volume is left alone.
    if (c.enabled) {
        // Searches the whole journal, not just the part since the mark, so a volume change during
        // the boot would be caught too.
        EXPECT_TRUE(w->journal().Of("volume").empty());
    }
    // Off: sounds are still made and registered, silently.
    Do([] { Sound::PlayBGM("Title", 1.0f); });
    EXPECT_TRUE(Playing(Sound::BGM, "Title"));
}

INSTANTIATE_TEST_SUITE_P(Values, SoundSwitchAtStart,
                         ::testing::Values(Stored{"Absent", std::nullopt, true}, Stored{"One", 1, true},
                                           Stored{"Zero", 0, false}, Stored{"Two", 2, false}),
                         [](const ::testing::TestParamInfo<Stored>& i) { return std::string(i.param.name); });

TEST_F(SoundTest, DisableThenEnable) {
    engine::Engine& e = w->engine();
    Sound::SetSoundDisable();
    EXPECT_FALSE(Sound::isEnable());
    EXPECT_FLOAT_EQ(e.audio().volume(), 0.0f);
    // The default of -1 tells a stored 0 from a value that was never written.
    EXPECT_EQ(e.prefs().GetInt("Sound_enable", -1), 0);
    Sound::SetSoundEnable();
    EXPECT_TRUE(Sound::isEnable());
    EXPECT_FLOAT_EQ(e.audio().volume(), 1.0f);
    EXPECT_EQ(e.prefs().GetInt("Sound_enable", -1), 1);
    Strings logs;
    for (const auto& l : w->journal().Logs()) {
        if (l == "音出る" || l == "音出ない") logs.push_back(l);
    }
    // The logs are read from the boot on, so exactly these two lines also mean that starting with
    // sound on writes neither.
    EXPECT_EQ(logs, (Strings{"音出ない", "音出る"}));
}

TEST_F(SoundTest, SecondInitializeChangesNothing) {
    Do([] { Sound::PlayBGM("Title", 1.0f); });
    const engine::Transform* parent = Sound::parent;
    // Planted so that a second reading of the setting would show: the switch would turn off and
    // the volume drop to 0.
    w->engine().prefs().SetInt("Sound_enable", 0);
    Sound::Initialize();
    EXPECT_TRUE(Sound::isEnable());
    EXPECT_FLOAT_EQ(w->engine().audio().volume(), 1.0f);
    EXPECT_EQ(Sound::parent, parent);
    EXPECT_EQ(game_test::CountObjects(w->engine(), "Sound"), 1);
    EXPECT_EQ(Keys(Sound::BGM), Strings{"Title"});
    EXPECT_TRUE(Playing(Sound::BGM, "Title"));
}

}  // namespace
