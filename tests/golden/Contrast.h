#pragma once
// The contrast of every text drawn on a screen against what lies behind it,
// measured on the drawn picture as the WCAG reckons it (AA: 4.5:1, 3:1 for
// large text; ContrastFigure.h).
//
// The screen is drawn with the advertisement overlay, as the golden pictures
// are, and again with the texts white, black and gone (texts whose boxes
// overlap each other in separate rounds).
//
// A text that a popup's dimmer (a translucent cover over the whole screen,
// drawn after it, that takes the pointer) lies over belongs to a screen the
// player cannot use until the popup goes: it is measured and reported, but
// held to no figure, as WCAG holds inactive parts. The caret of a focused
// field is no text: fields lose their focus while the pictures are drawn.

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "app/AdOverlay.h"
#include "app/Session.h"
#include "engine/platform/sdl/SdlDevice.h"
#include "engine/platform/sdl/Fonts.h"
#include "engine/ui/Ui.h"
#include "tests/golden/ContrastFigure.h"
#include "tests/support/SoftwareTarget.h"

namespace golden {

struct TextContrast {
    std::string object;
    std::string text;
    // Pixel size as drawn and in the density-independent units of a phone
    // screen 360 wide (CSS pixels), which the large-text rule counts in.
    int pixelSize = 0;
    double units = 0.0;
    bool bold = false;
    bool large = false;
    // Under a popup's dimmer.
    bool dimmed = false;
    // Glyph pixels measured; 0 when nothing of the text shows.
    int glyphPixels = 0;
    // The contrast nine in ten glyph pixels reach, and the median.
    double ratio = 0.0;
    double median = 0.0;
    double required() const { return RequiredRatio(large); }
    bool shows() const { return glyphPixels > 0; }
    bool passes() const { return !shows() || dimmed || ratio >= required(); }
};

// Measures every text of the session's current screen.
inline std::vector<TextContrast> MeasureTexts(app::Session& session, engine::Fonts& fonts) {
    engine::Engine& e = session.engine();
    const int w = e.device().screenWidth;
    const int h = e.device().screenHeight;
    testing_support::SoftwareTarget target(fonts, w, h);
    app::AdOverlay overlay;
    const engine::IntRect viewport{0, 0, w, h};
    const auto draw = [&]() {
        Picture p;
        target.painter->Invalidate();
        target.painter->Draw(e, viewport);
        overlay.Draw(*target.painter, session.ads().Screen(), viewport);
        target.painter->Finish(engine::Repaint::Whole);
        SDL_RenderPresent(target.soft);
        p.w = w;
        p.h = h;
        p.px.assign(target.Pixels(), target.Pixels() + target.PixelCount());
        return p;
    };

    struct Item {
        engine::Text* text = nullptr;
        Box box;
        // Drawing order: the canvas's sorting order, then the walk.
        std::pair<int, int> order;
        TextContrast result;
    };
    std::vector<Item> items;
    std::vector<std::pair<int, int>> dimmers;
    std::vector<engine::InputField*> focused;
    int walk = 0;
    e.Walk(
        [&](engine::GameObject& o) {
            for (const auto& c : o.components()) {
                ++walk;
                if (auto* f = dynamic_cast<engine::InputField*>(c.get()); f != nullptr && f->focused()) focused.push_back(f);
                if (const auto* img = dynamic_cast<const engine::Image*>(c.get());
                    img != nullptr && img->isActiveAndEnabled() && img->sprite == nullptr && img->raycastTarget &&
                    img->color.a > 0.05f && img->color.a < 1.0f) {
                    const engine::Rect r = img->ScreenRect();
                    if (r.x <= 0.5f && r.y <= 0.5f && r.x + r.w >= w - 0.5f && r.y + r.h >= h - 0.5f) {
                        dimmers.push_back({img->SortingOrder(), walk});
                    }
                }
                auto* t = dynamic_cast<engine::Text*>(c.get());
                if (t == nullptr || !t->isActiveAndEnabled() || t->text.empty() || t->color.a <= 0.0f) continue;
                Item it;
                it.text = t;
                it.order = {t->SortingOrder(), walk};
                it.result.object = o.name();
                it.result.text = t->text;
                it.result.pixelSize =
                    static_cast<int>(std::lround(static_cast<float>(t->fontSize) * std::fabs(o.transform().lossyScale().y)));
                it.result.units = PhoneUnits(it.result.pixelSize, w);
                it.result.bold = t->bold;
                it.result.large = IsLargeText(it.result.units, t->bold);
                // The box in picture rows (top first), with room for lines that
                // overflow it.
                const engine::Rect r = t->ScreenRect();
                const int pad = it.result.pixelSize;
                it.box.x0 = std::clamp(static_cast<int>(std::floor(r.x)) - pad / 2, 0, w);
                it.box.x1 = std::clamp(static_cast<int>(std::ceil(r.x + r.w)) + pad / 2, 0, w);
                it.box.y0 = std::clamp(static_cast<int>(std::floor(h - (r.y + r.h))) - pad, 0, h);
                it.box.y1 = std::clamp(static_cast<int>(std::ceil(h - r.y)) + pad, 0, h);
                items.push_back(std::move(it));
            }
        },
        true);

    for (Item& it : items) {
        it.result.dimmed = std::any_of(dimmers.begin(), dimmers.end(), [&](const auto& d) { return it.order < d; });
    }
    for (engine::InputField* f : focused) f->SetFocused(false);

    // Rounds of texts whose boxes keep apart.
    std::vector<std::vector<size_t>> rounds;
    for (size_t i = 0; i < items.size(); ++i) {
        bool placed = false;
        for (auto& round : rounds) {
            const bool apart = std::none_of(round.begin(), round.end(), [&](size_t j) { return items[j].box.Meets(items[i].box); });
            if (apart) {
                round.push_back(i);
                placed = true;
                break;
            }
        }
        if (!placed) rounds.push_back({i});
    }

    const Picture seen = draw();
    for (const auto& round : rounds) {
        std::vector<engine::Color> kept;
        for (size_t i : round) kept.push_back(items[i].text->color);
        const auto paint = [&](float rgb, bool gone) {
            for (size_t k = 0; k < round.size(); ++k) {
                engine::Color c = kept[k];
                c.r = c.g = c.b = rgb;
                if (gone) c.a = 0.0f;
                items[round[k]].text->color = c;
            }
        };
        paint(1.0f, false);
        const Picture white = draw();
        paint(0.0f, false);
        const Picture black = draw();
        paint(0.0f, true);
        const Picture behind = draw();
        for (size_t k = 0; k < round.size(); ++k) items[round[k]].text->color = kept[k];

        for (size_t i : round) {
            const Box& b = items[i].box;
            std::vector<Candidate> candidates;
            for (int y = b.y0; y < b.y1; ++y) {
                for (int x = b.x0; x < b.x1; ++x) candidates.push_back({x, y, Spread(white.At(x, y), black.At(x, y))});
            }
            const GlyphFigure f = FigureOf(candidates, [&](int x, int y) {
                const uint8_t* t = seen.At(x, y);
                const uint8_t* g = behind.At(x, y);
                return ContrastRatio(Luminance(t[0], t[1], t[2]), Luminance(g[0], g[1], g[2]));
            });
            TextContrast& r = items[i].result;
            r.glyphPixels = f.glyphPixels;
            r.ratio = f.ratio;
            r.median = f.median;
        }
    }
    for (engine::InputField* f : focused) f->SetFocused(true);
    std::vector<TextContrast> out;
    for (Item& it : items) out.push_back(std::move(it.result));
    return out;
}

}  // namespace golden
