/*
 * Turns the safe area's pixel rectangle into anchor fractions of the screen. Setup must run before
 * Apply, which works from the stored figures and not from the device.
 */
#include "boot/SafeAreaAdjuster.h"

#include <algorithm>
#include <string>

#include "engine/core/Engine.h"

namespace game {

engine::Transform& SafeAreaAdjuster::PanelRectTrans() {
    if (panelRectTrans == nullptr) panelRectTrans = &transform();
    return *panelRectTrans;
}

void SafeAreaAdjuster::Awake() {
    Setup();
    Apply();
}

void SafeAreaAdjuster::Setup() {
    const engine::DeviceInfo& d = engine().device();
    safeArea = d.safeArea;
    screenSize = {d.screenWidth, d.screenHeight};
}

void SafeAreaAdjuster::Apply() {
    engine::Transform& panel = PanelRectTrans();
    // Without a screen size there are no fractions to take: the panel keeps
    // the anchors of its scene.
    if (screenSize.width <= 0 || screenSize.height <= 0) {
        engine().Log("SafeAreaAdjuster: no screen size for " + gameObject().name());
        return;
    }
    const float w = static_cast<float>(screenSize.width);
    const float h = static_cast<float>(screenSize.height);
    panel.isRect = true;
    // On a screen 2000 high, a safe area starting at y 100 and 1800 high gives vertical anchors
    // 0.05 and 0.95.
    panel.anchorMin = {safeArea.x / w, safeArea.y / h};
    panel.anchorMax = {(safeArea.x + safeArea.w) / w, (safeArea.y + safeArea.h) / h};
    if (!isAutoScale) return;

    const engine::Rect before = panel.rect();
    adjustScale();
    const float rate = getHeightRate();
    const engine::Rect r = panel.rect();
    const engine::Rect scaled{rate * r.x, rate * r.y, rate * r.w, rate * r.h};
    // With rate 0.9 and a rect 1000 wide before and after scaling, scaled.w is 900 and the width
    // delta becomes 100, offsetting what the smaller scale takes away.
    panel.sizeDelta = {before.w - scaled.w, before.h - scaled.h};
}

float SafeAreaAdjuster::getHeightRate() const {
    if (screenSize.height <= 0) return 1.0f;
    // The clamp keeps a safe area reported taller than the screen from enlarging the panel.
    return std::clamp(safeArea.h / static_cast<float>(screenSize.height), 0.0f, 1.0f);
}

void SafeAreaAdjuster::adjustScale() {
    const float rate = getHeightRate();
    PanelRectTrans().localScale = {rate, rate, 1.0f};
}

}  // namespace game
