// Advertisement spaces on the screens of the golden cases: on every shape, no
// visible banner covers another banner, anything the player taps (buttons,
// the answer field, scroll views, the pictures that take taps) or a text, and
// every banner lies inside the screen's safe area.

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "engine/ui/Ui.h"
#include "sdk/standin/AdStandIns.h"
#include "tests/golden/GoldenCases.h"

namespace {

struct Area {
    std::string name;
    engine::Rect r;
};

std::string Describe(const engine::Rect& r) {
    std::ostringstream s;
    s << "(" << r.x << ", " << r.y << ") " << r.w << " x " << r.h;
    return s.str();
}

engine::Rect Intersection(const engine::Rect& a, const engine::Rect& b) {
    const float x0 = std::max(a.x, b.x);
    const float y0 = std::max(a.y, b.y);
    const float x1 = std::min(a.x + a.w, b.x + b.w);
    const float y1 = std::min(a.y + a.h, b.y + b.h);
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

// Rectangles that share more than a hairline (a pixel's rounding).
bool Overlap(const engine::Rect& a, const engine::Rect& b) {
    const engine::Rect i = Intersection(a, b);
    return i.w > 0.5f && i.h > 0.5f;
}

bool HandlesTaps(const engine::GameObject& o) {
    using K = engine::PointerEventKind;
    for (const auto& c : o.components()) {
        if (!c->isActiveAndEnabled()) continue;
        if (c->HandlesPointer(K::Down) || c->HandlesPointer(K::Up) || c->HandlesPointer(K::Click)) return true;
    }
    return false;
}

// The nearest object at or above `o` that takes a tap, as the pointer's
// raycast hands it on.
const engine::GameObject* TapHandler(const engine::GameObject* o) {
    for (; o != nullptr; o = o->parent()) {
        if (HandlesTaps(*o)) return o;
    }
    return nullptr;
}

// The part of a rectangle that shows: inside the scroll views around the
// object and inside the screen.
engine::Rect Shown(const engine::GameObject& o, engine::Rect r, const engine::Rect& screen) {
    r = Intersection(r, screen);
    for (const engine::GameObject* p = o.parent(); p != nullptr; p = p->parent()) {
        const auto* scroll = p->GetComponent<engine::ScrollRect>();
        if (scroll == nullptr || !scroll->isActiveAndEnabled()) continue;
        const engine::GameObject& view = scroll->viewport != nullptr ? *scroll->viewport : *p;
        if (const auto* g = view.GetComponent<engine::Graphic>()) r = Intersection(r, g->ScreenRect());
    }
    return r;
}

// What the player taps: every hit area of the raycast (a graphic that takes
// the pointer, a collider) that hands its taps to a control.
std::vector<Area> Controls(const engine::Engine& e) {
    const engine::Rect screen{0.0f, 0.0f, static_cast<float>(e.device().screenWidth),
                              static_cast<float>(e.device().screenHeight)};
    std::vector<Area> out;
    e.Walk(
        [&](engine::GameObject& o) {
            for (const auto& c : o.components()) {
                const engine::HitTestable* hit = c->hitTestable();
                if (!c->isActiveAndEnabled() || hit == nullptr || !hit->IsRaycastTarget()) continue;
                engine::Rect r = hit->ScreenRect();
                const engine::GameObject* handler = TapHandler(&o);
                if (handler == nullptr) continue;
                r = Shown(o, r, screen);
                if (r.w > 0.5f && r.h > 0.5f) out.push_back({o.name() + " (taps go to " + handler->name() + ")", r});
            }
        },
        true);
    return out;
}

// What the player reads: every text drawn, by its box.
std::vector<Area> Texts(const engine::Engine& e) {
    const engine::Rect screen{0.0f, 0.0f, static_cast<float>(e.device().screenWidth),
                              static_cast<float>(e.device().screenHeight)};
    std::vector<Area> out;
    e.Walk(
        [&](engine::GameObject& o) {
            const auto* t = o.GetComponent<engine::Text>();
            if (t == nullptr || !t->isActiveAndEnabled() || t->text.empty() || t->color.a <= 0.0f) return;
            const engine::Rect r = Shown(o, t->ScreenRect(), screen);
            if (r.w > 0.5f && r.h > 0.5f) out.push_back({"the text \"" + t->text + "\" of " + o.name(), r});
        },
        true);
    return out;
}

class AdSpace : public ::testing::TestWithParam<golden::Shot> {};

TEST_P(AdSpace, BannersCoverNoOtherBannerNoControlAndNoText) {
    const golden::Shot& shot = GetParam();
    golden::Played played(shot);
    engine::Engine& e = played.engine();
    const sdk::AdScreen& ads = played.session().ads().Screen();
    ASSERT_FALSE(ads.fullScreenShowing()) << "the golden screens show no full-screen ad";

    const engine::Rect safe = e.device().safeArea;
    std::vector<Area> banners;
    for (const sdk::OnScreenBanner& b : ads.banners) {
        const std::string name = std::string(b.sdk) + (b.size == sdk::BannerSize::MediumRectangle ? " 300x250" : " 320x50");
        banners.push_back({name, b.area});
        const engine::Rect inside = Intersection(b.area, safe);
        EXPECT_TRUE(inside == b.area) << shot.Name() << ": the " << name << " banner at " << Describe(b.area)
                                      << " leaves the safe area " << Describe(safe);
    }
    // The mediation banner is loaded at start-up and never hidden: every
    // screen of a booted game has at least it (the gallery, started on its
    // own, has no advertisements).
    if (e.Find("AdController") != nullptr) {
        ASSERT_FALSE(banners.empty()) << shot.Name();
    }

    for (size_t i = 0; i < banners.size(); ++i) {
        for (size_t j = i + 1; j < banners.size(); ++j) {
            EXPECT_FALSE(Overlap(banners[i].r, banners[j].r))
                << shot.Name() << ": the " << banners[i].name << " banner at " << Describe(banners[i].r)
                << " covers the " << banners[j].name << " banner at " << Describe(banners[j].r);
        }
    }
    std::vector<Area> controls = Controls(e);
    ASSERT_FALSE(controls.empty()) << shot.Name() << ": every screen has something to tap";
    for (Area& t : Texts(e)) controls.push_back(std::move(t));
    for (const Area& b : banners) {
        for (const Area& c : controls) {
            EXPECT_FALSE(Overlap(b.r, c.r)) << shot.Name() << ": the " << b.name << " banner at " << Describe(b.r)
                                            << " covers " << c.name << " at " << Describe(c.r);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, AdSpace, ::testing::ValuesIn(golden::LoadCases()), golden::TestName);

// ------------------------------------------------------------ the placement

struct PlaceCase {
    const char* name;
    std::vector<sdk::OnScreenBanner> banners;
    engine::Rect safeArea;
    // The expected areas, in the order of `banners`.
    std::vector<engine::Rect> areas;
    friend void PrintTo(const PlaceCase& c, std::ostream* os) { *os << c.name; }
};

class Placement : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(Placement, StacksTheViewsUpFromTheBottomOfTheSafeArea) {
    const PlaceCase& c = GetParam();
    sdk::AdScreen screen;
    screen.screenWidth = 1080;
    screen.screenHeight = 2340;
    screen.banners = c.banners;
    sdk::PlaceBanners(screen, c.safeArea);
    ASSERT_EQ(screen.banners.size(), c.areas.size());
    for (size_t i = 0; i < c.areas.size(); ++i) {
        EXPECT_EQ(screen.banners[i].area, c.areas[i]) << c.name << ", view " << i << ": " << Describe(screen.banners[i].area);
    }
}

const sdk::OnScreenBanner kBottom{"banner", "bottom-unit", sdk::BannerSize::Banner};
const sdk::OnScreenBanner kRectangle{"banner", "rectangle-unit", sdk::BannerSize::MediumRectangle};
const sdk::OnScreenBanner kMediation{"mediation", "", sdk::BannerSize::Banner};
const sdk::OnScreenBanner kNetwork{"network", "spot", sdk::BannerSize::Banner};
constexpr engine::Rect kWhole{0.0f, 0.0f, 1080.0f, 2340.0f};
constexpr engine::Rect kNotched{0.0f, 60.0f, 1080.0f, 2150.0f};

INSTANTIATE_TEST_SUITE_P(
    Views, Placement,
    ::testing::Values(
        // 320 x 50 and 300 x 250 units on a screen 360 units (1080 pixels) wide.
        PlaceCase{"mediation alone", {kMediation}, kWhole, {{60, 0, 960, 150}}},
        PlaceCase{"above the system bar", {kMediation}, kNotched, {{60, 60, 960, 150}}},
        // The banner SDK's views come first on the screen's list: the
        // mediation banner still stays lowest, the rectangle goes on top.
        PlaceCase{"riddle", {kBottom, kMediation}, kNotched, {{60, 210, 960, 150}, {60, 60, 960, 150}}},
        PlaceCase{"result", {kRectangle, kMediation}, kWhole, {{90, 150, 900, 750}, {60, 0, 960, 150}}},
        PlaceCase{"every kind",
                  {kBottom, kRectangle, kMediation, kNetwork},
                  kWhole,
                  {{60, 150, 960, 150}, {90, 450, 900, 750}, {60, 0, 960, 150}, {60, 300, 960, 150}}},
        // Centred on a safe area that leaves out a side.
        PlaceCase{"side cut", {kMediation}, {120.0f, 0.0f, 960.0f, 2340.0f}, {{120, 0, 960, 150}}}),
    [](const ::testing::TestParamInfo<PlaceCase>& info) {
        std::string n = info.param.name;
        for (char& ch : n) {
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        }
        return n;
    });

}  // namespace
