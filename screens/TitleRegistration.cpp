// The title screen's types: its controller, the logo's animation hook and
// the review popup it opens.

#include "engine/scene/Registry.h"
#include "game/Registration.h"
#include "popups/ReviewController.h"
#include "screens/TitleManager.h"

namespace game {

// The strings are registered names, separate from the C++ identifiers, so renaming a member does
// not rename them. OpenPopupReview and SoundSwitchImageChange are not registered, as C++ code here
// calls them directly.
void RegisterTitleScreen(engine::ComponentRegistry& r) {
    r.Add<TitleManager>()
        .Field("soundON", &TitleManager::soundON)
        .Field("soundOFF", &TitleManager::soundOFF)
        .Field("popup", &TitleManager::popup)
        .Requires({"TitleManager", "ButtonStart", "ButtonSound", "SoundOn", "SoundOff", "ButtonOtherApp",
                   "ButtonPrivacy", "Logo", "Popup", "SafeArea"})
        .Method("SoundSwitchChange", &TitleManager::SoundSwitchChange)
        .Method("OnClickStart", &TitleManager::OnClickStart)
        .Method("OnClickOtherApp", &TitleManager::OnClickOtherApp)
        .Method("OnClickPrivacyPolicy", &TitleManager::OnClickPrivacyPolicy);
    // The titleManager pointer is not registered as a field; the component fills it by looking up
    // the object by name.
    r.Add<LogoAnimationController>().Method("EndAnimation", &LogoAnimationController::EndAnimation);
    r.Add<ReviewController>()
        .Requires({"Text", "Image", "ButtonReview", "ButtonLater", "ButtonNotShow"})
        .Method("OnClickButtonReview", &ReviewController::OnClickButtonReview)
        .Method("Hide", &ReviewController::Hide)
        .Method("OnClickButtonNotShow", &ReviewController::OnClickButtonNotShow);
}

// The review popup is the one type registered here with statics to reset; the other two keep their
// changing state in their instances.
void ResetTitleScreen() { ReviewController::ResetStatics(); }

}  // namespace game
