// The PNG reader behind DecodePng: every kind of the PNG standard (grey,
// grey with alpha, RGB, palette, RGBA; 1 to 16 bits; interlaced or not; a
// transparent colour or palette alphas) to RGBA, 8 bits a channel. The image
// data is inflated with libdeflate, about twice as fast as stb_image's own
// inflater on the game's sheets. Sixteen-bit samples keep their high byte,
// samples of fewer bits are scaled to 0..255.
//
// Nothing of a file is trusted: every chunk lies within it, the image data
// inflates to exactly the bytes its header implies, and the picture is no
// larger than a Picture may be.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <libdeflate.h>

#include "engine/render/Picture.h"

namespace engine {

namespace {

uint32_t Be32(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

uint8_t Paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a);
    const int pb = std::abs(p - b);
    const int pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return static_cast<uint8_t>(a);
    return static_cast<uint8_t>(pb <= pc ? b : c);
}

// Undoes a row's filter in place; `prev` is the row above, already undone
// (zeros above a pass's first row). False for a filter PNG does not have.
bool Unfilter(uint8_t filter, uint8_t* row, const uint8_t* prev, size_t stride, size_t bpp) {
    switch (filter) {
    case 0:
        return true;
    case 1:
        for (size_t i = bpp; i < stride; ++i) row[i] = static_cast<uint8_t>(row[i] + row[i - bpp]);
        return true;
    case 2:
        for (size_t i = 0; i < stride; ++i) row[i] = static_cast<uint8_t>(row[i] + prev[i]);
        return true;
    case 3:
        for (size_t i = 0; i < std::min(bpp, stride); ++i) row[i] = static_cast<uint8_t>(row[i] + (prev[i] >> 1));
        for (size_t i = bpp; i < stride; ++i) row[i] = static_cast<uint8_t>(row[i] + ((row[i - bpp] + prev[i]) >> 1));
        return true;
    case 4:
        for (size_t i = 0; i < std::min(bpp, stride); ++i) row[i] = static_cast<uint8_t>(row[i] + prev[i]);
        for (size_t i = bpp; i < stride; ++i) {
            row[i] = static_cast<uint8_t>(row[i] + Paeth(row[i - bpp], prev[i], prev[i - bpp]));
        }
        return true;
    default:
        return false;
    }
}

enum Kind : uint8_t { kGrey = 0, kRgb = 2, kPalette = 3, kGreyAlpha = 4, kRgba = 6 };

struct Header {
    uint32_t w = 0;
    uint32_t h = 0;
    int depth = 0;
    int kind = 0;
    bool interlaced = false;
    int channels = 0;

    size_t BitsPerPixel() const { return static_cast<size_t>(channels) * static_cast<size_t>(depth); }
    // Bytes a filter looks back: a whole pixel, at least one byte.
    size_t FilterStep() const { return std::max<size_t>(1, BitsPerPixel() / 8); }
    size_t Stride(uint32_t width) const { return (size_t{width} * BitsPerPixel() + 7) / 8; }
};

// Interlacing's seven passes: first column and row, and the steps between.
struct Pass {
    uint32_t x0, y0, dx, dy;
};
constexpr std::array<Pass, 7> kAdam7{{{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4}, {0, 2, 2, 4},
                                      {1, 0, 2, 2}, {0, 1, 1, 2}}};
constexpr Pass kWhole{0, 0, 1, 1};

uint32_t Count(uint32_t size, uint32_t first, uint32_t step) { return size > first ? (size - first + step - 1) / step : 0; }

// Turns a row of unfiltered samples into RGBA pixels.
class Expander {
public:
    Expander(const Header& header, const std::array<uint8_t, 256 * 4>& palette, size_t paletteSize,
             const uint16_t* transparent)
        : h_(header), palette_(palette), paletteSize_(paletteSize), transparent_(transparent) {}

    // False when a palette index lies past the palette.
    bool Row(const uint8_t* row, uint32_t count, uint8_t* out, size_t outStep) const {
        // The kinds the game's own sheets are, without the general path.
        if (h_.depth == 8 && h_.kind == kPalette) {
            for (uint32_t x = 0; x < count; ++x, out += outStep) {
                if (row[x] >= paletteSize_) return false;
                std::memcpy(out, &palette_[size_t{row[x]} * 4], 4);
            }
            return true;
        }
        if (h_.depth == 8 && h_.kind == kRgba) {
            for (uint32_t x = 0; x < count; ++x, out += outStep) std::memcpy(out, row + size_t{x} * 4, 4);
            return true;
        }
        if (h_.depth == 8 && h_.kind == kRgb && transparent_ == nullptr) {
            for (uint32_t x = 0; x < count; ++x, out += outStep) {
                out[0] = row[x * 3];
                out[1] = row[x * 3 + 1];
                out[2] = row[x * 3 + 2];
                out[3] = 255;
            }
            return true;
        }
        for (uint32_t x = 0; x < count; ++x, out += outStep) {
            uint16_t s[4] = {0, 0, 0, 0};
            for (int c = 0; c < h_.channels; ++c) s[c] = Sample(row, size_t{x} * static_cast<size_t>(h_.channels) + static_cast<size_t>(c));
            switch (h_.kind) {
            case kPalette: {
                if (s[0] >= paletteSize_) return false;
                std::memcpy(out, &palette_[size_t{s[0]} * 4], 4);
                break;
            }
            case kGrey:
            case kGreyAlpha: {
                const uint8_t g = Scaled(s[0]);
                out[0] = out[1] = out[2] = g;
                out[3] = h_.kind == kGreyAlpha ? Scaled(s[1]) : (transparent_ != nullptr && s[0] == transparent_[0]) ? 0 : 255;
                break;
            }
            case kRgb:
            case kRgba: {
                for (int c = 0; c < 3; ++c) out[c] = Scaled(s[c]);
                if (h_.kind == kRgba) {
                    out[3] = Scaled(s[3]);
                } else {
                    const bool clear = transparent_ != nullptr && s[0] == transparent_[0] && s[1] == transparent_[1] &&
                                       s[2] == transparent_[2];
                    out[3] = clear ? 0 : 255;
                }
                break;
            }
            default:
                return false;
            }
        }
        return true;
    }

private:
    // The i-th sample of a row, at the file's depth.
    uint16_t Sample(const uint8_t* row, size_t i) const {
        switch (h_.depth) {
        case 16:
            return static_cast<uint16_t>((row[i * 2] << 8) | row[i * 2 + 1]);
        case 8:
            return row[i];
        default: {
            const size_t bit = i * static_cast<size_t>(h_.depth);
            const int shift = 8 - h_.depth - static_cast<int>(bit % 8);
            return static_cast<uint16_t>((row[bit / 8] >> shift) & ((1 << h_.depth) - 1));
        }
        }
    }
    uint8_t Scaled(uint16_t s) const {
        switch (h_.depth) {
        case 16:
            return static_cast<uint8_t>(s >> 8);
        case 8:
            return static_cast<uint8_t>(s);
        default:
            return static_cast<uint8_t>(s * 255 / ((1 << h_.depth) - 1));
        }
    }

    const Header& h_;
    const std::array<uint8_t, 256 * 4>& palette_;
    size_t paletteSize_;
    const uint16_t* transparent_;
};

bool Fail(std::string* why, const char* reason) {
    if (why != nullptr) *why = std::string("not a PNG picture it can read (") + reason + ")";
    return false;
}

bool ValidDepth(int kind, int depth) {
    switch (kind) {
    case kGrey:
        return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case kPalette:
        return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    case kRgb:
    case kGreyAlpha:
    case kRgba:
        return depth == 8 || depth == 16;
    default:
        return false;
    }
}

struct PixelsFree {
    void operator()(uint8_t* p) const { std::free(p); }
};

}  // namespace

// Reads the file into `pixels` (allocated with malloc, w * h * 4 bytes).
bool ReadPngPixels(const uint8_t* data, size_t size, uint8_t*& pixels, int& width, int& height, std::string* why) {
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (size < 8 || std::memcmp(data, kSignature, 8) != 0) return Fail(why, "no PNG signature");
    Header h;
    std::array<uint8_t, 256 * 4> palette{};
    size_t paletteSize = 0;
    std::array<uint16_t, 3> transparent{};
    bool hasTransparent = false;
    std::vector<uint8_t> joined;
    const uint8_t* compressed = nullptr;
    size_t compressedSize = 0;
    int idats = 0;
    bool headerSeen = false;
    size_t at = 8;
    for (bool ended = false; !ended;) {
        if (size - at < 12) return Fail(why, "the file ends inside a chunk");
        const uint32_t length = Be32(data + at);
        if (length > size - at - 12) return Fail(why, "a chunk runs past the end of the file");
        const uint8_t* type = data + at + 4;
        const uint8_t* body = data + at + 8;
        const bool isHeader = std::memcmp(type, "IHDR", 4) == 0;
        if (isHeader != !headerSeen) return Fail(why, "the header is not the first chunk, or not the only one");
        if (isHeader) {
            headerSeen = true;
            if (length != 13) return Fail(why, "a header of the wrong length");
            h.w = Be32(body);
            h.h = Be32(body + 4);
            h.depth = body[8];
            h.kind = body[9];
            if (!ValidDepth(h.kind, h.depth)) return Fail(why, "a colour type or bit depth PNG does not have");
            if (body[10] != 0 || body[11] != 0 || body[12] > 1) return Fail(why, "an unknown compression, filter or interlace method");
            h.interlaced = body[12] == 1;
            h.channels = h.kind == kRgba ? 4 : h.kind == kRgb ? 3 : h.kind == kGreyAlpha ? 2 : 1;
        } else if (std::memcmp(type, "PLTE", 4) == 0) {
            if (length == 0 || length % 3 != 0 || length / 3 > 256) return Fail(why, "a palette of the wrong length");
            paletteSize = length / 3;
            for (size_t i = 0; i < paletteSize; ++i) {
                palette[i * 4] = body[i * 3];
                palette[i * 4 + 1] = body[i * 3 + 1];
                palette[i * 4 + 2] = body[i * 3 + 2];
                palette[i * 4 + 3] = 255;
            }
        } else if (std::memcmp(type, "tRNS", 4) == 0) {
            if (h.kind == kPalette) {
                if (length > paletteSize) return Fail(why, "more transparency entries than palette entries");
                for (size_t i = 0; i < length; ++i) palette[i * 4 + 3] = body[i];
            } else if ((h.kind == kGrey && length == 2) || (h.kind == kRgb && length == 6)) {
                for (size_t i = 0; i < length / 2; ++i) transparent[i] = static_cast<uint16_t>((body[i * 2] << 8) | body[i * 2 + 1]);
                hasTransparent = true;
            } else {
                return Fail(why, "a transparency chunk that does not fit the colour type");
            }
        } else if (std::memcmp(type, "IDAT", 4) == 0) {
            if (++idats == 1) {
                compressed = body;
                compressedSize = length;
            } else {
                if (idats == 2) joined.assign(compressed, compressed + compressedSize);
                joined.insert(joined.end(), body, body + length);
            }
        } else if (std::memcmp(type, "IEND", 4) == 0) {
            ended = true;
        } else if ((type[0] & 0x20) == 0) {
            return Fail(why, "a critical chunk it does not know");
        }
        at += 12 + length;
    }
    if (h.w == 0 || h.h == 0) return Fail(why, "a picture of no pixels");
    if (idats == 0) return Fail(why, "no image data");
    if (h.kind == kPalette && paletteSize == 0) return Fail(why, "no palette");
    // No more than INT_MAX bytes of pixels, as for any picture.
    if (uint64_t{h.w} * h.h * 4 > static_cast<uint64_t>(std::numeric_limits<int>::max())) {
        return Fail(why, "too large for a picture");
    }
    if (idats > 1) {
        compressed = joined.data();
        compressedSize = joined.size();
    }

    const Pass* passes = h.interlaced ? kAdam7.data() : &kWhole;
    const size_t passCount = h.interlaced ? kAdam7.size() : 1;
    size_t rawBytes = 0;
    for (size_t p = 0; p < passCount; ++p) {
        const uint32_t pw = Count(h.w, passes[p].x0, passes[p].dx);
        const uint32_t ph = Count(h.h, passes[p].y0, passes[p].dy);
        if (pw > 0 && ph > 0) rawBytes += (h.Stride(pw) + 1) * ph;
    }
    // Deflate makes at most 1032 bytes of each byte it is given (a run of
    // 258 in under two bits): a header claiming more than that is refused
    // before anything is allocated for it.
    if (rawBytes / 1032 > compressedSize) return Fail(why, "less image data than the header's size needs");
    const size_t pictureBytes = size_t{h.w} * h.h * 4;
    // RGBA rows of 8 bits are inflated into the picture's own memory and
    // each, once undone, moved up over the filter bytes before it (a row
    // never reaches the one after it): the pixels are written once.
    const bool inPlace = !h.interlaced && h.kind == kRgba && h.depth == 8;
    std::unique_ptr<uint8_t, PixelsFree> out(static_cast<uint8_t*>(std::malloc(inPlace ? rawBytes : pictureBytes)));
    if (!out) return Fail(why, "no memory for it");
    std::unique_ptr<uint8_t[]> separate;
    if (!inPlace) {
        separate.reset(new (std::nothrow) uint8_t[rawBytes]);
        if (!separate) return Fail(why, "no memory for it");
    }
    uint8_t* raw = inPlace ? out.get() : separate.get();
    libdeflate_decompressor* inflater = libdeflate_alloc_decompressor();
    if (inflater == nullptr) return Fail(why, "no memory for it");
    const libdeflate_result inflated =
        libdeflate_zlib_decompress(inflater, compressed, compressedSize, raw, rawBytes, nullptr);
    libdeflate_free_decompressor(inflater);
    if (inflated != LIBDEFLATE_SUCCESS) return Fail(why, "damaged image data, or not as much as the header says");

    const Expander expand(h, palette, paletteSize, hasTransparent ? transparent.data() : nullptr);
    const std::vector<uint8_t> zeros(h.Stride(h.w), 0);
    const size_t step = h.FilterStep();
    uint8_t* row = raw;
    for (size_t p = 0; p < passCount; ++p) {
        const Pass& pass = passes[p];
        const uint32_t pw = Count(h.w, pass.x0, pass.dx);
        const uint32_t ph = Count(h.h, pass.y0, pass.dy);
        if (pw == 0 || ph == 0) continue;
        const size_t stride = h.Stride(pw);
        const uint8_t* prev = zeros.data();
        for (uint32_t y = 0; y < ph; ++y) {
            const uint8_t filter = row[0];
            uint8_t* samples = row + 1;
            if (!Unfilter(filter, samples, prev, stride, step)) return Fail(why, "a row filter PNG does not have");
            const size_t line = size_t{pass.y0} + size_t{y} * pass.dy;
            uint8_t* target = out.get() + (line * h.w + pass.x0) * 4;
            if (inPlace) {
                std::memmove(target, samples, stride);
                prev = target;
            } else {
                if (!expand.Row(samples, pw, target, size_t{pass.dx} * 4)) return Fail(why, "a palette index past the palette");
                prev = samples;
            }
            row += stride + 1;
        }
    }
    pixels = out.release();
    width = static_cast<int>(h.w);
    height = static_cast<int>(h.h);
    return true;
}

}  // namespace engine
