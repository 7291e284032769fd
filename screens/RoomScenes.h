#pragma once
// The room-escape layer's scenes: the room layout, the clear button that
// leads to the mini game's clear scene, the hooks of the game-over
// animation, and the way back out of the layer's end scenes.

#include <memory>
#include <string>

#include "boot/LayoutController.h"
#include "boot/ObjectController.h"

namespace game {

class GameManager;

// The controller of a room layout: keeps the room's objects by name.
class Room1Controller final : public LayoutController {
    ENGINE_COMPONENT(Room1Controller)
public:
    // The descendants of the active room layout by name; empty until one
    // becomes active.
    static inline std::shared_ptr<ObjectDictionary> roomGO = std::make_shared<ObjectDictionary>();
    // The scene's riddle screen controller, when the scene has one.
    GameManager* gameManager = nullptr;

    engine::Task OnActiveLayout() override;

    static void ResetStatics() { roomGO = std::make_shared<ObjectDictionary>(); }
};

// Binds "ButtonClear" (through the guarded click events) to the mini game's
// clear scene; taps are refused while the scene's animation plays.
class ClearController final : public LayoutController {
    ENGINE_COMPONENT(ClearController)
public:
    GameManager* gameManager = nullptr;

    void Start() override;
    void OnClickButtonClear();
    void StartAnimation();
    void EndAnimation();
};

// The hooks that the game-over animation calls.
class GameOverAnimationController final : public engine::Component {
    ENGINE_COMPONENT(GameOverAnimationController)
public:
    GameManager* gameManager = nullptr;

    void Start() override;
    void StartAnimation();
    void SetSoundStupid();
    void EndAnimation();
    // Lets taps through again and leads to "MovieAdBeforeScene".
    void ChangeSceneGameOver();
    void ShowText();
    void HideText();
};

// A button of the layer's end scenes that leads to the scene `sceneName`;
// refused, silently, while an animation plays.
class RoomSceneLink final : public LayoutController {
    ENGINE_COMPONENT(RoomSceneLink)
public:
    std::string sceneName;

    void OnClickButton();
};

}  // namespace game
