/*
 * Builds the whole WAV image in memory, a 44-byte header followed by the samples, then writes it
 * to disk in one go. The put helpers append integers low byte first whatever the host's byte
 * order, so header fields must be appended in file order. Failures surface as exceptions.
 */
#include "wav.hpp"

#include <fstream>
#include <limits>
#include <stdexcept>
#include <string>
#include <system_error>

namespace synth {

namespace {

void put_u16(std::string& out, std::uint16_t v) {
    out.push_back(static_cast<char>(v & 0xFFu));
    out.push_back(static_cast<char>((v >> 8) & 0xFFu));
}

void put_u32(std::string& out, std::uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<char>((v >> shift) & 0xFFu));
    }
}

}

void write_wav(const std::filesystem::path& path, const std::vector<std::int16_t>& samples, int rate, int channels) {
    const std::uint64_t data_bytes = static_cast<std::uint64_t>(samples.size()) * 2u;
    // The RIFF size field is 32 bits and counts the 36 header bytes after it plus the data; the
    // 64-bit sum keeps this test from wrapping.
    if (data_bytes + 36u > std::numeric_limits<std::uint32_t>::max()) {
        throw std::runtime_error("sound is too long for a WAV file");
    }
    const auto ch = static_cast<std::uint16_t>(channels);
    const auto sample_rate = static_cast<std::uint32_t>(rate);
    const std::uint16_t block_align = static_cast<std::uint16_t>(ch * 2u);

    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(data_bytes) + 44u);
    bytes += "RIFF";
    put_u32(bytes, static_cast<std::uint32_t>(36u + data_bytes));
    bytes += "WAVE";
    bytes += "fmt ";
    put_u32(bytes, 16u);
    // Format tag 1: integer PCM.
    put_u16(bytes, 1u);
    put_u16(bytes, ch);
    put_u32(bytes, sample_rate);
    // Bytes per second: 44100 Hz stereo gives 44100 * 4 = 176400.
    put_u32(bytes, sample_rate * block_align);
    put_u16(bytes, block_align);
    put_u16(bytes, 16u);
    bytes += "data";
    put_u32(bytes, static_cast<std::uint32_t>(data_bytes));
    for (const std::int16_t s : samples) {
        // The cast keeps the two's complement bits: -2 becomes 0xFFFE, stored as FE FF.
        put_u16(bytes, static_cast<std::uint16_t>(s));
    }

    std::filesystem::path partial = path;
    partial += ".part";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        if (!out) {
            throw std::runtime_error("cannot open " + path.string() + " for writing");
        }
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Closing flushes buffered data, so a full disk may show only in the check after it.
        out.close();
        if (!out) {
            std::error_code ignored;
            std::filesystem::remove(partial, ignored);
            throw std::runtime_error("could not write " + path.string());
        }
    }
    std::error_code ec;
    std::filesystem::rename(partial, path, ec);
    if (ec) {
        // A separate code keeps ec intact for the message.
        std::error_code ignored;
        std::filesystem::remove(partial, ignored);
        throw std::runtime_error("cannot replace " + path.string() + ": " + ec.message());
    }
}

}
