// Registration of the story screens: the manga pages and the clear screen.

#include "engine/scene/Registry.h"
#include "game/Registration.h"
#include "screens/ClearManager.h"
#include "screens/MangaSceneManager.h"

namespace game {

void RegisterStoryScreens(engine::ComponentRegistry& r) {
    // The manga buttons are bound by the screen itself, not by the data.
    r.Add<MangaSceneManager>()
        .Field("popup", &MangaSceneManager::popup)
        .Requires({"CanvasManga", "SafeArea", "Opening", "Quest", "Ending", "QuestManga", "ButtonNext",
                   "ButtonReturn", "ButtonMap", "ButtonNextQuest"});
    r.Add<ClearManager>()
        .Field("popup", &ClearManager::popup)
        .Requires({"CanvasClear", "SafeArea", "ButtonTop", "ButtonReview", "ButtonOtherApp", "ButtonTwitter",
                   "EndAnimation"})
        .Method("OnClickButtonTop", &ClearManager::OnClickButtonTop)
        .Method("OnClickButtonReview", &ClearManager::OnClickButtonReview)
        .Method("OnClickOtherApp", &ClearManager::OnClickOtherApp)
        .Method("OnClickButtonTwitter", &ClearManager::OnClickButtonTwitter);
    r.Add<EndAnimationController>()
        .Method("StartAnimation", &EndAnimationController::StartAnimation)
        .Method("SetSoundFinish", &EndAnimationController::SetSoundFinish)
        .Method("FinishAnimation", &EndAnimationController::FinishAnimation);
}

// The story screens keep no class-level state of their own; the run state
// they touch (mangaNumber, changeBGM, isAnimation, twitterTextNumber) is
// reset with UserData.
void ResetStoryScreens() {}

}  // namespace game
