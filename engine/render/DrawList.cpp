#include "engine/render/DrawList.h"

#include <algorithm>
#include <cmath>

namespace engine {

bool DrawCommand::operator==(const DrawCommand& o) const {
    return texture == o.texture && serial == o.serial && src == o.src && dst == o.dst && angle == o.angle &&
           color == o.color && flip == o.flip && opaque == o.opaque && clip == o.clip;
}

namespace {
constexpr double kPi = 3.14159265358979323846;

long long Area(const IntRect& r) { return r.empty() ? 0 : static_cast<long long>(r.w) * r.h; }

// Overlapping or side by side: one rectangle serves both.
bool Touching(const IntRect& a, const IntRect& b) {
    return a.x <= b.x + b.w && b.x <= a.x + a.w && a.y <= b.y + b.h && b.y <= a.y + a.h;
}
}  // namespace

// A pixel more on each side for rounding, and a few for turned and mirrored
// pictures, which SDL makes a little larger before it turns them.
IntRect Covered(const FloatRect& dst, double angle, Flip flip) {
    float x0 = dst.x;
    float y0 = dst.y;
    float x1 = dst.x + dst.w;
    float y1 = dst.y + dst.h;
    int pad = flip != Flip::None ? 3 : 1;
    if (angle != 0.0) {
        const double a = angle * kPi / 180.0;
        const double c = std::fabs(std::cos(a));
        const double s = std::fabs(std::sin(a));
        const double hw = dst.w * 0.5;
        const double hh = dst.h * 0.5;
        const double ex = hw * c + hh * s;
        const double ey = hw * s + hh * c;
        const double cx = dst.x + hw;
        const double cy = dst.y + hh;
        x0 = static_cast<float>(cx - ex);
        x1 = static_cast<float>(cx + ex);
        y0 = static_cast<float>(cy - ey);
        y1 = static_cast<float>(cy + ey);
        pad = 3;
    }
    const int l = static_cast<int>(std::floor(x0)) - pad;
    const int t = static_cast<int>(std::floor(y0)) - pad;
    const int r = static_cast<int>(std::ceil(x1)) + pad;
    const int b = static_cast<int>(std::ceil(y1)) + pad;
    return {l, t, r - l, b - t};
}

void Damage::Add(IntRect r, IntRect within) {
    IntRect in = Intersection(r, within);
    if (in.empty()) return;
    // Merge with every rectangle it touches, again until none is left.
    for (int i = 0; i < count_;) {
        if (Touching(rects_[i], in)) {
            in = Union(rects_[i], in);
            rects_[i] = rects_[--count_];
            i = 0;
        } else {
            ++i;
        }
    }
    if (count_ < kMax) {
        rects_[count_++] = in;
        return;
    }
    // Full: into the one that grows least by it.
    int best = 0;
    long long growth = -1;
    for (int i = 0; i < count_; ++i) {
        const long long g = Area(Union(rects_[i], in)) - Area(rects_[i]);
        if (growth < 0 || g < growth) {
            growth = g;
            best = i;
        }
    }
    rects_[best] = Union(rects_[best], in);
}

void Damage::SetWhole(IntRect r) {
    rects_[0] = r;
    count_ = 1;
}

long long Damage::area() const {
    long long a = 0;
    for (const IntRect& r : rects()) a += Area(r);
    return a;
}

void CompareFrames(std::span<const DrawCommand> a, std::span<const DrawCommand> b, IntRect area,
                   Damage& damage) {
    // The commands both frames have, in the same order, draw the same pixels
    // wherever no other command of either frame touches: only the bounds of
    // the commands left over need drawing again. Matching walks both lists,
    // looking a few commands ahead for one that was added or removed.
    constexpr size_t kLookAhead = 8;
    size_t i = 0;
    size_t j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i] == b[j]) {
            ++i;
            ++j;
            continue;
        }
        size_t gone = 0;
        size_t added = 0;
        for (size_t k = 1; k <= kLookAhead && i + k < a.size(); ++k) {
            if (a[i + k] == b[j]) {
                gone = k;
                break;
            }
        }
        for (size_t k = 1; k <= kLookAhead && j + k < b.size(); ++k) {
            if (a[i] == b[j + k]) {
                added = k;
                break;
            }
        }
        if (gone > 0 && (added == 0 || gone <= added)) {
            for (size_t k = 0; k < gone; ++k) damage.Add(a[i + k].bounds, area);
            i += gone;
        } else if (added > 0) {
            for (size_t k = 0; k < added; ++k) damage.Add(b[j + k].bounds, area);
            j += added;
        } else {
            damage.Add(a[i++].bounds, area);
            damage.Add(b[j++].bounds, area);
        }
    }
    for (; i < a.size(); ++i) damage.Add(a[i].bounds, area);
    for (; j < b.size(); ++j) damage.Add(b[j].bounds, area);
}

}  // namespace engine
