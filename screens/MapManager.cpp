#include "screens/MapManager.h"

#include "ads/AdController.h"
#include "boot/BlackOutController.h"
#include "data/UserData.h"
#include "engine/core/Engine.h"
#include "engine/ui/Ui.h"
#include "sound/Sound.h"

namespace game {

engine::GameObject* MapManager::Entry(const std::string& name) const { return Lookup(*GO, name); }

engine::Task MapManager::OnActiveLayout() {
    // The map keeps the registry's dictionary as it is, so the popups opened
    // over it add their names to the same dictionary.
    if (engine::GameObject* canvas = engine().Find("CanvasMap")) ObjectController::GetAllGameObject(*canvas);
    GO = ObjectController::ObjectGO;
    mapSprite.emplace("Images/Map_Texture");
    engine::GameObject* point = Entry("Point");
    pointRTF = point != nullptr ? &point->transform() : nullptr;

    Sound::StopAllSound();
    Sound::PlayBGM("Map", 1.0f);

    if (!UserData::GetFlag("Init")) {
        UserData::SetInt("MaxStage", kMaxStage);
        UserData::SetInt("OpenStage", 1);
        UserData::SetFlag("ShowOpeningManga", true);
        UserData::SetFlag("Init", true);
    }
    UserData::SetFlag("GameClear", false);

    if (engine::GameObject* counter = engine().Find("StageNumber")) {
        openStageTM = counter->GetComponent<engine::Text>();
        if (openStageTM != nullptr) {
            openStageTM->text =
                std::to_string(UserData::GetInt("OpenStage")) + "/" + std::to_string(UserData::GetInt("MaxStage"));
        }
    }

    SetImage();

    AdController::ShowBottomBanner();
    AdController::HideRectangleBanner();
    AdController::HideCompanyBanner();
    co_await engine::WaitFrame{};
}

void MapManager::SetImage() {
    for (int i = 1; i <= UserData::GetInt("MaxStage"); ++i) {
        // A stored stage count beyond the layout's points leaves the missing ones out.
        engine::GameObject* stage = Entry("Stage" + std::to_string(i));
        buttonStageController = stage != nullptr ? stage->GetComponent<ButtonStageController>() : nullptr;
        if (buttonStageController == nullptr) continue;
        std::string spriteName;
        if (UserData::GetInt("OpenStage") < buttonStageController->stageNumber) {
            spriteName = "PointBigGray";
        } else if (buttonStageController->size == 0) {
            spriteName = "PointSmall";
        } else if (buttonStageController->size == 1) {
            spriteName = "PointBig";
        } else {
            continue;
        }
        if (auto* image = stage->GetComponent<engine::Image>()) image->sprite = mapSprite->GetSprite(spriteName);
    }
    CatPosition();
}

void MapManager::CatPosition() {
    engine::GameObject* stage = Entry("Stage" + std::to_string(UserData::GetInt("OpenStage")));
    // A stored stage that has no point leaves the cat where the layout put it.
    if (stage == nullptr || pointRTF == nullptr) return;
    const engine::Vec3 at = stage->transform().localPosition;
    pointRTF->localPosition = engine::Vec3{at.x, at.y + kCatOffsetY, 0.0f};
}

void MapManager::OpenPopupRetry() {
    engine().Instantiate("Prefabs/Popup/Popup_Retry", popup);
}

void MapManager::OnClickStageButton(int stageNumber) {
    // While the map is leaving (or not yet set up) a stage tap would change
    // the stage that the coming riddle screen shows, or open a popup over a
    // map that is about to go.
    if (BlackOutController::IsCovering()) return;
    engine().Log("Tester  ステージ" + std::to_string(stageNumber) + "押したよ");
    UserData::changeBGM = true;
    const int openStage = UserData::GetInt("OpenStage");
    if (stageNumber == openStage) {
        UserData::nowStage = stageNumber;
        ChangeScene("GameScene");
        Sound::PlaySE("pyoko", 1.0f);
    } else if (stageNumber < openStage) {
        UserData::nowStage = stageNumber;
        Sound::PlaySE("pyoko", 1.0f);
        OpenPopupRetry();
    }
}

void MapManager::OnClickButtonTitle() {
    Sound::PlaySE("pyoko", 1.0f);
    ChangeScene("TitleScene");
}

void ButtonStageController::OnClickStageButton() {
    MapManager* map = mapManager != nullptr ? mapManager->GetComponent<MapManager>() : nullptr;
    if (map != nullptr) map->OnClickStageButton(stageNumber);
}

void ScrollController::Start() {
    scrollRect = gameObject().GetComponent<engine::ScrollRect>();
    ScrollPosition(UserData::GetInt("OpenStage"));
}

std::optional<float> ScrollController::PositionFor(int stageNumber) {
    if (stageNumber > MapManager::kMaxStage) return std::nullopt;
    if (stageNumber < 5) return 0.0f;
    return static_cast<float>(stageNumber / 5) / 10.0f;
}

void ScrollController::ScrollPosition(int stageNumber) {
    const std::optional<float> position = PositionFor(stageNumber);
    if (scrollRect != nullptr && position) scrollRect->SetVerticalNormalizedPosition(*position);
}

}  // namespace game
