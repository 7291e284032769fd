// Pictures and their PNG files: pixels come back as written, a blank
// picture is as large as asked or empty when it cannot be (never a small
// buffer behind a large size), every kind of PNG decodes to its pixels
// whichever reader takes it, and a file that is not a picture, or a damaged
// one, says why.

#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "engine/render/Picture.h"
#include "tests/support/TestWorld.h"

namespace {

namespace fs = std::filesystem;

// A PNG file made here, chunk by chunk, so that each kind, depth, filter
// and fault is the one meant. The image data is deflate's stored blocks (no
// compression): what is tested is the reading of the file around it.
struct PngFile {
    int kind = 6;  // 0 grey, 2 RGB, 3 palette, 4 grey and alpha, 6 RGBA
    int depth = 8;
    int w = 0;
    int h = 0;
    // The samples at the file's depth, pixel after pixel, channel after channel.
    std::vector<uint16_t> samples;
    // Filter of each row, cycled.
    std::vector<uint8_t> filters{0};
    std::vector<uint8_t> palette;  // RGB triples
    std::vector<uint8_t> transparency;
    // The image data is cut into this many IDAT chunks.
    int idats = 1;
    bool interlaced = false;
    // An ancillary chunk the reader skips, before the image data.
    bool textChunk = false;
    // Bytes cut from the end of the image data's deflated stream.
    size_t cutData = 0;

    int Channels() const { return kind == 6 ? 4 : kind == 2 ? 3 : kind == 4 ? 2 : 1; }

    // The rows of a pass (the whole picture when not interlaced), packed at
    // the file's depth and filtered.
    void Pass(int x0, int y0, int dx, int dy, std::vector<uint8_t>& data, int& rowNumber) const {
        const int c = Channels();
        const size_t bpp = std::max<size_t>(1, static_cast<size_t>(c * depth / 8));
        std::vector<uint8_t> up;
        for (int y = y0; y < h; y += dy) {
            std::vector<uint8_t> row;
            int bits = 0;
            for (int x = x0; x < w; x += dx) {
                for (int k = 0; k < c; ++k) {
                    const uint16_t v = samples[static_cast<size_t>((y * w + x) * c + k)];
                    if (depth == 16) {
                        row.insert(row.end(), {static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)});
                    } else if (depth == 8) {
                        row.push_back(static_cast<uint8_t>(v));
                    } else {
                        if (bits % 8 == 0) row.push_back(0);
                        row.back() = static_cast<uint8_t>(row.back() | (v << (8 - depth - bits % 8)));
                        bits += depth;
                    }
                }
            }
            if (row.empty()) continue;
            const uint8_t f = filters[static_cast<size_t>(rowNumber++) % filters.size()];
            data.push_back(f);
            for (size_t i = 0; i < row.size(); ++i) {
                const int a = i >= bpp ? row[i - bpp] : 0;
                const int b = up.empty() ? 0 : up[i];
                const int cc = !up.empty() && i >= bpp ? up[i - bpp] : 0;
                int predicted = 0;
                if (f == 1) predicted = a;
                if (f == 2) predicted = b;
                if (f == 3) predicted = (a + b) / 2;
                if (f == 4) {
                    const int p = a + b - cc;
                    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - cc);
                    predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : cc;
                }
                data.push_back(static_cast<uint8_t>(row[i] - predicted));
            }
            up = row;
        }
    }

    std::vector<uint8_t> Bytes() const {
        std::vector<uint8_t> filtered;
        int rowNumber = 0;
        if (interlaced) {
            const int passes[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                      {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
            for (const auto& p : passes) Pass(p[0], p[1], p[2], p[3], filtered, rowNumber);
        } else {
            Pass(0, 0, 1, 1, filtered, rowNumber);
        }
        std::vector<uint8_t> zlib{0x78, 0x01};
        size_t at = 0;
        do {
            const size_t n = std::min<size_t>(65535, filtered.size() - at);
            zlib.push_back(at + n >= filtered.size() ? 1 : 0);
            zlib.insert(zlib.end(), {static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(~n),
                                     static_cast<uint8_t>(~n >> 8)});
            zlib.insert(zlib.end(), filtered.begin() + static_cast<long>(at), filtered.begin() + static_cast<long>(at + n));
            at += n;
        } while (at < filtered.size());
        uint32_t s1 = 1, s2 = 0;
        for (uint8_t byte : filtered) {
            s1 = (s1 + byte) % 65521;
            s2 = (s2 + s1) % 65521;
        }
        Put32(zlib, (s2 << 16) | s1);
        zlib.resize(zlib.size() - std::min(cutData, zlib.size()));

        std::vector<uint8_t> out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
        std::vector<uint8_t> header;
        Put32(header, static_cast<uint32_t>(w));
        Put32(header, static_cast<uint32_t>(h));
        header.insert(header.end(), {static_cast<uint8_t>(depth), static_cast<uint8_t>(kind), 0, 0,
                                     static_cast<uint8_t>(interlaced ? 1 : 0)});
        Chunk(out, "IHDR", header);
        if (!palette.empty()) Chunk(out, "PLTE", palette);
        if (!transparency.empty()) Chunk(out, "tRNS", transparency);
        if (textChunk) Chunk(out, "tEXt", {'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 'h', 'i'});
        const size_t part = zlib.size() / static_cast<size_t>(idats) + 1;
        for (size_t from = 0; from < zlib.size(); from += part) {
            Chunk(out, "IDAT", {zlib.begin() + static_cast<long>(from),
                                zlib.begin() + static_cast<long>(std::min(zlib.size(), from + part))});
        }
        Chunk(out, "IEND", {});
        return out;
    }

    // The pixels it should decode to: samples scaled to 8 bits (16-bit ones
    // keep their high byte), the transparent colour clear.
    std::vector<uint8_t> Rgba() const {
        const int c = Channels();
        auto scaled = [&](uint16_t v) {
            return static_cast<uint8_t>(depth == 16 ? v >> 8 : depth == 8 ? v : v * 255 / ((1 << depth) - 1));
        };
        auto held = [&](size_t i) {
            return static_cast<uint16_t>((transparency[i * 2] << 8) | transparency[i * 2 + 1]);
        };
        std::vector<uint8_t> out;
        for (size_t i = 0; i < static_cast<size_t>(w) * static_cast<size_t>(h); ++i) {
            const uint16_t* s = &samples[i * static_cast<size_t>(c)];
            switch (kind) {
            case 6:
                out.insert(out.end(), {scaled(s[0]), scaled(s[1]), scaled(s[2]), scaled(s[3])});
                break;
            case 4:
                out.insert(out.end(), {scaled(s[0]), scaled(s[0]), scaled(s[0]), scaled(s[1])});
                break;
            case 2: {
                const bool clear = transparency.size() == 6 && s[0] == held(0) && s[1] == held(1) && s[2] == held(2);
                out.insert(out.end(), {scaled(s[0]), scaled(s[1]), scaled(s[2]), static_cast<uint8_t>(clear ? 0 : 255)});
                break;
            }
            case 3:
                out.insert(out.end(), {palette[s[0] * 3u], palette[s[0] * 3u + 1], palette[s[0] * 3u + 2],
                                       s[0] < transparency.size() ? transparency[s[0]] : uint8_t{255}});
                break;
            default: {
                const bool clear = transparency.size() == 2 && s[0] == held(0);
                out.insert(out.end(), {scaled(s[0]), scaled(s[0]), scaled(s[0]), static_cast<uint8_t>(clear ? 0 : 255)});
            }
            }
        }
        return out;
    }

    static void Put32(std::vector<uint8_t>& v, uint32_t x) {
        v.insert(v.end(), {static_cast<uint8_t>(x >> 24), static_cast<uint8_t>(x >> 16), static_cast<uint8_t>(x >> 8),
                           static_cast<uint8_t>(x)});
    }
    static void Chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& body) {
        Put32(out, static_cast<uint32_t>(body.size()));
        const size_t start = out.size();
        out.insert(out.end(), type, type + 4);
        out.insert(out.end(), body.begin(), body.end());
        uint32_t crc = 0xffffffffu;
        for (size_t i = start; i < out.size(); ++i) {
            crc ^= out[i];
            for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
        }
        Put32(out, ~crc);
    }
};

// A picture of `kind` and `depth` whose samples make every filter predict
// something other than the value (a gradient with noise), every filter used.
PngFile Made(int kind, int depth, int w, int h) {
    PngFile f;
    f.kind = kind;
    f.depth = depth;
    f.w = w;
    f.h = h;
    f.filters = {0, 1, 2, 3, 4};
    const size_t count = static_cast<size_t>(w) * static_cast<size_t>(h) * static_cast<size_t>(f.Channels());
    const uint32_t top = kind == 3 ? std::min(6u, (1u << depth) - 1u) : (1u << depth) - 1u;
    uint32_t x = 12345;
    for (size_t i = 0; i < count; ++i) {
        x = x * 1103515245u + 12345u;
        f.samples.push_back(static_cast<uint16_t>((i * 3 * (top / 64 + 1) + (x >> 16)) % (top + 1)));
    }
    if (kind == 3) {
        for (int i = 0; i < 7; ++i) f.palette.insert(f.palette.end(), {static_cast<uint8_t>(i * 30), 200, static_cast<uint8_t>(255 - i)});
    }
    return f;
}

PngFile Rgba(int w, int h) { return Made(6, 8, w, h); }

TEST(Picture, BlankPicturesAreTheSizeAskedOrNone) {
    struct Case {
        int w;
        int h;
        bool made;
    };
    const std::vector<Case> cases = {
        {1, 1, true},           {640, 480, true}, {0, 5, false}, {5, -1, false},
        {32768, 32768, false},  // 4 GiB: wraps to 0 in a 32-bit size
        {46341, 46341, false},  // past INT_MAX bytes
    };
    for (const Case& c : cases) {
        const engine::Picture p(c.w, c.h);
        EXPECT_EQ(static_cast<bool>(p), c.made) << c.w << "x" << c.h;
        if (!c.made) {
            EXPECT_EQ(p.width(), 0);
            EXPECT_EQ(p.bytes(), 0u);
            continue;
        }
        EXPECT_EQ(p.bytes(), static_cast<size_t>(c.w) * c.h * 4);
        EXPECT_EQ(p.pixels()[p.bytes() - 1], 0);
    }
}

// Bytes the allocator has handed out and not had back.
size_t InUse() {
#ifdef __EMSCRIPTEN__
    return static_cast<size_t>(mallinfo().uordblks);
#else
    return mallinfo2().uordblks;
#endif
}

// A picture's pixels go back to the allocator with it, whatever the memory
// the picture itself was made in held before (the stack's leftovers, a
// reused slot of a container): here, every byte 0xAB.
TEST(Picture, GivesItsPixelsBackWhereverItWasMade) {
    testing_support::TempDir dir;
    const fs::path file = dir.path() / "p.png";
    {
        const engine::Picture p(300, 200);
        ASSERT_TRUE(engine::WritePng(file, p.width(), p.height(), p.pixels(), p.pitch()));
    }
    std::ifstream in(file, std::ios::binary);
    const std::vector<uint8_t> png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    struct Case {
        const char* what;
        engine::Picture (*make)(const std::vector<uint8_t>& png);
    };
    const Case cases[] = {
        {"a blank picture", [](const std::vector<uint8_t>&) { return engine::Picture(300, 200); }},
        {"a decoded PNG", [](const std::vector<uint8_t>& b) { return engine::DecodePng(b.data(), b.size()); }},
        {"a picture moved in", [](const std::vector<uint8_t>& b) {
             engine::Picture p;
             p = engine::DecodePng(b.data(), b.size());
             return p;
         }},
    };
    for (const Case& c : cases) {
        alignas(engine::Picture) unsigned char slot[sizeof(engine::Picture)];
        const size_t before = InUse();
        for (int i = 0; i < 20; ++i) {
            std::memset(slot, 0xAB, sizeof slot);
            auto* p = new (slot) engine::Picture(c.make(png));
            ASSERT_TRUE(*p) << c.what;
            p->~Picture();
        }
        // Twenty pictures of 240,000 bytes each, none of them kept.
        EXPECT_LT(InUse(), before + 240000) << c.what;
    }
}

TEST(Picture, PixelsComeBackAsWritten) {
    testing_support::TempDir dir;
    engine::Picture p(37, 11);
    for (size_t i = 0; i < p.bytes(); ++i) p.pixels()[i] = static_cast<uint8_t>(i * 7 + 3);
    const fs::path file = dir.path() / "p.png";
    std::string why;
    ASSERT_TRUE(engine::WritePng(file, p.width(), p.height(), p.pixels(), p.pitch(), &why)) << why;
    const engine::Picture back = engine::ReadPng(file, &why);
    ASSERT_TRUE(back) << why;
    ASSERT_EQ(back.width(), 37);
    ASSERT_EQ(back.height(), 11);
    EXPECT_EQ(std::memcmp(back.pixels(), p.pixels(), p.bytes()), 0);
}

TEST(Picture, WhatIsNotAPictureSaysWhy) {
    testing_support::TempDir dir;
    const fs::path text = dir.path() / "text.png";
    std::ofstream(text) << "not a picture";
    const fs::path cut = dir.path() / "cut.png";
    {
        engine::Picture p(16, 16);
        ASSERT_TRUE(engine::WritePng(cut, 16, 16, p.pixels(), p.pitch()));
        fs::resize_file(cut, 40);
    }
    struct Case {
        fs::path file;
        std::string says;
    };
    for (const Case& c : {Case{dir.path() / "missing.png", "cannot open it"}, Case{text, "not a PNG picture"},
                          Case{cut, "not a PNG picture"}}) {
        std::string why;
        EXPECT_FALSE(engine::ReadPng(c.file, &why)) << c.file;
        EXPECT_NE(why.find(c.says), std::string::npos) << c.file << ": " << why;
    }
    std::string why;
    EXPECT_FALSE(engine::WritePng(dir.path() / "no-such-folder" / "p.png", 1, 1, engine::Picture(1, 1).pixels(), 4, &why));
    EXPECT_NE(why.find("cannot write it"), std::string::npos) << why;
}


TEST(Picture, EveryKindOfPngDecodesToItsPixels) {
    struct Case {
        const char* what;
        PngFile file;
    };
    std::vector<Case> cases = {
        {"RGBA", Rgba(13, 10)},
        {"RGBA one pixel wide", Rgba(1, 6)},
        {"RGBA 16-bit", Made(6, 16, 7, 5)},
        {"RGB", Made(2, 8, 9, 5)},
        {"RGB 16-bit", Made(2, 16, 4, 3)},
        {"palette", Made(3, 8, 11, 4)},
        {"palette of 4 bits, odd width", Made(3, 4, 5, 3)},
        {"grey", Made(0, 8, 6, 6)},
        {"grey of 1 bit", Made(0, 1, 13, 3)},
        {"grey of 2 bits", Made(0, 2, 7, 2)},
        {"grey 16-bit", Made(0, 16, 3, 3)},
        {"grey and alpha", Made(4, 8, 5, 4)},
        {"interlaced RGBA, smaller than a pass", Made(6, 8, 3, 2)},
        {"interlaced RGBA", Made(6, 8, 19, 17)},
        {"interlaced palette of 2 bits", Made(3, 2, 10, 9)},
    };
    {
        PngFile f = Rgba(300, 230);  // more than one stored block
        f.idats = 3;
        f.textChunk = true;
        cases.push_back({"RGBA in three IDAT chunks, with a text chunk", f});
    }
    {
        PngFile f = Made(2, 8, 9, 5);
        f.transparency = {0, static_cast<uint8_t>(f.samples[3]), 0, static_cast<uint8_t>(f.samples[4]), 0,
                          static_cast<uint8_t>(f.samples[5])};
        cases.push_back({"RGB with a transparent colour", f});
    }
    {
        PngFile f = Made(0, 4, 6, 6);
        f.transparency = {0, static_cast<uint8_t>(f.samples[0])};
        cases.push_back({"grey of 4 bits with a transparent grey", f});
    }
    {
        PngFile f = Made(3, 8, 11, 4);
        f.transparency = {0, 128};  // the rest opaque
        cases.push_back({"palette, two entries transparent", f});
    }
    for (const Case& c : cases) {
        const std::vector<uint8_t> bytes = c.file.Bytes();
        std::string why;
        const engine::Picture p = engine::DecodePng(bytes.data(), bytes.size(), &why);
        ASSERT_TRUE(p) << c.what << ": " << why;
        EXPECT_EQ(p.width(), c.file.w) << c.what;
        EXPECT_EQ(p.height(), c.file.h) << c.what;
        const std::vector<uint8_t> want = c.file.Rgba();
        ASSERT_EQ(p.bytes(), want.size()) << c.what;
        EXPECT_EQ(std::memcmp(p.pixels(), want.data(), want.size()), 0) << c.what;
    }
}

TEST(Picture, DamagedPngsAreRefused) {
    struct Case {
        const char* what;
        PngFile file;
    };
    std::vector<Case> cases;
    {
        PngFile f = Rgba(8, 8);
        f.filters = {0, 5};
        cases.push_back({"a row with filter 5", f});
    }
    {
        PngFile f = Rgba(8, 8);
        f.cutData = 40;
        cases.push_back({"image data cut short", f});
    }
    {
        PngFile f = Rgba(1, 1);
        f.h = 0;
        f.samples.clear();
        cases.push_back({"a picture of no rows", f});
    }
    {
        PngFile f = Made(3, 8, 2, 2);
        f.palette.clear();
        cases.push_back({"palette kind without a palette", f});
    }
    {
        PngFile f = Made(3, 8, 4, 4);
        f.samples[5] = 9;  // the palette has 7 entries
        cases.push_back({"a palette index past the palette", f});
    }
    {
        PngFile f = Made(2, 8, 4, 4);
        f.depth = 4;  // RGB has 8 or 16 bits
        cases.push_back({"RGB of 4 bits", f});
    }
    {
        PngFile f = Made(3, 8, 4, 4);
        f.transparency.assign(8, 0);  // 7 palette entries
        cases.push_back({"more alphas than palette entries", f});
    }
    for (const Case& c : cases) {
        const std::vector<uint8_t> bytes = c.file.Bytes();
        std::string why;
        EXPECT_FALSE(engine::DecodePng(bytes.data(), bytes.size(), &why)) << c.what;
        EXPECT_NE(why.find("not a PNG picture"), std::string::npos) << c.what << ": " << why;
    }
    // Headers that do not match the data behind them: more rows than it
    // holds, more pixels than deflate can make of the data, and more than a
    // picture may hold (refused without making room for them).
    struct Header {
        const char* what;
        uint32_t w;
        uint32_t h;
        const char* says;
    };
    for (const Header& c : {Header{"one row more than the data holds", 8, 9, "not as much as the header says"},
                            Header{"20000 x 20000", 20000, 20000, "less image data than the header's size needs"},
                            Header{"50000 x 50000", 50000, 50000, "too large for a picture"}}) {
        std::vector<uint8_t> bytes = Rgba(8, 8).Bytes();
        std::vector<uint8_t> size;
        PngFile::Put32(size, c.w);
        PngFile::Put32(size, c.h);
        std::memcpy(bytes.data() + 16, size.data(), 8);
        std::string why;
        EXPECT_FALSE(engine::DecodePng(bytes.data(), bytes.size(), &why)) << c.what;
        EXPECT_NE(why.find(c.says), std::string::npos) << c.what << ": " << why;
    }
}

}  // namespace
