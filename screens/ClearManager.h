#pragma once
// The clear screen after the ending pages: an end animation plays, then the
// buttons lead back to the title, to the store page, to the maker's other
// apps and to the share sheet.

#include <memory>

#include "boot/LayoutController.h"
#include "boot/ObjectController.h"

namespace game {

class ClearManager final : public LayoutController {
    ENGINE_COMPONENT(ClearManager)
public:
    // The descendants of "CanvasClear" by name.
    std::shared_ptr<ObjectDictionary> GO = std::make_shared<ObjectDictionary>();
    // Holder object given by the scene.
    engine::GameObject* popup = nullptr;

    // The share text of this screen.
    static constexpr int twitterTextNumber = 3;

    engine::Task OnActiveLayout() override;
    void OnClickButtonTop();
    void OnClickButtonReview();
    void OnClickOtherApp();
    void OnClickButtonTwitter();

private:
    // Taps are refused while the end animation plays; a refused tap makes
    // no sound.
    static bool Refused();
};

// On the end animation's object: its hooks, called by the scene animation.
class EndAnimationController final : public engine::Component {
    ENGINE_COMPONENT(EndAnimationController)
public:
    ClearManager* clearManager = nullptr;
    engine::GameObject* endAnim = nullptr;

    void Start() override;
    void StartAnimation();
    void SetSoundFinish();
    void FinishAnimation();
};

}  // namespace game
