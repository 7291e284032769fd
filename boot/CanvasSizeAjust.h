#pragma once
// Chooses how a canvas follows screens whose proportions differ from the
// layout's portrait reference: narrow screens keep the layout's width, wider
// ones its height. Sits on a root canvas next to its scaler.

#include "engine/core/Object.h"
#include "engine/ui/Ui.h"

namespace game {

class CanvasSizeAjust final : public engine::Component {
    ENGINE_COMPONENT(CanvasSizeAjust)
public:
    // Screens whose width / height is at most this keep the layout's width.
    static constexpr double kWidthMatchAspect = 0.55;

    // The scaler on the same object, looked up when the component is enabled.
    engine::CanvasScaler* canvas = nullptr;

    void OnEnable() override;

    // The scaler's blend for a screen of this size: 0 keeps the width, 1 the height.
    static float MatchFor(int screenWidth, int screenHeight);
};

}  // namespace game
