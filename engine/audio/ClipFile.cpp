// Reading audio clip files: the length, rate and channels of a PCM WAV file
// from its header, and of an Ogg Vorbis file from its pages and headers.

#include <ogg/ogg.h>
#include <vorbis/codec.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "engine/audio/Audio.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

// A clip of the game is a few hundred kilobytes; a file far larger than any
// clip is not read whole.
constexpr std::uintmax_t kLargestOggFile = 64u * 1024u * 1024u;

// Puts the number together byte by byte, lowest first, so the result does not depend on the host's
// byte order or on alignment: 44 AC 00 00 (hex) gives 68 + 172 * 256 = 44100.
uint32_t Le32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}
uint16_t Le16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// Expects the stream at the first byte of the file. Only chunk heads and the format chunk are
// read; the sound itself is measured, not loaded. `clip` is written only once the data chunk is
// found whole, so a failure leaves it as it was. The answer is empty, or the end of a sentence
// about the file.
std::string ReadWav(std::ifstream& in, std::uintmax_t fileSize, const fs::path& file, AudioClip& clip) {
    std::array<unsigned char, 12> riff{};
    if (!in.read(reinterpret_cast<char*>(riff.data()), riff.size()) || std::memcmp(riff.data() + 8, "WAVE", 4) != 0) {
        return "is a RIFF file but not a WAV";
    }
    uint32_t byteRate = 0;
    int rate = 0;
    int channels = 0;
    // Walk the chunks until the data chunk; its size gives the length.
    for (int guard = 0; guard < 64; ++guard) {
        std::array<unsigned char, 8> head{};
        if (!in.read(reinterpret_cast<char*>(head.data()), head.size())) return "ends before its data chunk";
        const uint32_t size = Le32(head.data() + 4);
        if (std::memcmp(head.data(), "fmt ", 4) == 0) {
            std::array<unsigned char, 16> fmt{};
            // The first 16 bytes hold all that is used here. The size is checked first, which also
            // keeps the subtraction in the skip below from wrapping.
            if (size < fmt.size() || !in.read(reinterpret_cast<char*>(fmt.data()), fmt.size())) {
                return "has a format chunk that is too short";
            }
            channels = Le16(fmt.data() + 2);
            rate = static_cast<int>(Le32(fmt.data() + 4));
            byteRate = Le32(fmt.data() + 8);
            // Skips what a longer format chunk adds, and the pad byte after an odd size: a size of
            // 18 moves 2 bytes on.
            in.seekg(static_cast<std::streamoff>(size - fmt.size() + (size & 1u)), std::ios::cur);
        } else if (std::memcmp(head.data(), "data", 4) == 0) {
            if (byteRate == 0 || rate <= 0 || channels <= 0) return "has no usable format chunk before its data";
            const std::streamoff at = in.tellg();
            // The data is not read, so the file's size is what shows that it is all there. The sum
            // is made in the wide type, where a 32-bit chunk size cannot overflow it.
            if (at < 0 || static_cast<std::uintmax_t>(at) + size > fileSize) return "is cut short inside its data";
            clip.file = file;
            clip.sampleRate = rate;
            clip.channels = channels;
            // Bytes over bytes per second: 176400 bytes at 88200 a second last 2 s.
            clip.length = static_cast<double>(size) / static_cast<double>(byteRate);
            return "";
        } else {
            // Chunks start at even offsets, and the pad byte is not counted in the size: a chunk
            // of 5 bytes is passed by moving 6.
            in.seekg(static_cast<std::streamoff>(size + (size & 1u)), std::ios::cur);
        }
    }
    return "has no data chunk among its first 64 chunks";
}

// The decoder's state for the three Vorbis headers, released on every path.
struct VorbisHeaders {
    vorbis_info info{};
    vorbis_comment comment{};
    // Headers taken so far, 0 to 3. ReadOgg uses the rate and channels in `info` only once this is
    // 3.
    int read = 0;
    VorbisHeaders() {
        vorbis_info_init(&info);
        vorbis_comment_init(&comment);
    }
    ~VorbisHeaders() {
        vorbis_comment_clear(&comment);
        // libvorbis wants the info cleared last, after whatever was set up beside it.
        vorbis_info_clear(&info);
    }
    VorbisHeaders(const VorbisHeaders&) = delete;
    VorbisHeaders& operator=(const VorbisHeaders&) = delete;
};

// libogg's state for one file. The stream can be set up only when the first page has given its
// serial number, so `streamOpen` tells the destructor whether there is a stream to clear. A copy
// would free the same memory twice, hence none is allowed.
struct OggStreams {
    ogg_sync_state sync{};
    ogg_stream_state stream{};
    bool streamOpen = false;
    OggStreams() { ogg_sync_init(&sync); }
    ~OggStreams() {
        if (streamOpen) ogg_stream_clear(&stream);
        ogg_sync_clear(&sync);
    }
    OggStreams(const OggStreams&) = delete;
    OggStreams& operator=(const OggStreams&) = delete;
};

// Feeds the file to libogg in pieces of 64 KiB and checks each page that comes out: same stream,
// next number, nothing after the last. Only the three header packets are decoded; the length comes
// from the position written in the pages. `clip` is filled at the very end, so a failure leaves it
// alone.
std::string ReadOgg(std::ifstream& in, std::uintmax_t fileSize, const fs::path& file, AudioClip& clip) {
    if (fileSize > kLargestOggFile) return "is larger than 64 MiB, far larger than any clip";
    OggStreams ogg;
    VorbisHeaders vorbis;
    // Bytes of whole pages taken so far: where a fault lies, for the message.
    std::uintmax_t offset = 0;
    long serial = 0;
    long nextPage = 0;
    bool ended = false;
    ogg_int64_t samples = -1;
    std::vector<char> chunk(64 * 1024);
    for (;;) {
        ogg_page page{};
        const int got = ogg_sync_pageout(&ogg.sync, &page);
        // A negative answer means libogg had to skip bytes to find a page. It could go on from
        // there, but the file is refused at the first such gap.
        if (got < 0) return "is damaged near byte " + std::to_string(offset) + " (a page fails its checksum or is no page)";
        if (got == 0) {
            in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
            const std::streamsize n = in.gcount();
            // Both the end of the file and a read error end up here; the check of in.bad() after
            // the loop tells them apart.
            if (n <= 0) break;
            char* buffer = ogg_sync_buffer(&ogg.sync, static_cast<long>(n));
            if (buffer == nullptr) return "cannot be read (out of memory)";
            std::memcpy(buffer, chunk.data(), static_cast<size_t>(n));
            ogg_sync_wrote(&ogg.sync, static_cast<long>(n));
            continue;
        }
        const std::string at = " near byte " + std::to_string(offset);
        if (ended) return "goes on after the end of its stream" + at;
        if (!ogg.streamOpen) {
            if (!ogg_page_bos(&page)) return "does not begin with the first page of a stream";
            serial = ogg_page_serialno(&page);
            ogg_stream_init(&ogg.stream, static_cast<int>(serial));
            ogg.streamOpen = true;
        } else if (ogg_page_serialno(&page) != serial || ogg_page_bos(&page)) {
            return "holds more than one stream" + at;
        }
        // Pages count up from 0 without gaps: after 0 and 1, a page numbered 3 meets nextPage == 2
        // and is refused.
        if (ogg_page_pageno(&page) != nextPage) return "misses a page" + at;
        ++nextPage;
        // Once the headers are in, pages are no longer handed to the stream, since their packets
        // are not needed for the length.
        if (vorbis.read < 3) {
            ogg_stream_pagein(&ogg.stream, &page);
            ogg_packet packet{};
            while (vorbis.read < 3) {
                const int p = ogg_stream_packetout(&ogg.stream, &packet);
                // No whole packet yet: a header may run on into the next page, and one page may
                // also hold several headers.
                if (p == 0) break;
                if (p < 0) return "has a damaged Vorbis header" + at;
                const int h = vorbis_synthesis_headerin(&vorbis.info, &vorbis.comment, &packet);
                if (h == OV_ENOTVORBIS && vorbis.read == 0) return "is an Ogg file but holds no Vorbis sound";
                if (h != 0) return "has a damaged Vorbis header" + at;
                ++vorbis.read;
            }
        }
        // The position counts samples per channel up to the last packet that ends on the page, so
        // the last one is the whole length. It is -1 on a page where no packet ends, and the
        // earlier value stays.
        if (ogg_page_granulepos(&page) >= 0) samples = ogg_page_granulepos(&page);
        ended = ogg_page_eos(&page) != 0;
        // Moved on only after the page has passed, so a message names the byte where the faulty
        // page begins.
        offset += static_cast<std::uintmax_t>(page.header_len) + static_cast<std::uintmax_t>(page.body_len);
    }
    if (in.bad()) return "cannot be read";
    if (!ogg.streamOpen) return "holds no Ogg page";
    if (vorbis.read < 3) return "ends inside its Vorbis headers";
    // Cut short means either that the page marked as last never came, or that bytes are left in
    // libogg's buffer that make no whole page.
    if (!ended || ogg.sync.fill > ogg.sync.returned) return "is cut short after byte " + std::to_string(offset);
    if (vorbis.info.rate <= 0 || vorbis.info.channels <= 0 || samples < 0) return "has no usable rate or length";
    clip.file = file;
    clip.sampleRate = static_cast<int>(vorbis.info.rate);
    clip.channels = vorbis.info.channels;
    clip.length = static_cast<double>(samples) / static_cast<double>(vorbis.info.rate);
    return "";
}

}  // namespace

std::string ReadClipInfo(const fs::path& file, AudioClip& clip) {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(file, ec);
    if (ec) return "cannot be read (" + ec.message() + ")";
    // An Ogg file is read through to its end: in large pieces, not the
    // stream's few kilobytes at a time (under the web build each read is a
    // call out to the host).
    std::vector<char> buffer(64 * 1024);
    std::ifstream in;
    // Must come before open(), as a stream already in use may ignore a new buffer. The buffer is
    // declared before the stream so that it is destroyed after it.
    in.rdbuf()->pubsetbuf(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    in.open(file, std::ios::binary);
    if (!in) return "cannot be opened";
    std::array<char, 4> magic{};
    if (!in.read(magic.data(), magic.size())) return "is too short for a sound file";
    // Both readers parse from the first byte, the four bytes just looked at included.
    in.seekg(0);
    if (std::memcmp(magic.data(), "RIFF", 4) == 0) return ReadWav(in, size, file, clip);
    if (std::memcmp(magic.data(), "OggS", 4) == 0) return ReadOgg(in, size, file, clip);
    return "is neither a WAV nor an Ogg Vorbis file";
}

}  // namespace engine
