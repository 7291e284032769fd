#include "png.hpp"

#include <libdeflate.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>
#include <unordered_map>
#include <utility>

// The implementations of the stb headers live in this file only; they are
// third-party code, so their warnings are not ours to fix.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wconversion"
#pragma GCC diagnostic ignored "-Wsign-conversion"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wdouble-promotion"
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>
#define STB_RECT_PACK_IMPLEMENTATION
#include <stb/stb_rect_pack.h>
#pragma GCC diagnostic pop

namespace sheetpack {

namespace fs = std::filesystem;

Picture ReadPng(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw FileError(file.string() + ": cannot be opened");
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw FileError(file.string() + ": cannot be read");
    if (bytes.empty()) throw FileError(file.string() + ": is empty");
    int w = 0;
    int h = 0;
    int channels = 0;
    stbi_uc* pixels = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &channels, 4);
    if (pixels == nullptr) {
        throw FileError(file.string() + ": is not a readable PNG picture (" + stbi_failure_reason() + ")");
    }
    Picture p;
    p.name = file.stem().string();
    p.source = file.string();
    p.w = w;
    p.h = h;
    p.rgba.assign(pixels, pixels + static_cast<size_t>(w) * static_cast<size_t>(h) * 4u);
    stbi_image_free(pixels);
    return p;
}

namespace {

using Colour = std::uint32_t;  // 0xAABBGGRR, the bytes of a pixel in order

int AlphaOf(Colour c) { return static_cast<int>(c >> 24); }

Colour PixelAt(const std::vector<std::uint8_t>& rgba, size_t i) {
    return static_cast<Colour>(rgba[i * 4u]) | (static_cast<Colour>(rgba[i * 4u + 1u]) << 8) |
           (static_cast<Colour>(rgba[i * 4u + 2u]) << 16) | (static_cast<Colour>(rgba[i * 4u + 3u]) << 24);
}

// Fully transparent pixels none of whose eight neighbours is visible: no
// filtered sample that can show anything reaches them.
std::vector<std::uint8_t> UnseenPixels(int w, int h, const std::vector<std::uint8_t>& rgba) {
    const size_t width = static_cast<size_t>(w);
    std::vector<std::uint8_t> unseen(width * static_cast<size_t>(h), 0);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const size_t i = static_cast<size_t>(y) * width + static_cast<size_t>(x);
            if (rgba[i * 4u + 3u] != 0) continue;
            bool seen = false;
            for (int dy = -1; dy <= 1 && !seen; ++dy) {
                for (int dx = -1; dx <= 1 && !seen; ++dx) {
                    const int nx = x + dx;
                    const int ny = y + dy;
                    if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
                    seen = rgba[(static_cast<size_t>(ny) * width + static_cast<size_t>(nx)) * 4u + 3u] != 0;
                }
            }
            unseen[i] = seen ? 0 : 1;
        }
    }
    return unseen;
}

// Whether `entry` may stand for `colour`: fully transparent and fully opaque
// stay so, and the drawn difference stays within the bound.
bool Covers(Colour entry, Colour colour, int bound) {
    const int a = AlphaOf(colour);
    const int e = AlphaOf(entry);
    if ((a == 0) != (e == 0) || (a == 255) != (e == 255)) return false;
    return DrawnDifference(colour, entry) <= bound;
}

struct Palette {
    std::vector<Colour> entries;
    int bound = 0;
};

struct ColourUse {
    Colour colour = 0;
    std::uint32_t pixels = 0;
    // Pixels whose four neighbours have the same colour: the inside of a
    // flat area.
    std::uint32_t inside = 0;
};

// The colours of the drawn pixels, most used first (ties by value, so that
// the result follows from the pixels alone).
std::vector<ColourUse> ColoursByUse(int w, int h, const std::vector<std::uint8_t>& rgba,
                                    const std::vector<std::uint8_t>& unseen) {
    std::unordered_map<Colour, ColourUse> uses;
    const size_t width = static_cast<size_t>(w);
    for (size_t i = 0; i < unseen.size(); ++i) {
        if (unseen[i]) continue;
        const Colour c = PixelAt(rgba, i);
        ColourUse& u = uses[c];
        u.colour = c;
        ++u.pixels;
        const size_t x = i % width;
        const size_t y = i / width;
        if (x > 0 && y > 0 && x + 1 < width && y + 1 < static_cast<size_t>(h) && PixelAt(rgba, i - 1) == c &&
            PixelAt(rgba, i + 1) == c && PixelAt(rgba, i - width) == c && PixelAt(rgba, i + width) == c) {
            ++u.inside;
        }
    }
    std::vector<ColourUse> colours;
    colours.reserve(uses.size());
    for (const auto& [c, u] : uses) colours.push_back(u);
    std::sort(colours.begin(), colours.end(), [](const ColourUse& a, const ColourUse& b) {
        return a.pixels != b.pixels ? a.pixels > b.pixels : a.colour < b.colour;
    });
    return colours;
}

bool Flat(const ColourUse& u) { return u.inside >= static_cast<std::uint32_t>(kFlatAreaPixels); }

std::optional<Palette> PaletteWithin(const std::vector<ColourUse>& colours, int bound) {
    constexpr size_t kMost = 256;
    Palette p;
    p.bound = bound;
    // Flat areas first, each its own colour; then the rest, most used first,
    // each taking an entry unless one already stands for it.
    for (const ColourUse& u : colours) {
        if (bound > 0 && !Flat(u)) continue;
        p.entries.push_back(u.colour);
        if (p.entries.size() > kMost) return std::nullopt;
    }
    if (bound == 0) return p;
    for (const ColourUse& u : colours) {
        if (Flat(u)) continue;
        const bool covered =
            std::any_of(p.entries.begin(), p.entries.end(), [&](Colour e) { return Covers(e, u.colour, bound); });
        if (covered) continue;
        p.entries.push_back(u.colour);
        if (p.entries.size() > kMost) return std::nullopt;
    }
    return p;
}

// The entry that stands for `c`: the nearest that covers it, or for a pixel
// nothing samples, the nearest fully transparent one.
std::uint8_t EntryFor(const Palette& p, Colour c, bool unseen) {
    int best = -1;
    int bestDifference = 0;
    for (size_t i = 0; i < p.entries.size(); ++i) {
        if (unseen ? AlphaOf(p.entries[i]) != 0 : !Covers(p.entries[i], c, p.bound)) continue;
        const int d = DrawnDifference(c, p.entries[i]);
        if (best < 0 || d < bestDifference) {
            best = static_cast<int>(i);
            bestDifference = d;
        }
    }
    return static_cast<std::uint8_t>(best);
}

class Deflater {
public:
    explicit Deflater(int level) : compressor_(libdeflate_alloc_compressor(level)) {
        if (compressor_ == nullptr) throw FileError("the PNG compressor cannot be made (out of memory)");
    }
    ~Deflater() { libdeflate_free_compressor(compressor_); }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    std::vector<std::uint8_t> Zlib(const std::vector<std::uint8_t>& data) {
        std::vector<std::uint8_t> out(libdeflate_zlib_compress_bound(compressor_, data.size()));
        const size_t n = libdeflate_zlib_compress(compressor_, data.data(), data.size(), out.data(), out.size());
        if (n == 0) throw FileError("the sheet picture cannot be compressed");
        out.resize(n);
        return out;
    }

private:
    libdeflate_compressor* compressor_;
};

// libdeflate's strongest level for palette pictures (a byte a pixel); for
// truecolour ones, four times the bytes, level 9 takes a tenth of the time
// for some 3% more.
constexpr int kPaletteLevel = 12;
constexpr int kTruecolourLevel = 9;

void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

void PutChunk(std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& data) {
    Put32(out, static_cast<std::uint32_t>(data.size()));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    Put32(out, libdeflate_crc32(0, out.data() + start, out.size() - start));
}

std::vector<std::uint8_t> PngFile(int w, int h, std::uint8_t colourType, const std::vector<std::uint8_t>& palette,
                                  const std::vector<std::uint8_t>& alphas, const std::vector<std::uint8_t>& idat) {
    static const std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<std::uint8_t> out(kSignature, kSignature + 8);
    std::vector<std::uint8_t> header;
    Put32(header, static_cast<std::uint32_t>(w));
    Put32(header, static_cast<std::uint32_t>(h));
    // 8 bits, the colour type, deflate, adaptive filtering, no interlace.
    header.insert(header.end(), {8, colourType, 0, 0, 0});
    PutChunk(out, "IHDR", header);
    if (!palette.empty()) PutChunk(out, "PLTE", palette);
    if (!alphas.empty()) PutChunk(out, "tRNS", alphas);
    PutChunk(out, "IDAT", idat);
    PutChunk(out, "IEND", {});
    return out;
}

std::uint8_t Paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a);
    const int pb = std::abs(p - b);
    const int pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return static_cast<std::uint8_t>(a);
    return static_cast<std::uint8_t>(pb <= pc ? b : c);
}

// Rows of `bpp` bytes a pixel, each behind its filter byte: all rows
// unfiltered, or each row by the filter whose bytes, read as signed, sum
// to the least (the usual choice of PNG encoders).
std::vector<std::uint8_t> Filtered(const std::uint8_t* rows, size_t rowBytes, int h, size_t bpp, bool adaptive) {
    std::vector<std::uint8_t> out;
    out.reserve((rowBytes + 1u) * static_cast<size_t>(h));
    std::vector<std::uint8_t> trial(rowBytes);
    std::vector<std::uint8_t> best(rowBytes);
    const std::vector<std::uint8_t> zeros(rowBytes, 0);
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* row = rows + static_cast<size_t>(y) * rowBytes;
        if (!adaptive) {
            out.push_back(0);
            out.insert(out.end(), row, row + rowBytes);
            continue;
        }
        const std::uint8_t* up = y > 0 ? row - rowBytes : zeros.data();
        std::uint8_t bestFilter = 0;
        long bestCost = -1;
        for (std::uint8_t f = 0; f < 5; ++f) {
            long cost = 0;
            for (size_t i = 0; i < rowBytes; ++i) {
                const int a = i >= bpp ? row[i - bpp] : 0;
                const int b = up[i];
                const int c = i >= bpp ? up[i - bpp] : 0;
                std::uint8_t predicted = 0;
                switch (f) {
                    case 1: predicted = static_cast<std::uint8_t>(a); break;
                    case 2: predicted = static_cast<std::uint8_t>(b); break;
                    case 3: predicted = static_cast<std::uint8_t>((a + b) / 2); break;
                    case 4: predicted = Paeth(a, b, c); break;
                    default: break;
                }
                trial[i] = static_cast<std::uint8_t>(row[i] - predicted);
                cost += std::abs(static_cast<int>(static_cast<std::int8_t>(trial[i])));
            }
            if (bestCost < 0 || cost < bestCost) {
                bestCost = cost;
                bestFilter = f;
                best.swap(trial);
            }
        }
        out.push_back(bestFilter);
        out.insert(out.end(), best.begin(), best.end());
    }
    return out;
}

std::optional<EncodedPng> AsPalette(int w, int h, const std::vector<std::uint8_t>& rgba) {
    const std::vector<std::uint8_t> unseen = UnseenPixels(w, h, rgba);
    const auto colours = ColoursByUse(w, h, rgba, unseen);
    std::optional<Palette> palette;
    for (int bound : {0, 1, 2, 4, kLargestPaletteBound}) {
        if (bound == 0 && colours.size() > 256) continue;
        palette = PaletteWithin(colours, bound);
        if (palette) break;
    }
    if (!palette) return std::nullopt;
    // Pixels nothing samples still need a transparent entry to stand for them.
    const bool anyUnseen = std::find(unseen.begin(), unseen.end(), 1) != unseen.end();
    const auto& e = palette->entries;
    if (anyUnseen && std::none_of(e.begin(), e.end(), [](Colour c) { return AlphaOf(c) == 0; })) {
        if (e.size() == 256) return std::nullopt;
        palette->entries.push_back(0);
    }
    // Without a partly transparent entry decoders may give an indexed
    // picture with a colour key instead of RGBA.
    if (std::none_of(e.begin(), e.end(), [](Colour c) { return AlphaOf(c) > 0 && AlphaOf(c) < 255; })) {
        return std::nullopt;
    }

    std::unordered_map<Colour, std::uint8_t> seenEntry;
    std::unordered_map<Colour, std::uint8_t> unseenEntry;
    const size_t width = static_cast<size_t>(w);
    std::vector<std::uint8_t> indices(width * static_cast<size_t>(h));
    for (size_t i = 0; i < indices.size(); ++i) {
        const Colour c = PixelAt(rgba, i);
        auto& cache = unseen[i] ? unseenEntry : seenEntry;
        auto it = cache.find(c);
        if (it == cache.end()) it = cache.emplace(c, EntryFor(*palette, c, unseen[i] != 0)).first;
        indices[i] = it->second;
    }
    std::vector<std::uint8_t> plte;
    std::vector<std::uint8_t> trns;
    for (Colour c : palette->entries) {
        plte.insert(plte.end(), {static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 8),
                                 static_cast<std::uint8_t>(c >> 16)});
        trns.push_back(static_cast<std::uint8_t>(AlphaOf(c)));
    }
    while (!trns.empty() && trns.back() == 255) trns.pop_back();
    Deflater deflater(kPaletteLevel);
    EncodedPng png;
    png.bytes = PngFile(w, h, 3, plte, trns, deflater.Zlib(Filtered(indices.data(), width, h, 1, false)));
    png.paletteSize = static_cast<int>(palette->entries.size());
    png.bound = palette->bound;
    return png;
}

EncodedPng AsTruecolour(int w, int h, const std::vector<std::uint8_t>& rgba) {
    // Flat pictures pack best unfiltered, pictures with gradients filtered;
    // a quick trial of both picks the filtering.
    const size_t rowBytes = static_cast<size_t>(w) * 4u;
    std::vector<std::uint8_t> plain = Filtered(rgba.data(), rowBytes, h, 4, false);
    std::vector<std::uint8_t> adaptive = Filtered(rgba.data(), rowBytes, h, 4, true);
    Deflater quick(6);
    const bool plainWins = quick.Zlib(plain).size() <= quick.Zlib(adaptive).size();
    Deflater deflater(kTruecolourLevel);
    EncodedPng png;
    png.bytes = PngFile(w, h, 6, {}, {}, deflater.Zlib(plainWins ? plain : adaptive));
    return png;
}

}  // namespace

int DrawnDifference(std::uint32_t from, std::uint32_t to) {
    const int alpha = std::abs(AlphaOf(from) - AlphaOf(to));
    int colour = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        colour = std::max(colour, std::abs(static_cast<int>((from >> shift) & 0xffu) - static_cast<int>((to >> shift) & 0xffu)));
    }
    // A colour change shows through filtering by at most w * (w*a + 1 - w)
    // of itself, w the filter's weight of the pixel and a its alpha (the
    // larger of the two): a for a >= 1/2, else 1 / (4 (1 - a)).
    const double a = std::max(AlphaOf(from), AlphaOf(to)) / 255.0;
    const double shown = a >= 0.5 ? a : 0.25 / (1.0 - a);
    return alpha + static_cast<int>(std::ceil(shown * colour - 1e-9));
}

EncodedPng EncodePicture(int w, int h, const std::vector<std::uint8_t>& rgba) {
    if (w <= 0 || h <= 0 || rgba.size() != static_cast<size_t>(w) * static_cast<size_t>(h) * 4u) {
        throw FileError("the sheet picture (" + std::to_string(w) + "x" + std::to_string(h) + ") cannot be encoded");
    }
    if (std::optional<EncodedPng> png = AsPalette(w, h, rgba)) return std::move(*png);
    return AsTruecolour(w, h, rgba);
}

std::vector<std::uint8_t> EncodePng(int w, int h, const std::vector<std::uint8_t>& rgba) {
    return EncodePicture(w, h, rgba).bytes;
}

void WriteFileAtomically(const fs::path& file, const void* data, size_t size) {
    std::error_code ec;
    if (file.has_parent_path()) {
        fs::create_directories(file.parent_path(), ec);
        if (ec) throw FileError(file.parent_path().string() + ": cannot be made (" + ec.message() + ")");
    }
    const fs::path temp = fs::path(file.string() + ".part");
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) throw FileError(temp.string() + ": cannot be written");
        out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
        out.close();
        if (!out) {
            fs::remove(temp, ec);
            throw FileError(temp.string() + ": cannot be written");
        }
    }
    fs::rename(temp, file, ec);
    if (ec) {
        const std::string why = ec.message();
        fs::remove(temp, ec);
        throw FileError(file.string() + ": cannot be written (" + why + ")");
    }
}

}  // namespace sheetpack
