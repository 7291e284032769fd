// Registration of the hint screen and the popups of the hint flow.

#include "engine/scene/Registry.h"
#include "game/Registration.h"
#include "popups/MoviePopups.h"
#include "screens/HintManager.h"

namespace game {

// Makes the hint screen and its three popup controllers known to the registry, with the names
// scenes and prefabs use for their methods. Required names such as "HintMenu", "FirstKey" and
// "TextFirst" are the same strings HintManager passes to its lookup helpers, which skip an absent
// object without a log line. A rename must therefore be made in the layout, in this list and in
// those calls together.
void RegisterHintScreen(engine::ComponentRegistry& r) {
    r.Add<HintManager>()
        .Field("popup", &HintManager::popup)
        .Requires({"Canvas", "SafeArea", "HintMenu", "HintFirst", "HintSecond", "HintTitle", "StageNumber",
                   "ButtonHintFirst", "ButtonHintSecond", "FirstKey", "SecondKey", "TextFirst", "TextSecond",
                   "ImageFirst", "ImageSecond", "ButtonMenuFirst", "ButtonMenuSecond", "ButtonBack",
                   "ButtonTutorial", "Popup"})
        .Method("ShowHintMenu", &HintManager::ShowHintMenu)
        .Method("ShowHintFirst", &HintManager::ShowHintFirst)
        .Method("ShowHintSecond", &HintManager::ShowHintSecond)
        .Method("OnClickButtonBack", &HintManager::OnClickButtonBack)
        .Method("OpenPopupTutorial", &HintManager::OpenPopupTutorial)
        .Method("OpenPopupNoMovie", &HintManager::OpenPopupNoMovie);
    r.Add<ShowMovieController>()
        .Requires({"Text", "ButtonShow", "ButtonClose"})
        .Method("View", &ShowMovieController::View)
        .Method("Hide", &ShowMovieController::Hide)
        .Method("OnClickShow", &ShowMovieController::OnClickShow);
    r.Add<NoMovieController>()
        .Requires({"Text", "ButtonClose"})
        .Method("View", &NoMovieController::View)
        .Method("Hide", &NoMovieController::Hide);
    r.Add<NotSelectController>()
        .Requires({"ButtonClose"})
        .Method("View", &NotSelectController::View)
        .Method("Hide", &NotSelectController::Hide);
}

// HintManager needs no reset here: its own statics are constants, and its other state goes with
// the component. The popup controllers keep static state, which would otherwise last beyond their
// scene.
void ResetHintScreen() {
    ShowMovieController::ResetStatics();
    NoMovieController::ResetStatics();
    NotSelectController::ResetStatics();
}

}  // namespace game
