// Registration of the room-escape layer: its data components and the
// controllers of its scenes.

#include "data/FlagModel.h"
#include "data/HintSetting.h"
#include "engine/scene/Registry.h"
#include "game/Registration.h"
#include "screens/RoomScenes.h"

namespace game {

void RegisterRoomScenes(engine::ComponentRegistry& r) {
    r.Add<HintSetting>();
    r.Add<FlagModel>();
    r.Add<FlagModelMiniGame>();
    r.Add<Room1Controller>();
    // The clear button is bound by the controller itself, not by the data.
    r.Add<ClearController>()
        .Requires({"ButtonClear"})
        .Method("OnClickButtonClear", &ClearController::OnClickButtonClear)
        .Method("StartAnimation", &ClearController::StartAnimation)
        .Method("EndAnimation", &ClearController::EndAnimation);
    r.Add<GameOverAnimationController>()
        .Method("StartAnimation", &GameOverAnimationController::StartAnimation)
        .Method("SetSoundStupid", &GameOverAnimationController::SetSoundStupid)
        .Method("EndAnimation", &GameOverAnimationController::EndAnimation)
        .Method("ChangeSceneGameOver", &GameOverAnimationController::ChangeSceneGameOver)
        .Method("ShowText", &GameOverAnimationController::ShowText)
        .Method("HideText", &GameOverAnimationController::HideText);
    r.Add<RoomSceneLink>()
        .Field("sceneName", &RoomSceneLink::sceneName)
        .Method("OnClickButton", &RoomSceneLink::OnClickButton);
}

void ResetRoomScenes() {
    Room1Controller::ResetStatics();
    FlagModel::ResetStatics();
    FlagModelMiniGame::ResetStatics();
}

}  // namespace game
