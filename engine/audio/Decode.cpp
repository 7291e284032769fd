/*
 * Turns a whole WAV or Ogg Vorbis file into planar float samples. DecodeClip loads the file into
 * memory and lets its first four bytes choose between DecodeWav, which walks the chunks, and
 * DecodeOgg, which takes pages, packets and blocks in turn through libogg and libvorbis. Each
 * fills a Pcm local to DecodeClip and answers with an empty string or the reason it failed. Only a
 * success is moved to the caller, so a half-decoded clip is never seen outside.
 */
#include "engine/audio/Decode.h"

#include <ogg/ogg.h>
#include <vorbis/codec.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>

namespace engine {

namespace fs = std::filesystem;

namespace {

// Far larger than any clip of the game.
constexpr std::uintmax_t kLargestFile = 64u * 1024u * 1024u;
// Both decoders refuse more channels than this before they make room for samples.
constexpr int kMostChannels = 8;

uint32_t Le32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}
uint16_t Le16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// Needs the format chunk ahead of the data chunk and stops at the first data chunk. Chunks of
// other kinds are passed over.
std::string DecodeWav(const std::vector<unsigned char>& data, Pcm& out) {
    if (data.size() < 12 || std::memcmp(data.data() + 8, "WAVE", 4) != 0) return "is a RIFF file but not a WAV";
    int format = 0;
    int channels = 0;
    int rate = 0;
    int bits = 0;
    size_t at = 12;
    while (at + 8 <= data.size()) {
        const uint32_t size = Le32(data.data() + at + 4);
        const size_t body = at + 8;
        // Compared with what is left instead of adding to `body`, so a huge size cannot overflow.
        // The loop condition has already made sure that `body` is not past the end.
        if (size > data.size() - body) return "is cut short inside a chunk";
        if (std::memcmp(data.data() + at, "fmt ", 4) == 0) {
            if (size < 16) return "has a format chunk that is too short";
            format = Le16(data.data() + body);
            channels = Le16(data.data() + body + 2);
            rate = static_cast<int>(Le32(data.data() + body + 4));
            bits = Le16(data.data() + body + 14);
        } else if (std::memcmp(data.data() + at, "data", 4) == 0) {
            // Format 1 is plain PCM. With no format chunk seen yet, `format` is still 0 and the
            // file is refused here as well.
            if (format != 1 || (bits != 8 && bits != 16)) return "is not 8- or 16-bit PCM";
            if (channels <= 0 || channels > kMostChannels || rate <= 0) return "has no usable format chunk before its data";
            const size_t bytes = static_cast<size_t>(bits / 8);
            // Bytes that make no whole frame are dropped: 10 bytes of 16-bit stereo, 4 bytes a
            // frame, give 2 frames.
            const size_t frames = size / (bytes * static_cast<size_t>(channels));
            out.sampleRate = rate;
            out.channels = channels;
            out.frames = frames;
            out.samples.assign(frames * static_cast<size_t>(channels), 0.0f);
            const unsigned char* p = data.data() + body;
            for (size_t f = 0; f < frames; ++f) {
                for (int c = 0; c < channels; ++c) {
                    float v = 0.0f;
                    if (bits == 8) {
                        // 8-bit WAV samples are unsigned with silence at 128: 0 becomes -1, 128
                        // becomes 0 and 255 becomes 127/128.
                        v = (static_cast<float>(*p) - 128.0f) / 128.0f;
                    } else {
                        // 16-bit samples are signed, so the cast comes before the division: FF FF
                        // (hex) is 65535 unsigned but -1 as a sample.
                        v = static_cast<float>(static_cast<int16_t>(Le16(p))) / 32768.0f;
                    }
                    p += bytes;
                    // The file holds the channels interleaved, the result one after the other:
                    // with 100 frames of stereo, the second channel's sample of frame 5 goes to
                    // index 105.
                    out.samples[static_cast<size_t>(c) * frames + f] = v;
                }
            }
            return "";
        }
        // Passes the pad byte after an odd size. Where the file ends without it, `at` lands one
        // past the end and the loop stops.
        at = body + size + (size & 1u);
    }
    return "has no data chunk";
}

// All the libogg and libvorbis state of one decode, released on every return. The stream exists
// only after the first page and the decoder only after the third header; the two flags tell the
// destructor what there is to clear.
struct Vorbis {
    ogg_sync_state sync{};
    ogg_stream_state stream{};
    vorbis_info info{};
    vorbis_comment comment{};
    vorbis_dsp_state dsp{};
    vorbis_block block{};
    bool streamOpen = false;
    bool dspOpen = false;
    Vorbis() {
        ogg_sync_init(&sync);
        vorbis_info_init(&info);
        vorbis_comment_init(&comment);
    }
    ~Vorbis() {
        // Torn down in reverse: the block belongs to the decoder, and the decoder points to
        // `info`, so `info` must still be there at this point.
        if (dspOpen) {
            vorbis_block_clear(&block);
            vorbis_dsp_clear(&dsp);
        }
        if (streamOpen) ogg_stream_clear(&stream);
        vorbis_comment_clear(&comment);
        vorbis_info_clear(&info);
        ogg_sync_clear(&sync);
    }
    Vorbis(const Vorbis&) = delete;
    Vorbis& operator=(const Vorbis&) = delete;
};

std::string DecodeOgg(const std::vector<unsigned char>& data, Pcm& out) {
    Vorbis v;
    // The whole file goes in at once, so when libogg later asks for more data that means the end.
    // The size limit in DecodeClip keeps the count within a long.
    char* buffer = ogg_sync_buffer(&v.sync, static_cast<long>(data.size()));
    if (buffer == nullptr) return "cannot be read (out of memory)";
    std::memcpy(buffer, data.data(), data.size());
    ogg_sync_wrote(&v.sync, static_cast<long>(data.size()));
    int headers = 0;
    // Per channel, as decoded.
    std::vector<std::vector<float>> channels;
    ogg_page page{};
    for (;;) {
        const int got = ogg_sync_pageout(&v.sync, &page);
        if (got == 0) break;
        if (got < 0) return "is damaged (a page fails its checksum or is no page)";
        if (!v.streamOpen) {
            if (!ogg_page_bos(&page)) return "does not begin with the first page of a stream";
            ogg_stream_init(&v.stream, ogg_page_serialno(&page));
            v.streamOpen = true;
        }
        if (ogg_page_serialno(&page) != v.stream.serialno) return "holds more than one stream";
        if (ogg_stream_pagein(&v.stream, &page) != 0) return "has a page out of its stream";
        ogg_packet packet{};
        for (;;) {
            const int p = ogg_stream_packetout(&v.stream, &packet);
            if (p == 0) break;
            if (p < 0) return "misses a page";
            if (headers < 3) {
                if (vorbis_synthesis_headerin(&v.info, &v.comment, &packet) != 0) return "has a damaged Vorbis header";
                // The decoder can be set up only from all three headers, and must be before the
                // first sound packet, which comes next.
                if (++headers == 3) {
                    if (v.info.channels <= 0 || v.info.channels > kMostChannels || v.info.rate <= 0) {
                        return "has no usable rate or channels";
                    }
                    if (vorbis_synthesis_init(&v.dsp, &v.info) != 0) return "cannot be decoded";
                    vorbis_block_init(&v.dsp, &v.block);
                    v.dspOpen = true;
                    channels.resize(static_cast<size_t>(v.info.channels));
                }
                continue;
            }
            // The first sound packet gives no samples yet, as each block is overlapped with the
            // one before it.
            if (vorbis_synthesis(&v.block, &packet) == 0) vorbis_synthesis_blockin(&v.dsp, &v.block);
            float** pcm = nullptr;
            int n = 0;
            while ((n = vorbis_synthesis_pcmout(&v.dsp, &pcm)) > 0) {
                for (int c = 0; c < v.info.channels; ++c) {
                    // `pcm` points into the decoder's own memory, so the samples are copied before
                    // they are reported as read.
                    channels[static_cast<size_t>(c)].insert(channels[static_cast<size_t>(c)].end(), pcm[c], pcm[c] + n);
                }
                // Tells the decoder that the samples were taken; without it the loop would get the
                // same ones again without end.
                vorbis_synthesis_read(&v.dsp, n);
            }
        }
    }
    if (!v.streamOpen) return "holds no Ogg page";
    if (headers < 3) return "ends inside its Vorbis headers";
    // Every channel is given the same `n` samples each time, so the first one's length holds for
    // all.
    const size_t frames = channels.empty() ? 0 : channels[0].size();
    out.sampleRate = static_cast<int>(v.info.rate);
    out.channels = v.info.channels;
    out.frames = frames;
    out.samples.clear();
    out.samples.reserve(frames * channels.size());
    for (const std::vector<float>& c : channels) {
        // Lossy decoding can overshoot full scale, and Pcm promises -1..1.
        for (const float s : c) out.samples.push_back(std::clamp(s, -1.0f, 1.0f));
    }
    return "";
}

}  // namespace

std::string DecodeClip(const fs::path& file, Pcm& out) {
    out = Pcm{};
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(file, ec);
    if (ec) return "cannot be read (" + ec.message() + ")";
    if (size > kLargestFile) return "is larger than 64 MiB, far larger than any clip";
    std::ifstream in(file, std::ios::binary);
    if (!in) return "cannot be opened";
    std::vector<unsigned char> data(static_cast<size_t>(size));
    if (!in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(data.size()))) return "cannot be read";
    // The comparisons of the first four bytes below rely on this.
    if (data.size() < 4) return "is too short for a sound file";
    Pcm pcm;
    std::string why;
    if (std::memcmp(data.data(), "RIFF", 4) == 0) {
        why = DecodeWav(data, pcm);
    } else if (std::memcmp(data.data(), "OggS", 4) == 0) {
        why = DecodeOgg(data, pcm);
    } else {
        why = "is neither a WAV nor an Ogg Vorbis file";
    }
    if (why.empty()) out = std::move(pcm);
    return why;
}

}  // namespace engine
