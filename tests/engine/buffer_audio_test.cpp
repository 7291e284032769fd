// Sound for an output that plays decoded buffers (the browser's WebAudio):
// clip files decoded whole, and the voices' state kept for the game.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/audio/BufferAudio.h"
#include "engine/audio/Decode.h"
#include "tests/support/TestWorld.h"

namespace {

namespace fs = std::filesystem;
// Builds small WAV files byte by byte in a temporary folder, decodes them and checks the samples,
// then drives engine::BufferAudio against a fake output. Put16 and Put32 feed Wav, Write puts its
// bytes on disk, and DecodeClip or BufferAudio::Play reads them back by path. FakeOutput turns the
// calls it gets into lines of text, so a test compares the whole sequence, order included. Buffer
// and voice numbers in the expected lists count up from 1 as Play is called, so adding or moving a
// Play shifts the later ones.
const fs::path kAssets = NEKONAZO_TEST_ASSETS;

// Low byte first, as WAV stores its numbers, whatever the byte order of the machine: 0x4000
// becomes 00 40.
void Put16(std::string& s, uint16_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>(v >> 8);
}
// Low half first, so all four bytes come out little-endian: 22050 is 0x5622 and becomes 22 56 00
// 00.
void Put32(std::string& s, uint32_t v) {
    Put16(s, static_cast<uint16_t>(v & 0xFFFF));
    Put16(s, static_cast<uint16_t>(v >> 16));
}

// A PCM WAV file of `bits` bits with an extra chunk before its data.
std::string Wav(int channels, int bits, const std::string& samples, int format = 1) {
    std::string fmt;
    Put16(fmt, static_cast<uint16_t>(format));
    Put16(fmt, static_cast<uint16_t>(channels));
    Put32(fmt, 22050);
    // Bytes per second: 22050 * 2 * 16 / 8 = 88200 for 16-bit stereo. The next field is the size
    // of one frame, 4 bytes there.
    Put32(fmt, static_cast<uint32_t>(22050 * channels * bits / 8));
    Put16(fmt, static_cast<uint16_t>(channels * bits / 8));
    Put16(fmt, static_cast<uint16_t>(bits));
    std::string body = "WAVE";
    body += "fmt ";
    Put32(body, static_cast<uint32_t>(fmt.size()));
    body += fmt;
    body += "LIST";
    // The size counts the three bytes of text but not the padding byte after them. A reader that
    // skips exactly 3 bytes lands on the padding and misses the data chunk.
    Put32(body, 3);
    body += "abc";
    body += '\0';  // odd chunks are padded
    body += "data";
    Put32(body, static_cast<uint32_t>(samples.size()));
    body += samples;
    std::string file = "RIFF";
    // The body already starts with "WAVE", so this is the file's length less the 8 bytes of "RIFF"
    // and the size itself, as the format asks.
    Put32(file, static_cast<uint32_t>(body.size()));
    return file + body;
}

fs::path Write(const fs::path& dir, const std::string& name, const std::string& bytes) {
    const fs::path p = dir / name;
    // The temporary stream is closed at the end of this statement, so the bytes are on disk before
    // the path is handed out. Binary mode keeps bytes equal to a newline from being translated.
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
}

TEST(DecodeClip, WavSamplesComeOutPlanarAndScaled) {
    testing_support::TempDir dir;
    // Two frames of a stereo 16-bit file: (32767, -32768), (0, 16384).
    std::string s16;
    // Written interleaved, left then right for each frame. As signed 16-bit numbers the four
    // values are 32767, -32768, 0 and 16384.
    for (const uint16_t v : {uint16_t{0x7FFF}, uint16_t{0x8000}, uint16_t{0}, uint16_t{0x4000}}) Put16(s16, v);
    engine::Pcm pcm;
    ASSERT_EQ(engine::DecodeClip(Write(dir.path(), "a.wav", Wav(2, 16, s16)), pcm), "");
    EXPECT_EQ(pcm.sampleRate, 22050);
    EXPECT_EQ(pcm.channels, 2);
    ASSERT_EQ(pcm.frames, 2u);
    // Planar means the whole left channel comes first, then the whole right one. Dividing by 32768
    // makes -32768 exactly -1 and 16384 exactly 0.5, while 32767 stays just below 1.
    EXPECT_EQ(pcm.samples, (std::vector<float>{32767.0f / 32768.0f, 0.0f, -1.0f, 0.5f}));
    // 8-bit samples are unsigned around 128.
    ASSERT_EQ(engine::DecodeClip(Write(dir.path(), "b.wav", Wav(1, 8, std::string("\x80\xff\x00", 3))), pcm), "");
    // 0x80 gives (128 - 128) / 128 = 0, 0xFF gives 127 / 128 and 0x00 gives -1. The same pcm is
    // used again, so this also shows that the stereo result was replaced, not added to.
    EXPECT_EQ(pcm.samples, (std::vector<float>{0.0f, 127.0f / 128.0f, -1.0f}));
}

TEST(DecodeClip, FilesItCannotPlayAreSaidWhyAndLeaveNothing) {
    testing_support::TempDir dir;
    std::string s16;
    Put16(s16, 1);
    std::string cut = Wav(1, 16, s16);
    // The data chunk still announces 2 bytes but only 1 is left in the file.
    cut.resize(cut.size() - 1);
    std::string oggCut;
    {
        std::ifstream in(kAssets / "Sounds/SE/Owari.ogg", std::ios::binary);
        oggCut.assign(std::istreambuf_iterator<char>(in), {});
        oggCut.resize(200);
    }
    struct Case {
        std::string bytes;
        const char* says;
    };
    // Each entry pairs a file's bytes with a piece of the reason expected for it. The 24-bit entry
    // adds one byte to make a whole 3-byte sample, so the depth is what gets refused and not the
    // length.
    const Case cases[] = {
        {Wav(1, 16, s16, 3), "not 8- or 16-bit PCM"},
        {Wav(1, 24, s16 + "x"), "not 8- or 16-bit PCM"},
        {cut, "cut short"},
        {Wav(0, 16, s16), "no usable format"},
        {"RIFFxxxxWAVE", "no data chunk"},
        {"ID3 not a sound", "neither a WAV nor an Ogg Vorbis file"},
        {oggCut, "ends inside its Vorbis headers"},
        {"OggS", "no Ogg page"},
    };
    int n = 0;
    for (const Case& c : cases) {
        engine::Pcm pcm;
        // A leftover count from an earlier clip: a failed decode has to set it back to 0.
        pcm.frames = 7;
        // The files get names without an extension, so the kind of file has to be told from its
        // first bytes.
        const std::string why = engine::DecodeClip(Write(dir.path(), "f" + std::to_string(n++), c.bytes), pcm);
        EXPECT_NE(why.find(c.says), std::string::npos) << why;
        EXPECT_EQ(pcm.frames, 0u) << c.says;
        EXPECT_TRUE(pcm.samples.empty()) << c.says;
    }
    engine::Pcm pcm;
    EXPECT_NE(engine::DecodeClip(dir.path() / "absent.ogg", pcm), "");
}

TEST(DecodeClip, AnOggClipOfTheGameDecodesToItsWholeLength) {
    const fs::path file = kAssets / "Sounds/SE/Owari.ogg";
    engine::AudioClip info;
    ASSERT_EQ(engine::ReadClipInfo(file, info), "");
    engine::Pcm pcm;
    ASSERT_EQ(engine::DecodeClip(file, pcm), "");
    EXPECT_EQ(pcm.sampleRate, info.sampleRate);
    EXPECT_EQ(pcm.channels, info.channels);
    // Every sample the stream's last page counts.
    EXPECT_EQ(static_cast<double>(pcm.frames), std::round(info.length * info.sampleRate));
    ASSERT_EQ(pcm.samples.size(), pcm.frames * static_cast<size_t>(pcm.channels));
    // The mean square of the samples must pass 1e-4, which is a root mean square of 0.01. The
    // right frame count alone would also be met by a buffer of zeros.
    double energy = 0.0;
    for (const float s : pcm.samples) {
        ASSERT_LE(std::fabs(s), 1.0f);
        energy += static_cast<double>(s) * s;
    }
    EXPECT_GT(energy / static_cast<double>(pcm.samples.size()), 1e-4) << "the clip decodes to silence";
}

// ------------------------------------------------------------ the voices

struct FakeOutput final : engine::SampleOutput {
    std::vector<std::string> calls;
    void Upload(int buffer, const engine::Pcm& pcm) override {
        calls.push_back("upload " + std::to_string(buffer) + " " + std::to_string(pcm.frames));
    }
    void Start(int voice, int buffer, bool loop, float volume) override {
        // to_string writes six decimals and substr keeps the first four characters, so 0.5 is
        // noted as "0.50". Volumes in the expected lists need that form.
        calls.push_back("start " + std::to_string(voice) + " on " + std::to_string(buffer) + (loop ? " loop " : " once ") +
                        std::to_string(volume).substr(0, 4));
    }
    void Stop(int voice) override { calls.push_back("stop " + std::to_string(voice)); }
    void SetVolume(int voice, float volume) override {
        calls.push_back("volume " + std::to_string(voice) + " " + std::to_string(volume).substr(0, 4));
    }
    void SetMaster(float volume) override { calls.push_back("master " + std::to_string(volume).substr(0, 4)); }
    void Suspend(bool s) override { calls.push_back(s ? "suspend" : "resume"); }
    // As a browser's output: it decodes files itself.
    bool decodes = false;
    // False unless a test sets it, and then BufferAudio hands over samples through Upload; when
    // true it hands over paths through UploadFile.
    bool DecodesFiles() const override { return decodes; }
    void UploadFile(int buffer, const fs::path& file) override {
        calls.push_back("file " + std::to_string(buffer) + " " + file.filename().string());
    }
    void Drop(int buffer) override { calls.push_back("drop " + std::to_string(buffer)); }
};

engine::AudioClip Clip(const fs::path& file) {
    engine::AudioClip c;
    c.file = file;
    return c;
}

TEST(BufferAudio, EachFileIsDecodedOnceAndEachVoiceLivesUntilItEnds) {
    testing_support::TempDir dir;
    std::string s16;
    for (int i = 0; i < 10; ++i) Put16(s16, static_cast<uint16_t>(i * 100));
    const fs::path se = Write(dir.path(), "se.wav", Wav(1, 16, s16));
    const fs::path bgm = Write(dir.path(), "bgm.wav", Wav(2, 16, s16));
    FakeOutput out;
    std::vector<std::string> errors;
    // The callback writes into errors by reference, so errors is declared before audio and
    // outlives it.
    engine::BufferAudio audio(out, [&](std::string_view t) { errors.emplace_back(t); });

    const int a = audio.Play(Clip(se), false, 0.5f);
    const int b = audio.Play(Clip(se), false, 2.0f);
    const int music = audio.Play(Clip(bgm), true, 1.0f);
    // Both files hold the same 20 bytes: 10 frames in mono, 5 in stereo. The second Play of se.wav
    // uploads nothing, and its volume of 2.0 is brought down to 1.00.
    EXPECT_EQ(out.calls, (std::vector<std::string>{"upload 1 10", "start 1 on 1 once 0.50", "start 2 on 1 once 1.00",
                                                   "upload 2 5", "start 3 on 2 loop 1.00"}));
    EXPECT_TRUE(audio.IsPlaying(a) && audio.IsPlaying(b) && audio.IsPlaying(music));

    // The output says a voice ended; a looped one ends only by Stop.
    audio.Ended(a);
    audio.Ended(music);
    EXPECT_FALSE(audio.IsPlaying(a));
    EXPECT_TRUE(audio.IsPlaying(b));
    EXPECT_TRUE(audio.IsPlaying(music));

    out.calls.clear();
    audio.SetVoiceVolume(b, -1.0f);
    audio.SetVoiceVolume(a, 0.3f);  // over: nothing to set
    audio.Stop(music);
    audio.Stop(music);
    audio.Ended(music);  // a late word of a stopped voice
    audio.SetMasterVolume(0.25f);
    audio.Suspend(true);
    audio.Suspend(false);
    // The volume of -1 is raised to 0.00, and the second Stop and the late Ended reach the output
    // not at all.
    EXPECT_EQ(out.calls, (std::vector<std::string>{"volume 2 0.00", "stop 3", "master 0.25", "suspend", "resume"}));
    EXPECT_FALSE(audio.IsPlaying(music));
    // Only b is left: a ended by itself and the music was stopped.
    EXPECT_EQ(audio.voices(), 1u);
    EXPECT_TRUE(errors.empty());
}

TEST(BufferAudio, AClipThatCannotBeDecodedIsSaidOnceAndNotPlayed) {
    testing_support::TempDir dir;
    const fs::path bad = Write(dir.path(), "bad.ogg", "OggS but nothing more");
    FakeOutput out;
    std::vector<std::string> errors;
    engine::BufferAudio audio(out, [&](std::string_view t) { errors.emplace_back(t); });
    // 0 stands for no voice, so real voices have to be numbered from 1.
    EXPECT_EQ(audio.Play(Clip(bad), false, 1.0f), 0);
    EXPECT_EQ(audio.Play(Clip(bad), true, 1.0f), 0);
    EXPECT_FALSE(audio.IsPlaying(0));
    EXPECT_TRUE(out.calls.empty());
    // The second Play fails as well but adds no line, so a game that repeats a broken sound does
    // not flood the log.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("bad.ogg"), std::string::npos);
}

// An output with a decoder of its own gets the files, once each, and voices
// at once; a file it cannot decode is decoded here and handed over as
// samples, or, when it is no sound file at all, said once and dropped.
TEST(BufferAudio, AnOutputThatDecodesGetsTheFilesAndWhatItCannotDecodeComesFromHere) {
    testing_support::TempDir dir;
    std::string s16;
    for (int i = 0; i < 10; ++i) Put16(s16, static_cast<uint16_t>(i * 100));
    const fs::path se = Write(dir.path(), "se.wav", Wav(1, 16, s16));
    const fs::path odd = Write(dir.path(), "odd.wav", Wav(2, 16, s16));
    const fs::path bad = Write(dir.path(), "bad.ogg", "OggS but nothing more");
    FakeOutput out;
    out.decodes = true;
    std::vector<std::string> errors;
    engine::BufferAudio audio(out, [&](std::string_view t) { errors.emplace_back(t); });

    const int a = audio.Play(Clip(se), false, 1.0f);
    const int b = audio.Play(Clip(se), false, 1.0f);
    const int c = audio.Play(Clip(odd), true, 1.0f);
    const int d = audio.Play(Clip(bad), false, 1.0f);
    // Each start follows its file at once, before any FileDecoded. Even bad.ogg gets a voice,
    // since nobody has yet found out that it is broken.
    EXPECT_EQ(out.calls, (std::vector<std::string>{"file 1 se.wav", "start 1 on 1 once 1.00", "start 2 on 1 once 1.00",
                                                   "file 2 odd.wav", "start 3 on 2 loop 1.00", "file 3 bad.ogg",
                                                   "start 4 on 3 once 1.00"}));
    EXPECT_TRUE(audio.IsPlaying(a) && audio.IsPlaying(b) && audio.IsPlaying(c) && audio.IsPlaying(d));

    out.calls.clear();
    // Success needs no further call, as the output already holds the sound.
    audio.FileDecoded(1, true);
    audio.FileDecoded(2, false);
    audio.FileDecoded(3, false);
    // A second word of the same buffer, and one of a buffer never asked for.
    audio.FileDecoded(3, false);
    audio.FileDecoded(9, false);
    // Buffer 2 is a readable WAV and comes back as 5 frames of samples under the same number, so
    // voice 3 keeps its buffer. Buffer 3 cannot be decoded here either and is dropped.
    EXPECT_EQ(out.calls, (std::vector<std::string>{"upload 2 5", "drop 3"}));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("bad.ogg"), std::string::npos);
    // The output ends the voice that waited for the dropped buffer.
    audio.Ended(d);
    EXPECT_FALSE(audio.IsPlaying(d));

    out.calls.clear();
    EXPECT_EQ(audio.Play(Clip(bad), false, 1.0f), 0);
    EXPECT_NE(audio.Play(Clip(odd), false, 1.0f), 0);
    // The dropped file is refused without asking the output again, while odd.wav plays from the
    // buffer it already has. Its voice is 5: number 4 is not given out again.
    EXPECT_EQ(out.calls, (std::vector<std::string>{"start 5 on 2 once 1.00"}));
    EXPECT_EQ(errors.size(), 1u);
}

}  // namespace
