/*
 * Holds RGBA pixels in memory and moves them to and from PNG files. ReadPng loads a whole file and
 * passes it to DecodePng, which takes over the buffer the reader allocated. Failures are returned,
 * not thrown: an empty Picture or false, with the reason in why if the caller passed one. The
 * pixels may come from malloc or from a memory mapping, and the deleter carried with them knows
 * which.
 */
#include "engine/render/Picture.h"

#include <sys/mman.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>

#include "engine/render/PngRead.h"

namespace engine {

namespace {

void Say(std::string* why, std::string text) {
    if (why != nullptr) *why = std::move(text);
}

// The whole file, or false with the reason.
bool ReadAll(const std::filesystem::path& file, std::vector<uint8_t>& out, std::string* why) {
    std::FILE* f = std::fopen(file.c_str(), "rb");
    if (f == nullptr) {
        Say(why, std::string("cannot open it: ") + std::strerror(errno));
        return false;
    }
    // Read in pieces until nothing more comes, so the size need not be known beforehand.
    uint8_t chunk[1 << 16];
    size_t n = 0;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) out.insert(out.end(), chunk, chunk + n);
    // fread returns 0 both at the end and on an error; only the stream can tell which, so it is
    // asked before it is closed.
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) {
        Say(why, "cannot read it");
        return false;
    }
    return true;
}

}  // namespace

void Picture::Free::operator()(uint8_t* p) const {
    // A mapping can only be released with its length, so that length doubles as the mark: zero
    // means the memory came from malloc.
    if (mapped > 0) {
        ::munmap(p, mapped);
    } else {
        std::free(p);
    }
}

Picture Picture::Mapped(uint8_t* pixels, size_t bytes, int w, int h) {
    Picture out;
    // Refused arguments give an empty picture that does not own the memory, so a mapping passed in
    // stays the caller's.
    if (pixels == nullptr || w <= 0 || h <= 0) return out;
    out.w_ = w;
    out.h_ = h;
    out.pixels_ = std::unique_ptr<uint8_t[], Free>(pixels, Free{bytes});
    return out;
}

Picture::Picture(int w, int h) {
    if (w <= 0 || h <= 0) return;
    // Counted in 64 bits (a 32-bit size_t wraps), and no larger than what the
    // decoder itself holds.
    const uint64_t wide = static_cast<uint64_t>(w) * static_cast<uint64_t>(h) * 4u;
    // 30000 by 20000 needs 2400000000 bytes, above the limit of 2147483647, and leaves the picture
    // empty.
    if (wide > static_cast<uint64_t>(std::numeric_limits<int>::max())) return;
    const auto bytes = static_cast<size_t>(wide);
    // Allocated as the reader allocates, so that one deleter frees both.
    auto* p = static_cast<uint8_t*>(std::malloc(bytes));
    if (p == nullptr) return;
    std::memset(p, 0, bytes);
    // The size is set only once the memory is there, so a failed allocation looks like any other
    // empty picture.
    w_ = w;
    h_ = h;
    pixels_.reset(p);
}

Picture DecodePng(const uint8_t* data, size_t size, std::string* why) {
    Picture out;
    uint8_t* pixels = nullptr;
    int w = 0;
    int h = 0;
    if (!ReadPngPixels(data, size, pixels, w, h, why)) return out;
    out.w_ = w;
    out.h_ = h;
    out.pixels_.reset(pixels);
    return out;
}

Picture ReadPng(const std::filesystem::path& file, std::string* why) {
    std::vector<uint8_t> bytes;
    if (!ReadAll(file, bytes, why)) return {};
    return DecodePng(bytes.data(), bytes.size(), why);
}

bool WritePng(const std::filesystem::path& file, int w, int h, const uint8_t* rgba, int pitch, std::string* why) {
    std::vector<uint8_t> encoded;
    // The encoder may deliver its output in several pieces, so each is appended. Having no
    // captures lets the lambda pass as a C callback, with the vector coming through context.
    auto sink = [](void* context, void* data, int size) {
        auto* v = static_cast<std::vector<uint8_t>*>(context);
        const auto* b = static_cast<const uint8_t*>(data);
        v->insert(v->end(), b, b + size);
    };
    if (w <= 0 || h <= 0 || stbi_write_png_to_func(sink, &encoded, w, h, 4, rgba, pitch) == 0) {
        Say(why, "cannot encode it");
        return false;
    }
    // Opened only after encoding succeeded, so a failure there leaves an existing file as it was.
    std::FILE* f = std::fopen(file.c_str(), "wb");
    if (f == nullptr) {
        Say(why, std::string("cannot write it: ") + std::strerror(errno));
        return false;
    }
    const bool written = std::fwrite(encoded.data(), 1, encoded.size(), f) == encoded.size();
    // Closing writes out what is still buffered, so a full disk may show only here. It runs even
    // after a short write, which keeps the handle from leaking.
    const bool closed = std::fclose(f) == 0;
    if (!written || !closed) {
        Say(why, std::string("cannot write it: ") + std::strerror(errno));
        return false;
    }
    return true;
}

}  // namespace engine
