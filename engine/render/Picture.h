#pragma once
// Decoded pictures and the PNG files they come from and go to.
//
// A Picture is RGBA, 8 bits a channel, rows top to bottom, no padding
// between rows: the layout of SDL_PIXELFORMAT_RGBA32 and of a WebGL
// RGBA/UNSIGNED_BYTE texture. Every PNG kind (palette, grey, 16-bit,
// with or without transparency) decodes to it.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace engine {

class Picture {
public:
    Picture() = default;
    // A picture of `w` x `h`, every pixel transparent black; empty when
    // that is more than INT_MAX bytes (as much as a PNG decodes to).
    Picture(int w, int h);

    int width() const { return w_; }
    int height() const { return h_; }
    // Bytes a row (width * 4).
    int pitch() const { return w_ * 4; }
    size_t bytes() const { return static_cast<size_t>(w_) * static_cast<size_t>(h_) * 4u; }
    uint8_t* pixels() { return pixels_.get(); }
    const uint8_t* pixels() const { return pixels_.get(); }
    explicit operator bool() const { return pixels_ != nullptr; }

    // The picture of `w` x `h` whose pixels are the `bytes` of a private
    // mapping of a file (mmap) at `pixels`, unmapped with the picture.
    static Picture Mapped(uint8_t* pixels, size_t bytes, int w, int h);

private:
    struct Free {
        // A unique_ptr made empty need not value-initialise its deleter
        // (the browser build's library does not): a length left to whatever
        // the memory held sent allocated pixels to munmap, which refused
        // them, and every picture decoded in the page stayed in its heap.
        Free() noexcept : mapped(0) {}
        explicit Free(size_t length) noexcept : mapped(length) {}
        // The length of the mapping the pixels are; 0: allocated.
        size_t mapped;
        void operator()(uint8_t* p) const;
    };
    friend Picture DecodePng(const uint8_t*, size_t, std::string*);
    int w_ = 0;
    int h_ = 0;
    std::unique_ptr<uint8_t[], Free> pixels_;
};

// The picture in a PNG file's bytes; an empty picture when they are not one,
// with the reason in `why` (if given). Reasons do not name the file: the
// caller, who knows what it is for, does.
Picture DecodePng(const uint8_t* data, size_t size, std::string* why = nullptr);

// The picture in the PNG file `file`; an empty picture when the file cannot
// be read or does not decode, with the reason in `why` (if given).
Picture ReadPng(const std::filesystem::path& file, std::string* why = nullptr);

// Writes `w` x `h` RGBA pixels (rows `pitch` bytes apart) as a PNG file.
// False, with the reason in `why` (if given), when it cannot be written.
bool WritePng(const std::filesystem::path& file, int w, int h, const uint8_t* rgba, int pitch,
              std::string* why = nullptr);

}  // namespace engine
