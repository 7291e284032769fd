#pragma once
// Something with a colour that fades and colour tweens write to: the UI
// graphics and sprite renderers implement it.

#include "engine/core/Math.h"

namespace engine {

class ColorTarget {
public:
    virtual ~ColorTarget() = default;
    virtual Color GetColor() const = 0;
    virtual void SetColor(Color c) = 0;
};

}  // namespace engine
