#pragma once
// Single pieces of scenery that live on their own: a mole popping out of its
// hill, a tool giving a double jiggle, and footprints appearing one by one.

#include <vector>

#include "engine/core/Object.h"

class MoleAnimationController : public engine::Component {
    ENGINE_COMPONENT(MoleAnimationController)
public:
    engine::Transform* TF = nullptr;
    // Seconds hidden before popping up, drawn in [3, 11] on the first run.
    float waitTime = 0.0f;
    // Seconds shown before hiding, drawn in [1, 4] on the first run.
    float stayTime = 0.0f;

    void Start() override;
};

class ToolAnimationController : public engine::Component {
    ENGINE_COMPONENT(ToolAnimationController)
public:
    engine::Transform* TF = nullptr;
    // Seconds of rest before the jiggle, drawn in [3, 8] on the first run.
    float waitTime = 0.0f;

    void Start() override;
};

class FootprintAnimationController : public engine::Component {
    ENGINE_COMPONENT(FootprintAnimationController)
public:
    // Kind of animation, set in the scene; only kind 1 animates.
    int actionType = 0;
    // The footprints, set in the scene; kind 1 fades the images of the first three.
    std::vector<engine::GameObject*> childObject;

    void Awake() override;
    void ActionType1();
    // Kept for the other kinds, which do nothing.
    void ActionType() {}
};
