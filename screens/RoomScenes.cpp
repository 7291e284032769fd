#include "screens/RoomScenes.h"

#include "data/UserData.h"
#include "engine/core/Engine.h"
#include "input/ClickEvent.h"
#include "screens/GameManager.h"
#include "sound/Sound.h"

namespace game {

namespace {
GameManager* FindGameManager(engine::Engine& e) {
    engine::GameObject* o = e.Find("GameManager");
    return o != nullptr ? o->GetComponent<GameManager>() : nullptr;
}
}  // namespace

engine::Task Room1Controller::OnActiveLayout() {
    UserData::isDetail = false;
    // A fresh registry first, so that names left by an earlier screen (or by
    // objects that outlive scenes) do not end up among the room's objects.
    ObjectController::HideDictionary();
    ObjectController::GetAllGameObject(gameObject());
    roomGO = ObjectController::ObjectGO;
    ObjectController::HideDictionary();
    gameManager = FindGameManager(engine());
    co_await engine::WaitFrame{};
}

void ClearController::Start() {
    gameManager = FindGameManager(engine());
    engine::GameObject* button = engine().Find("ButtonClear");
    if (button == nullptr) {
        engine().Log("ClearController: no ButtonClear");
        return;
    }
    ClickEvent::SetOnClickEvent(*button, [this] { OnClickButtonClear(); }, false, 0);
}

void ClearController::OnClickButtonClear() {
    if (UserData::isAnimation) return;
    Sound::PlaySE("pyoko", 1.0f);
    ChangeScene("MiniGameClearScene");
}

void ClearController::StartAnimation() { UserData::isAnimation = true; }

void ClearController::EndAnimation() { UserData::isAnimation = false; }

void GameOverAnimationController::Start() { gameManager = FindGameManager(engine()); }

void GameOverAnimationController::StartAnimation() { UserData::isAnimation = true; }

void GameOverAnimationController::SetSoundStupid() { Sound::PlaySE("stupid", 1.0f); }

void GameOverAnimationController::EndAnimation() { UserData::isAnimation = false; }

void GameOverAnimationController::ChangeSceneGameOver() {
    UserData::isAnimation = false;
    LayoutController::ChangeScene("MovieAdBeforeScene");
}

// The text of the animation is shown and hidden by its own tracks.
void GameOverAnimationController::ShowText() {}

void GameOverAnimationController::HideText() {}

void RoomSceneLink::OnClickButton() {
    if (UserData::isAnimation) return;
    Sound::PlaySE("pyoko", 1.0f);
    ChangeScene(sceneName);
}

}  // namespace game
