#include "popups/RetryController.h"

#include "data/UserData.h"
#include "engine/core/Engine.h"
#include "popups/PopupText.h"
#include "sound/Sound.h"

namespace game {

namespace {
const std::string kMessageJa = "この謎に\nもう一度挑戦しますか？";
const std::string kMessageEn = "Play this riddle\nonce more?";
const std::string kYesJa = "はい";
const std::string kYesEn = "Yes";
const std::string kNoJa = "いいえ";
const std::string kNoEn = "No";
}  // namespace

engine::Task RetryController::OnActiveLayout() {
    ObjectController::GetAllGameObject(gameObject());
    popupGO = ObjectController::ObjectGO;
    SetPopupText(*popupGO, "StageNumber", "謎" + std::to_string(UserData::nowStage));
    SetPopupText(*popupGO, "Message", ChooseByLanguage(kMessageJa, kMessageEn));
    SetPopupText(*popupGO, "LabelYes", ChooseByLanguage(kYesJa, kYesEn));
    SetPopupText(*popupGO, "LabelNo", ChooseByLanguage(kNoJa, kNoEn));
    co_await engine::WaitFrame{};
}

void RetryController::Hide() {
    Sound::PlaySE("pyoko", 1.0f);
    engine().Destroy(gameObject());
}

void RetryController::OnClickButtonYes() {
    Hide();
    ChangeScene("GameScene");
}

void RetryController::OnClickButtonNo() { Hide(); }

}  // namespace game
