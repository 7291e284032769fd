#pragma once
// The WCAG reckoning of contrast shared by the tests that measure words, on
// the drawn screens (Contrast.h) and in the pictures (PictureContrast.h).
//
// A word is drawn four times besides as it is: white, black and gone. Where
// white and black differ (nearly) most the glyph covers the pixel whole:
// those are its glyph pixels. There the picture as it is shows the word's own
// colour and the picture without it what lies behind. The word's figure is
// the contrast that nine in ten of its glyph pixels reach at least, so that
// the soft edges of the art under a letter do not decide it but a stripe
// under a third of the letters does.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace golden {

// WCAG's relative luminance of an sRGB colour (0..255 channels).
inline double Luminance(double r, double g, double b) {
    const auto lin = [](double c) {
        const double v = c / 255.0;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b);
}

inline double ContrastRatio(double la, double lb) {
    const double hi = std::max(la, lb);
    const double lo = std::min(la, lb);
    return (hi + 0.05) / (lo + 0.05);
}

// WCAG's large text: 18 points (24 CSS pixels), or 14 points (18.66) bold,
// counted in the units of a phone screen 360 wide; `screenWidth` pixels are
// that width (1080 on the reference screen, where a unit is three pixels).
inline double PhoneUnits(double pixels, double screenWidth) { return pixels * 360.0 / screenWidth; }
inline bool IsLargeText(double units, bool bold) { return units >= 24.0 || (bold && units >= 18.66); }
inline double RequiredRatio(bool large) { return large ? 3.0 : 4.5; }

// A picture of RGBA pixels, top row first.
struct Picture {
    int w = 0;
    int h = 0;
    std::vector<uint32_t> px;
    const uint8_t* At(int x, int y) const {
        return reinterpret_cast<const uint8_t*>(&px[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)]);
    }
};

// A rectangle of pixels, [x0, x1) x [y0, y1).
struct Box {
    int x0 = 0;
    int y0 = 0;
    int x1 = 0;
    int y1 = 0;
    bool Meets(const Box& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
};

// The most the white and the black picture differ in a channel at a pixel.
inline int Spread(const uint8_t* white, const uint8_t* black) {
    return std::max({std::abs(white[0] - black[0]), std::abs(white[1] - black[1]), std::abs(white[2] - black[2])});
}

// A pixel that may belong to a word's glyphs, with how much white and black
// differ there.
struct Candidate {
    int x = 0;
    int y = 0;
    int spread = 0;
};

struct GlyphFigure {
    // Glyph pixels measured; 0 when nothing of the word shows.
    int glyphPixels = 0;
    // The contrast nine in ten glyph pixels reach, and the median.
    double ratio = 0.0;
    double median = 0.0;
};

// A word shows where white and black differ by at least this much.
inline constexpr int kShowsFrom = 16;

// The figure of a word from the pixels it may cover: its glyph pixels are
// those where white and black differ by at least 19/20 of the most they
// differ there; `ratioAt(x, y)` is the contrast of the word's colour against
// what is behind it at a glyph pixel.
template <class RatioAt>
GlyphFigure FigureOf(const std::vector<Candidate>& candidates, RatioAt ratioAt) {
    int most = 0;
    for (const Candidate& c : candidates) most = std::max(most, c.spread);
    GlyphFigure f;
    if (most < kShowsFrom) return f;
    std::vector<double> ratios;
    for (const Candidate& c : candidates) {
        if (c.spread * 20 >= most * 19) ratios.push_back(ratioAt(c.x, c.y));
    }
    std::sort(ratios.begin(), ratios.end());
    f.glyphPixels = static_cast<int>(ratios.size());
    f.ratio = ratios[ratios.size() / 10];
    f.median = ratios[ratios.size() / 2];
    return f;
}

}  // namespace golden
