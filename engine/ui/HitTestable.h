#pragma once
// A component the pointer raycast can hit (Component::hitTestable gives it):
// the UI graphics and box colliders.

#include "engine/core/Math.h"

namespace engine {

class HitTestable {
public:
    virtual ~HitTestable() = default;
    // Whether the raycast looks at it now (a graphic can opt out).
    virtual bool IsRaycastTarget() const = 0;
    // Where it is hit: screen pixels, origin bottom-left, axis-aligned bounds.
    virtual Rect ScreenRect() const = 0;
};

}  // namespace engine
