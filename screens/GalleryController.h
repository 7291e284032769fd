#pragma once
// The gallery: a test scene with one of every UI kind. Its buttons answer a
// click with a log line and a changed label, so that a test can see that a
// real click arrived.

#include "engine/core/Object.h"

namespace game {

class GalleryController final : public engine::Component {
    ENGINE_COMPONENT(GalleryController)
public:
    engine::GameObject* label = nullptr;
    int clicks = 0;
    void OnClickButton();
};

}  // namespace game
