// Audio clip files: the build's Ogg Vorbis sounds last exactly as long as the
// PCM the synthesiser rendered (the headless runs keep time by these
// lengths), the Ogg file is preferred to a WAV of the same name, and a
// damaged clip file is refused with a line naming the file and its fault.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/scene/Resources.h"
#include "tests/support/TestWorld.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<char>;

// kPcm is computed from this constant and must stay below it, since globals in one source file are
// initialised in the order written. The path must not end in a slash, or parent_path would give
// the asset folder itself.
const fs::path kAssets = NEKONAZO_TEST_ASSETS;
// Where the build leaves the rendered PCM of every sound before encoding it.
const fs::path kPcm = kAssets.parent_path() / "sound-pcm";

// A file that cannot be opened gives empty bytes, not an error, so callers have to notice that
// themselves.
Bytes Read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Write(const fs::path& file, const Bytes& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Where each Ogg page starts, from the page headers' segment tables.
std::vector<size_t> PageStarts(const Bytes& b) {
    std::vector<size_t> starts;
    size_t at = 0;
    // A page header has 27 fixed bytes, the last of them the number of segments; that many length
    // bytes follow, and their sum is the size of the body. Two segments of 255 and 10 make a page
    // of 27 + 2 + 265 = 294 bytes. The walk ends at the first place that lacks the "OggS" mark or
    // a full fixed header.
    while (at + 27 <= b.size() && std::equal(b.begin() + static_cast<std::ptrdiff_t>(at),
                                             b.begin() + static_cast<std::ptrdiff_t>(at) + 4, "OggS")) {
        starts.push_back(at);
        // The cast matters where char is signed: a length byte of 255 would otherwise count as -1.
        const size_t segments = static_cast<unsigned char>(b[at + 26]);
        size_t body = 0;
        for (size_t i = 0; i < segments && at + 27 + i < b.size(); ++i) body += static_cast<unsigned char>(b[at + 27 + i]);
        at += 27 + segments + body;
    }
    return starts;
}

// A mono 16-bit WAV header claiming `dataBytes`, followed by `present` zero bytes.
Bytes Wav(uint32_t rate, uint32_t dataBytes, uint32_t present) {
    Bytes b;
    // WAV numbers are little-endian, so the low byte goes first: 8000 (0x1F40) is written as 40 1F
    // 00 00.
    auto u32 = [&b](uint32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<char>((v >> (8 * i)) & 0xffu));
    };
    auto u16 = [&b](uint16_t v) {
        b.push_back(static_cast<char>(v & 0xffu));
        b.push_back(static_cast<char>(v >> 8));
    };
    b.insert(b.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size counts what follows its own field: 36 bytes of header and the data. The whole
    // header takes 44 bytes.
    u32(36u + dataBytes);
    b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    u32(16u);
    u16(1u);
    u16(1u);
    u32(rate);
    // Bytes per second: one channel of two-byte samples. At 8000 Hz, 16000 data bytes therefore
    // last 1 second.
    u32(rate * 2u);
    u16(2u);
    u16(16u);
    b.insert(b.end(), {'d', 'a', 't', 'a'});
    u32(dataBytes);
    b.insert(b.end(), present, '\0');
    return b;
}

TEST(BuiltClips, EveryOggLastsAsLongAsItsRenderedPcm) {
    int tunes = 0;
    int clips = 0;
    for (const auto& e : fs::recursive_directory_iterator(kAssets / "Sounds")) {
        if (!e.is_regular_file()) continue;
        const fs::path rel = fs::relative(e.path(), kAssets / "Sounds");
        SCOPED_TRACE(rel.string());
        fs::path stem = rel;
        // Keeps the subfolder, so BGM/Title.ogg is compared with BGM/Title.wav under kPcm.
        stem.replace_extension();
        // One file a sound: the Ogg or the WAV, never both.
        const fs::path other = e.path().extension() == ".ogg" ? fs::path(e.path()).replace_extension(".wav")
                                                              : fs::path(e.path()).replace_extension(".ogg");
        EXPECT_FALSE(fs::exists(other)) << other;
        if (e.path().extension() != ".ogg") continue;
        engine::AudioClip ogg;
        engine::AudioClip pcm;
        ASSERT_EQ(engine::ReadClipInfo(e.path(), ogg), "");
        ASSERT_EQ(engine::ReadClipInfo(kPcm / (stem.string() + ".wav"), pcm), "");
        // Two milliseconds of slack, about 88 samples at 44100 Hz.
        EXPECT_NEAR(ogg.length, pcm.length, 0.002);
        // Without this, two clips that both read as length zero would pass as equal.
        EXPECT_GT(ogg.length, 0.1);
        EXPECT_EQ(ogg.sampleRate, pcm.sampleRate);
        EXPECT_EQ(ogg.channels, pcm.channels);
        EXPECT_EQ(ogg.file, e.path());
        ++clips;
        if (rel.parent_path() == "BGM") ++tunes;
    }
    // The four tunes at least are encoded.
    EXPECT_GE(tunes, 4);
    EXPECT_GE(clips, tunes);
}

// Gives each test its own temporary asset folder and a Resources that reads from it. Members are
// initialised in the order declared, so `resources` must stay after `world` and `dir`, which it is
// built from.
class ClipFiles : public ::testing::Test {
protected:
    // A world only for its engine's log; the clips come from `dir`.
    testing_support::TestWorld world;
    testing_support::TempDir dir;
    engine::Resources resources{world.engine(), dir.path()};

    std::vector<std::string> Logs() const { return const_cast<testing_support::TestWorld&>(world).journal().Logs(); }
};

TEST_F(ClipFiles, OggComesBeforeAWavOfTheSameNameAndAWavAloneServes) {
    // The Ogg holds the title tune and the WAV one second of silence, so the length shows as well
    // as the extension which file was loaded.
    Write(dir.path() / "Sounds/SE/both.ogg", Read(kAssets / "Sounds/BGM/Title.ogg"));
    Write(dir.path() / "Sounds/SE/both.wav", Wav(8000, 16000, 16000));
    Write(dir.path() / "Sounds/SE/pcm.wav", Wav(8000, 16000, 16000));
    engine::AudioClip title;
    ASSERT_EQ(engine::ReadClipInfo(kAssets / "Sounds/BGM/Title.ogg", title), "");

    const auto both = resources.LoadClip("Sounds/SE/both");
    ASSERT_NE(both, nullptr);
    EXPECT_EQ(both->file.extension(), ".ogg");
    EXPECT_DOUBLE_EQ(both->length, title.length);
    EXPECT_EQ(both->name, "both");

    const auto pcm = resources.LoadClip("Sounds/SE/pcm");
    ASSERT_NE(pcm, nullptr);
    EXPECT_DOUBLE_EQ(pcm->length, 1.0);
    EXPECT_EQ(pcm->sampleRate, 8000);
    // Choosing between two files, or finding only a WAV, must not log anything.
    EXPECT_EQ(Logs(), std::vector<std::string>{});
}

// One way to spoil a clip. `name` also names the file written, `make` gets its own copy of the
// intact Ogg and may ignore it, and `says` is the fault the log line has to mention.
struct Damage {
    const char* name;
    const char* extension;
    std::function<Bytes(Bytes)> make;
    const char* says;
};

TEST_F(ClipFiles, ADamagedClipIsRefusedNamingTheFileAndItsFault) {
    const Bytes ogg = Read(kAssets / "Sounds/BGM/Title.ogg");
    // The cases below index pages[1] and the page before the last, so the assertion on the count
    // must come first. It also catches an Ogg that could not be read.
    const std::vector<size_t> pages = PageStarts(ogg);
    // The identification, comment and setup headers, then the sound.
    ASSERT_GE(pages.size(), 4u);
    const size_t lastPage = pages.back();
    const std::vector<Damage> cases = {
        {"OneByteChanged", ".ogg",
         [&](Bytes b) {
             // Halfway into the last page: with the page at 1000 and a size of 1400, byte 1200.
             // XOR with a nonzero value changes the byte whatever it was, while the file keeps its
             // length.
             b[(lastPage + b.size()) / 2] ^= 0x55;
             return b;
         },
         "is damaged near byte"},
        {"CutShort", ".ogg",
         [&](Bytes b) {
             b.resize(lastPage + (b.size() - lastPage) / 2);
             return b;
         },
         "is cut short"},
        {"CutAtAPage", ".ogg",
         [&](Bytes b) {
             // Each page that remains is whole, so only the absence of the stream's closing page
             // can give the cut away.
             b.resize(lastPage);
             return b;
         },
         "is cut short"},
        {"APageMissing", ".ogg",
         [&](Bytes b) {
             // Takes out the page before the last. The remaining pages are intact and the stream
             // still has its end, which leaves the gap in the page numbers as the sign.
             b.erase(b.begin() + static_cast<std::ptrdiff_t>(pages[pages.size() - 2]),
                     b.begin() + static_cast<std::ptrdiff_t>(lastPage));
             return b;
         },
         "misses a page"},
        {"CutInItsHeaders", ".ogg",
         [&](Bytes b) {
             // Keeps the first page only, which in Ogg Vorbis holds just the identification
             // header.
             b.resize(pages[1]);
             return b;
         },
         "ends inside its Vorbis headers"},
        {"BytesAfterItsEnd", ".ogg",
         [&](Bytes b) {
             // Appends the file's own first page, valid in itself, so the fault lies in its place
             // after the end and not in its bytes.
             b.insert(b.end(), ogg.begin(), ogg.begin() + static_cast<std::ptrdiff_t>(pages[1]));
             return b;
         },
         "goes on after the end of its stream"},
        {"Empty", ".ogg", [](Bytes) { return Bytes{}; }, "is too short for a sound file"},
        {"Text", ".ogg", [](Bytes) { return Bytes{'m', 'u', 's', 'i', 'c', '\n'}; }, "is neither a WAV nor an Ogg"},
        {"WavCutShort", ".wav", [](Bytes) { return Wav(8000, 16000, 4000); }, "is cut short inside its data"},
        {"WavWithoutData", ".wav",
         [](Bytes) {
             Bytes b = Wav(8000, 0, 0);
             // Cuts the 44-byte header just before the data chunk's name and size, leaving the
             // format chunk complete.
             b.resize(36);
             return b;
         },
         "ends before its data chunk"},
    };
    // Every case writes under its own name, so none can load a file left by an earlier one.
    for (const Damage& d : cases) {
        SCOPED_TRACE(d.name);
        const std::string path = std::string("Sounds/SE/") + d.name;
        const fs::path file = dir.path() / (path + d.extension);
        Write(file, d.make(ogg));
        const size_t before = Logs().size();
        EXPECT_EQ(resources.LoadClip(path), nullptr);
        const std::vector<std::string> logs = Logs();
        // The log grows from case to case; each refusal must add exactly one line.
        ASSERT_EQ(logs.size(), before + 1);
        const std::string& line = logs.back();
        // rfind from position 0 matches only at the very start, so the line must begin with this
        // text.
        EXPECT_EQ(line.rfind("Resources: the audio clip \"" + path + "\" cannot be used: " + file.string() + " ", 0), 0u)
            << line;
        EXPECT_NE(line.find(d.says), std::string::npos) << line;
    }
}

}  // namespace
