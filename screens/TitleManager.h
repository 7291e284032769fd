#pragma once
// The title screen: title music, the count of showings, the start button,
// the sound switch and the two outside links; and the logo's animation hook,
// which ends the logo with a full-screen ad or, on every third showing, the
// review popup.

#include <string>

#include "boot/LayoutController.h"

namespace game {

class TitleManager final : public LayoutController {
    ENGINE_COMPONENT(TitleManager)
public:
    static inline const std::string kReviewTemplate = "Prefabs/Popup/Popup_Review";

    // Pictures of the sound switch in its two states, and the popup holder.
    engine::GameObject* soundON = nullptr;
    engine::GameObject* soundOFF = nullptr;
    engine::GameObject* popup = nullptr;

    engine::Task OnActiveLayout() override;

    void SoundSwitchChange();
    void SoundSwitchImageChange();
    // To the opening manga until the map has been reached once, then to the
    // map. A second tap while the fader darkens plays its sound only: the
    // fader takes one change at a time.
    void OnClickStart();
    void OnClickOtherApp();
    void OnClickPrivacyPolicy();
    void OpenPopupReview();
};

// On the logo's animated object; its timeline calls EndAnimation once, at its end.
class LogoAnimationController final : public engine::Component {
    ENGINE_COMPONENT(LogoAnimationController)
public:
    TitleManager* titleManager = nullptr;

    void Start() override;
    // The company ad on two showings out of three, the review offer on the
    // third, whether or not the screen is being left meanwhile.
    void EndAnimation();
    void ShowReviewPopup();
    void ShowCompanyAd();

private:
    void FindTitleManager();
};

}  // namespace game
