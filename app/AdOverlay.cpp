#include "app/AdOverlay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace app {

namespace {
using sdk::kScreenUnits;

// A banner's area (screen pixels, origin bottom-left) in the viewport.
engine::IntRect InViewport(engine::IntRect v, const sdk::AdScreen& screen, const engine::Rect& a) {
    // A screen size of zero falls back to scale 1 instead of dividing by zero.
    const float sx = screen.screenWidth > 0 ? static_cast<float>(v.w) / static_cast<float>(screen.screenWidth) : 1.0f;
    const float sy = screen.screenHeight > 0 ? static_cast<float>(v.h) / static_cast<float>(screen.screenHeight) : 1.0f;
    // Flips the vertical axis: on a screen 1920 high, a banner at y 0 with height 100 has its top
    // at 1820 counted from above.
    const float top = static_cast<float>(screen.screenHeight) - (a.y + a.h);
    const int x0 = v.x + static_cast<int>(std::lround(a.x * sx));
    const int y0 = v.y + static_cast<int>(std::lround(top * sy));
    const int x1 = v.x + static_cast<int>(std::lround((a.x + a.w) * sx));
    const int y1 = v.y + static_cast<int>(std::lround((top + a.h) * sy));
    // The size is the difference of the rounded edges, so banners that touch on the screen also
    // touch here, without a gap or overlap.
    return {x0, y0, x1 - x0, y1 - y0};
}

const char* KindLabel(sdk::FullScreenKind k) {
    switch (k) {
        case sdk::FullScreenKind::RewardedVideo:
            return "動画広告（テスト用の代わり）\nrewarded video stand-in";
        case sdk::FullScreenKind::Interstitial:
            return "全画面広告（テスト用の代わり）\ninterstitial stand-in";
        case sdk::FullScreenKind::NetworkSpot:
            return "全画面広告（テスト用の代わり）\nfull-screen spot stand-in";
    }
    return "";
}

// The size of small labels (pixels) in a viewport `w` pixels wide.
int LabelSize(int w) {
    const float unit = static_cast<float>(w) / kScreenUnits;
    // Never below 10 pixels, so that labels stay readable in a narrow viewport.
    return std::max(10, static_cast<int>(9.0f * unit));
}
}  // namespace

// Overwrites text_, so the label must be used before the next call or the countdown replaces it.
void AdOverlay::BannerLabel(const sdk::OnScreenBanner& b) {
    // Built in a kept string: drawing the ads allocates nothing per frame.
    text_.assign("広告枠 AD  ");
    text_.append(b.size == sdk::BannerSize::MediumRectangle ? "300×250 " : "320×50 ");
    text_.append(b.sdk);
}

void AdOverlay::RenderAhead(engine::TextRaster& text, const sdk::AdScreen& screen, engine::IntRect v) {
    for (const sdk::OnScreenBanner& b : screen.banners) {
        BannerLabel(b);
        // As Painter::DrawLabel asks for it: centred, wrapped to the box.
        text.RenderAhead(text_, LabelSize(v.w), false, engine::TextAlign::Centre, InViewport(v, screen, b.area).w);
    }
}

void AdOverlay::Draw(engine::Painter& r, const sdk::AdScreen& screen, engine::IntRect v) {
    // Cleared first, so that after a frame without a full-screen ad HitsClose finds no button.
    close_ = {0, 0, 0, 0};
    const float unit = static_cast<float>(v.w) / kScreenUnits;
    const int label = LabelSize(v.w);
    for (const sdk::OnScreenBanner& b : screen.banners) {
        const engine::IntRect box = InViewport(v, screen, b.area);
        r.FillRect(box, {0.86f, 0.86f, 0.86f, 0.96f});
        r.FillRect({box.x, box.y, box.w, 2}, {0.45f, 0.45f, 0.45f, 1.0f});
        BannerLabel(b);
        r.DrawLabel(text_, label, box, {0.3f, 0.3f, 0.3f, 1.0f});
    }
    if (!screen.fullScreenShowing()) return;
    const sdk::OnScreenFullScreen& ad = screen.fullScreen.back();
    r.FillRect(v, {0.08f, 0.08f, 0.1f, 0.94f});
    const engine::IntRect middle{v.x, v.y + v.h / 3, v.w, v.h / 6};
    r.DrawLabel(KindLabel(ad.kind), std::max(12, static_cast<int>(14.0f * unit)), middle, {1.0f, 1.0f, 1.0f, 1.0f}, true);
    if (ad.secondsLeft) {
        // Rounded up: 4.2 s left shows 5, and 0 appears only once the time is used up.
        const int left = static_cast<int>(std::ceil(*ad.secondsLeft));
        const engine::IntRect below{v.x, v.y + v.h / 2, v.w, v.h / 10};
        char digits[16] = {};
        std::snprintf(digits, sizeof digits, "%d", left);
        text_.assign("あと ");
        text_.append(digits);
        text_.append(" 秒  (");
        text_.append(digits);
        text_.append(" s)");
        r.DrawLabel(text_, std::max(12, static_cast<int>(12.0f * unit)), below, {0.9f, 0.9f, 0.9f, 1.0f});
    }
    if (ad.kind == sdk::FullScreenKind::RewardedVideo) {
        const engine::IntRect note{v.x, v.y + v.h * 6 / 10, v.w, v.h / 10};
        r.DrawLabel("最後まで見るとヒントが開きます\nclosing early gives no reward", label, note,
                    {0.8f, 0.8f, 0.8f, 1.0f});
    }
    const int size = static_cast<int>(36.0f * unit);
    // Sits in the top right corner, a third of its size from both edges: a 36 pixel button keeps a
    // margin of 12.
    close_ = {v.x + v.w - size - size / 3, v.y + size / 3, size, size};
    r.FillRect(close_, {1.0f, 1.0f, 1.0f, 0.9f});
    r.DrawLabel("×", static_cast<int>(size * 0.8f), close_, {0.1f, 0.1f, 0.1f, 1.0f}, true);
}

// The width test rejects the empty box that Draw leaves when no button is shown.
bool AdOverlay::HitsClose(int x, int y) const {
    return close_.w > 0 && close_.Contains(x, y);
}

}  // namespace app
