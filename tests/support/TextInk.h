#pragma once
// The ink of a text's picture, to hold two rasterisers of the same text to
// the same layout without asking for the same pixels: the picture's size,
// where each line's ink lies and how much ink there is.

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "engine/render/Picture.h"

namespace testing_support {

// The alpha of a text picture, row by row.
struct Coverage {
    int w = 0;
    int h = 0;
    std::vector<uint8_t> alpha;

    uint8_t at(int x, int y) const { return alpha[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)]; }
};

inline Coverage CoverageOf(const engine::Picture& p) {
    Coverage c{p.width(), p.height(), {}};
    c.alpha.resize(static_cast<size_t>(c.w) * static_cast<size_t>(c.h));
    for (size_t i = 0; i < c.alpha.size(); ++i) c.alpha[i] = p.pixels()[i * 4 + 3];
    return c;
}

// An SDL surface as SDL_ttf draws it (any pixel format); frees it.
inline Coverage CoverageOf(SDL_Surface* s) {
    Coverage c;
    if (s == nullptr) return c;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(s);
    if (rgba == nullptr) return c;
    c.w = rgba->w;
    c.h = rgba->h;
    c.alpha.resize(static_cast<size_t>(c.w) * static_cast<size_t>(c.h));
    SDL_LockSurface(rgba);
    for (int y = 0; y < c.h; ++y) {
        const auto* row = static_cast<const uint8_t*>(rgba->pixels) + static_cast<size_t>(y) * static_cast<size_t>(rgba->pitch);
        for (int x = 0; x < c.w; ++x) c.alpha[static_cast<size_t>(y) * static_cast<size_t>(c.w) + static_cast<size_t>(x)] = row[x * 4 + 3];
    }
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    return c;
}

// The columns and rows holding ink within rows [top, bottom); empty: none.
struct InkBox {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x1 <= x0; }
};

inline InkBox InkIn(const Coverage& c, int top, int bottom) {
    InkBox b{c.w, c.h, 0, 0};
    top = std::max(top, 0);
    bottom = std::min(bottom, c.h);
    for (int y = top; y < bottom; ++y) {
        for (int x = 0; x < c.w; ++x) {
            if (c.at(x, y) == 0) continue;
            b.x0 = std::min(b.x0, x);
            b.x1 = std::max(b.x1, x + 1);
            b.y0 = std::min(b.y0, y);
            b.y1 = std::max(b.y1, y + 1);
        }
    }
    if (b.x1 <= b.x0) return {};
    return b;
}

// The ink, in full pixels (the sum of the alpha / 255).
inline double InkAmount(const Coverage& c) {
    double sum = 0;
    for (uint8_t a : c.alpha) sum += a;
    return sum / 255.0;
}

// How `a` and `b` (the same text at the same size) differ, beyond what two
// rasterisers of one outline may: empty when they agree. The pictures are
// the same size, give or take `sizeSlack` pixels; each line (a band of
// `lineskip` rows) has its ink within `xSlack` pixels of the same columns
// and `ySlack` of the same rows (hinting moves horizontal edges more than
// vertical ones); the ink's amount differs by at most `inkShare` of the
// larger one plus `inkFloor` pixels (a glyph's edge pixels weigh more in a
// small text).
inline std::string LayoutDifference(const Coverage& a, const Coverage& b, int lineskip, int sizeSlack, int xSlack, int ySlack,
                                    double inkShare, double inkFloor) {
    std::ostringstream out;
    if (std::abs(a.w - b.w) > sizeSlack || std::abs(a.h - b.h) > sizeSlack) {
        out << "size " << a.w << "x" << a.h << " against " << b.w << "x" << b.h;
        return out.str();
    }
    const int lines = lineskip > 0 ? std::max(1, (std::max(a.h, b.h) + lineskip / 2) / lineskip) : 1;
    for (int i = 0; i < lines; ++i) {
        const int top = i * lineskip;
        const int bottom = i + 1 == lines ? std::max(a.h, b.h) : top + lineskip;
        const InkBox p = InkIn(a, top, bottom);
        const InkBox q = InkIn(b, top, bottom);
        if (p.empty() != q.empty()) {
            out << "line " << i + 1 << " has ink in one picture only";
            return out.str();
        }
        if (p.empty()) continue;
        if (std::abs(p.x0 - q.x0) > xSlack || std::abs(p.x1 - q.x1) > xSlack || std::abs(p.y0 - q.y0) > ySlack ||
            std::abs(p.y1 - q.y1) > ySlack) {
            out << "line " << i + 1 << " ink [" << p.x0 << "," << p.x1 << ")x[" << p.y0 << "," << p.y1 << ") against ["
                << q.x0 << "," << q.x1 << ")x[" << q.y0 << "," << q.y1 << ")";
            return out.str();
        }
    }
    const double ia = InkAmount(a);
    const double ib = InkAmount(b);
    if (std::abs(ia - ib) > inkShare * std::max(ia, ib) + inkFloor) {
        out << "ink " << ia << " against " << ib;
        return out.str();
    }
    return {};
}

}  // namespace testing_support
