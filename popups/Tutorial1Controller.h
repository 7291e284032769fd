#pragma once
// The two-page tutorial popup of the riddle and hint screens: a first tap
// turns to the second page, a second one closes it for good.

#include <memory>

#include "boot/LayoutController.h"
#include "boot/ObjectController.h"

namespace game {

class Tutorial1Controller final : public LayoutController {
    ENGINE_COMPONENT(Tutorial1Controller)
public:
    // The registry's dictionary after the latest activation of a tutorial popup.
    static inline std::shared_ptr<ObjectDictionary> popupGO = std::make_shared<ObjectDictionary>();

    int clickCount = 0;

    engine::Task OnActiveLayout() override;
    using LayoutController::Hide;
    void Hide();
    void OnClickTutorial();

    static void ResetStatics() { popupGO = std::make_shared<ObjectDictionary>(); }

private:
    void Next();
    void Finish();
    // Set by the activation; taps before it find no pages to turn.
    bool activated_ = false;
};

}  // namespace game
