#pragma once
// The retry popup of the stage map: "謎" and the stage, and a yes that plays
// the stage again or a no that only closes.

#include <memory>

#include "boot/LayoutController.h"
#include "boot/ObjectController.h"

namespace game {

class RetryController final : public LayoutController {
    ENGINE_COMPONENT(RetryController)
public:
    // The registry's dictionary after the latest activation of a retry popup.
    static inline std::shared_ptr<ObjectDictionary> popupGO = std::make_shared<ObjectDictionary>();

    engine::Task OnActiveLayout() override;
    void View() {}
    using LayoutController::Hide;
    void Hide();
    void OnClickButtonYes();
    void OnClickButtonNo();

    static void ResetStatics() { popupGO = std::make_shared<ObjectDictionary>(); }
};

}  // namespace game
