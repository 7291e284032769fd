#include "boot/CanvasSizeAjust.h"

#include "engine/core/Engine.h"

namespace game {

float CanvasSizeAjust::MatchFor(int screenWidth, int screenHeight) {
    // A screen without height has no proportions to follow: keep the height.
    if (screenWidth <= 0 || screenHeight <= 0) return 1.0f;
    // The ratio is taken in single precision and compared in double, so an
    // exact 11:20 screen (0.550000012f) counts as wider than the threshold.
    const float aspect = static_cast<float>(screenWidth) / static_cast<float>(screenHeight);
    return static_cast<double>(aspect) <= kWidthMatchAspect ? 0.0f : 1.0f;
}

void CanvasSizeAjust::OnEnable() {
    canvas = gameObject().GetComponent<engine::CanvasScaler>();
    if (canvas == nullptr) {
        engine().Log("CanvasSizeAjust: no CanvasScaler on " + gameObject().name());
        return;
    }
    const engine::DeviceInfo& d = engine().device();
    canvas->matchWidthOrHeight = MatchFor(d.screenWidth, d.screenHeight);
    // Size the canvas for the new blend at once, so that panels fitted while
    // the scene wakes up already see the canvas they will be drawn in.
    if (engine::Canvas* c = gameObject().GetComponent<engine::Canvas>()) c->Layout();
}

}  // namespace game
