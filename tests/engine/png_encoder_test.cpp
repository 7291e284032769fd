// The sprite sheets' PNG encoder: pictures of few colours round-trip exactly
// through a palette, flat pictures with smooth edges take a palette within its
// bound (flat areas, full transparency and full opacity kept exactly), other
// pictures stay lossless truecolour; the renderer's reader gives every kind
// back as RGBA; the same pixels give the same bytes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/render/Picture.h"
#include "tools/sheetpack/src/png.hpp"

namespace {

using sheetpack::DrawnDifference;
using sheetpack::EncodedPng;
using sheetpack::EncodePicture;

struct Image {
    int w = 0;
    int h = 0;
    std::vector<std::uint8_t> rgba;
    std::uint32_t At(int x, int y) const {
        std::uint32_t c = 0;
        std::memcpy(&c, &rgba[(static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4u], 4);
        return c;
    }
    void Set(int x, int y, std::uint32_t c) {
        std::memcpy(&rgba[(static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4u], &c, 4);
    }
};

Image Blank(int w, int h) { return {w, h, std::vector<std::uint8_t>(static_cast<size_t>(w) * static_cast<size_t>(h) * 4u, 0)}; }

std::uint32_t Rgba(int r, int g, int b, int a) {
    return static_cast<std::uint32_t>(r) | (static_cast<std::uint32_t>(g) << 8) | (static_cast<std::uint32_t>(b) << 16) |
           (static_cast<std::uint32_t>(a) << 24);
}
int AlphaOf(std::uint32_t c) { return static_cast<int>(c >> 24); }

// Decoded the way the renderer loads a sheet.
Image DecodeAsTheRendererDoes(const std::vector<std::uint8_t>& png) {
    std::string why;
    const engine::Picture p = engine::DecodePng(png.data(), png.size(), &why);
    Image out;
    if (!p) {
        ADD_FAILURE() << "the renderer refuses the picture: " << why;
        return out;
    }
    out = Blank(p.width(), p.height());
    std::memcpy(out.rgba.data(), p.pixels(), p.bytes());
    return out;
}

// Flat art as the sheets hold it: a transparent ground, a disc of one colour
// with a soft edge and a soft ring of another colour blended into it, and two
// flat panels a level apart.
Image FlatArt() {
    Image p = Blank(160, 160);
    for (int y = 0; y < p.h; ++y) {
        for (int x = 0; x < p.w; ++x) {
            const double d = std::hypot(x + 0.5 - 80.0, y + 0.5 - 66.0);
            const double cover = std::clamp((62.0 - d) / 12.0, 0.0, 1.0);
            const double ring = std::clamp(1.0 - std::fabs(d - 30.0) / 10.0, 0.0, 1.0);
            if (cover <= 0.0) continue;
            const int r = static_cast<int>(std::lround(250 * (1 - ring) + 90 * ring));
            const int g = static_cast<int>(std::lround(200 * (1 - ring) + 60 * ring));
            const int b = static_cast<int>(std::lround(120 * (1 - ring) + 40 * ring));
            p.Set(x, y, Rgba(r, g, b, static_cast<int>(std::lround(cover * 255))));
        }
    }
    for (int y = 136; y < 156; ++y) {
        for (int x = 8; x < 152; ++x) p.Set(x, y, x < 80 ? Rgba(240, 232, 210, 255) : Rgba(241, 232, 210, 255));
    }
    return p;
}

TEST(PngEncoder, DrawnDifferenceWeighsColourByWhatFilteringCanShow) {
    struct Case {
        std::uint32_t from;
        std::uint32_t to;
        int want;
    };
    const Case cases[] = {
        {Rgba(10, 20, 30, 255), Rgba(10, 20, 30, 255), 0},
        {Rgba(10, 20, 30, 255), Rgba(14, 20, 27, 255), 4},  // opaque: all of the colour change
        {Rgba(10, 20, 30, 0), Rgba(50, 20, 30, 0), 10},     // transparent: a quarter of it
        {Rgba(10, 20, 30, 128), Rgba(10, 20, 30, 131), 3},  // alpha change
        {Rgba(0, 0, 0, 51), Rgba(32, 0, 0, 51), 10},        // a = 0.2: 1 / (4 * 0.8) of it
        {Rgba(0, 0, 0, 204), Rgba(10, 0, 0, 204), 8},       // a = 0.8: 0.8 of it
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DrawnDifference(c.from, c.to), c.want) << std::hex << c.from << " -> " << c.to;
        EXPECT_EQ(DrawnDifference(c.to, c.from), c.want);
    }
}

TEST(PngEncoder, FewColoursTakeAnExactPalette) {
    Image p = Blank(8, 6);
    for (int y = 1; y < 5; ++y) {
        for (int x = 1; x < 7; ++x) p.Set(x, y, x < 4 ? Rgba(255, 0, 0, 255) : Rgba(0, 0, 255, 128));
    }
    const EncodedPng png = EncodePicture(p.w, p.h, p.rgba);
    EXPECT_GT(png.paletteSize, 0);
    EXPECT_EQ(png.bound, 0);
    const Image back = DecodeAsTheRendererDoes(png.bytes);
    EXPECT_EQ(back.rgba, p.rgba);
}

TEST(PngEncoder, FlatArtTakesAPaletteWithinItsBound) {
    const Image p = FlatArt();
    const EncodedPng png = EncodePicture(p.w, p.h, p.rgba);
    ASSERT_GT(png.paletteSize, 0);
    EXPECT_GT(png.bound, 0);
    EXPECT_LE(png.bound, sheetpack::kLargestPaletteBound);
    const Image back = DecodeAsTheRendererDoes(png.bytes);
    ASSERT_EQ(back.rgba.size(), p.rgba.size());
    std::vector<std::uint32_t> colours;
    for (int y = 0; y < p.h; ++y) {
        for (int x = 0; x < p.w; ++x) colours.push_back(p.At(x, y));
    }
    std::sort(colours.begin(), colours.end());
    EXPECT_GT(std::unique(colours.begin(), colours.end()) - colours.begin(), 256);
    int changed = 0;
    for (int y = 0; y < p.h; ++y) {
        for (int x = 0; x < p.w; ++x) {
            const std::uint32_t want = p.At(x, y);
            const std::uint32_t have = back.At(x, y);
            SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
            if (AlphaOf(want) == 0 || AlphaOf(want) == 255) {
                ASSERT_EQ(AlphaOf(have), AlphaOf(want));
            }
            ASSERT_LE(DrawnDifference(want, have), png.bound);
            changed += want != have ? 1 : 0;
        }
    }
    EXPECT_GT(changed, 0);
    // Flat areas keep their colours, even two that lie within the bound.
    EXPECT_EQ(back.At(20, 140), Rgba(240, 232, 210, 255));
    EXPECT_EQ(back.At(100, 140), Rgba(241, 232, 210, 255));
    EXPECT_EQ(back.At(80, 66), Rgba(250, 200, 120, 255));
    EXPECT_EQ(back.At(0, 0), Rgba(0, 0, 0, 0));
}

TEST(PngEncoder, WhatNoPaletteHoldsStaysLosslessTruecolour) {
    std::mt19937 random(7);
    Image noise = Blank(40, 30);
    for (std::uint8_t& b : noise.rgba) b = static_cast<std::uint8_t>(random());
    // Opaque and fully transparent alone: a palette would decode as an
    // indexed picture with a colour key, not as RGBA.
    Image keyed = Blank(6, 4);
    for (int x = 0; x < 3; ++x) keyed.Set(x, 1, Rgba(0, 128, 0, 255));
    for (const Image* p : {&noise, &keyed}) {
        const EncodedPng png = EncodePicture(p->w, p->h, p->rgba);
        EXPECT_EQ(png.paletteSize, 0);
        EXPECT_EQ(DecodeAsTheRendererDoes(png.bytes).rgba, p->rgba);
    }
}

TEST(PngEncoder, SamePixelsGiveTheSameBytesAndBadSizesAreRefused) {
    const Image p = FlatArt();
    EXPECT_EQ(EncodePicture(p.w, p.h, p.rgba).bytes, EncodePicture(p.w, p.h, p.rgba).bytes);
    EXPECT_THROW(EncodePicture(p.w + 1, p.h, p.rgba), sheetpack::FileError);
    EXPECT_THROW(EncodePicture(0, 0, {}), sheetpack::FileError);
}

}  // namespace
