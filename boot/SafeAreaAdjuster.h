#pragma once
// Fits a screen's main panel to the device's safe area (the part of the
// screen that notches, rounded corners and system bars leave free) and, when
// asked, scales it down by the safe area's share of the screen height. The
// fit is made once, when the component is created.

#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace game {

class SafeAreaAdjuster final : public engine::Component {
    ENGINE_COMPONENT(SafeAreaAdjuster)
public:
    struct ScreenSize {
        int width = 0;
        int height = 0;
    };

    // The panel to fit; the own object's transform when the scene names none.
    engine::Transform* panelRectTrans = nullptr;
    // Also scale the panel down by the safe area's share of the screen height.
    bool isAutoScale = false;
    // Safe area in pixels, origin bottom-left, and the display's pixel size:
    // read by Setup.
    engine::Rect safeArea;
    ScreenSize screenSize;

    engine::Transform& PanelRectTrans();

    void Awake() override;
    void Setup();
    void Apply();

private:
    float getHeightRate() const;
    void adjustScale();
};

}  // namespace game
