#pragma once
// The title screen's art: the boss on its cart, the cat's tail and paw, the
// hopping mouse with its shadow and the shine. Each component finds its parts
// by name in the whole scene on its first run and loops its sequences.

#include "engine/core/Object.h"

namespace engine {
class ColorTarget;
}

class TitleBossAnimationController : public engine::Component {
    ENGINE_COMPONENT(TitleBossAnimationController)
public:
    engine::Transform* bossTF = nullptr;

    void Start() override;
    // The boss tilts and rights itself, then the cart carrying this component
    // slides to x 0 and back to x 175.
    void BossAnimation();
};

class TitleCatAnimationController : public engine::Component {
    ENGINE_COMPONENT(TitleCatAnimationController)
public:
    engine::Transform* handTF = nullptr;
    engine::Transform* tailTF = nullptr;

    void Start() override;
    void TailAnimation();
    void HandAnimation();
};

class TitleMouseAnimationController : public engine::Component {
    ENGINE_COMPONENT(TitleMouseAnimationController)
public:
    engine::Transform* mouseTF = nullptr;
    engine::Transform* shadowTF = nullptr;

    void Start() override;
    void MouseAnimation();
};

class TitleShineAnimationController : public engine::Component {
    ENGINE_COMPONENT(TitleShineAnimationController)
public:
    // The picture of this object: its sprite renderer, or on a canvas its image.
    engine::ColorTarget* shineSR = nullptr;
    // Seconds of darkness before each fade-in; set in the scene.
    float waitTime = 0.0f;

    void Start() override;
    void ShineAnimation();
};
