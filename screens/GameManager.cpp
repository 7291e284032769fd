/*
 * Sets up the riddle screen and guards its buttons. Activation picks the stage, copies its row
 * into the static questData and fills number, text and picture from it; only then does isRead let
 * Update work. Update runs down the button cool-down and handles a reported pause. The hint and
 * share handlers pass through TapRefused, which combines the popup lock, the cool-down, a running
 * animation and the black-out. The answer check and the hint screen read questData, so it must
 * outlive this scene.
 */
#include "screens/GameManager.h"

#include <algorithm>
#include <string>

#include "ads/AdController.h"
#include "ads/ShareController.h"
#include "boot/BlackOutController.h"
#include "data/UserData.h"
#include "engine/core/Engine.h"
#include "engine/ui/Ui.h"
#include "sound/Sound.h"

namespace game {

namespace {
// Stages up to this one take their picture from the first sheet.
constexpr int kFirstSheetLastStage = 30;
}  // namespace

// Statics survive a scene change, so they need this explicit reset; the emptied sheets are filled
// again by the next OnActiveLayout.
void GameManager::ResetStatics() {
    isPushReload = false;
    atlasSprite1.reset();
    atlasSprite2.reset();
    iconAtlasSprite.reset();
    uiAtlasSprite.reset();
    questData = QuestSettingBase{};
    questSetting = nullptr;
}

int GameManager::ShownStage(const QuestSetting& table) {
    if (table.questSetting.count(UserData::nowStage) != 0) return UserData::nowStage;
    // The inner max keeps the upper bound at 1 or more even for an empty table, since std::clamp
    // needs low <= high. With 50 rows, a saved value of 0 gives 1, 12 stays 12 and 60 gives 50.
    const int open = std::clamp(UserData::GetInt("OpenStage"), 1, std::max(1, table.size()));
    engine::Engine::Current().Log("GameManager: stage " + std::to_string(UserData::nowStage) +
                                  " has no riddle; showing stage " + std::to_string(open));
    // Written back so that the screens that read nowStage later, such as the hint screen, agree
    // with the row shown here.
    UserData::nowStage = open;
    return open;
}

engine::Task GameManager::OnActiveLayout() {
    engine::Engine& e = engine();
    if (UserData::changeBGM) {
        Sound::StopAllSound();
        Sound::PlayBGM("game", 1.0f);
        UserData::changeBGM = false;
    }

    if (engine::GameObject* canvas = e.Find("CanvasUI")) {
        ObjectController::GetAllGameObject(*canvas);
        GO = ObjectController::ObjectGO;
        ObjectController::HideDictionary();
    } else {
        e.Log("GameManager: no CanvasUI");
    }

    atlasSprite1.emplace("Images/Quest1_Texture");
    atlasSprite2.emplace("Images/Quest2_Texture");
    iconAtlasSprite.emplace("Images/Item_Texture");
    uiAtlasSprite.emplace("Images/GameUI_Texture");

    questSetting = nullptr;
    if (engine::GameObject* table = e.Find("QuestSetting")) questSetting = table->GetComponent<QuestSetting>();
    if (questSetting != nullptr) {
        questData = questSetting->GetQuestData(ShownStage(*questSetting));
    } else {
        e.Log("GameManager: no QuestSetting");
        questData = QuestSettingBase{};
        questData.stageID = UserData::nowStage;
    }
    // Read only after ShownStage, which may have replaced nowStage; taken earlier, the number and
    // picture could belong to another stage than questData.
    const int stage = UserData::nowStage;

    // A flag left set by an animation that never reached its finishing hook would keep the hint
    // and share buttons refused.
    UserData::isAnimation = false;
    UserData::twitterTextNumber = 1;

    // The count must reach 3 before the ad is asked for; it then starts again from zero.
    if (UserData::GetInt("showHintCount") > 2) {
        AdController::ShowInterstitial();
        UserData::SetInt("showHintCount", 0);
    }

    nowStageTM = nullptr;
    if (engine::GameObject* o = e.Find("QuestNumber")) nowStageTM = o->GetComponent<engine::Text>();
    if (nowStageTM != nullptr) nowStageTM->text = "謎" + std::to_string(stage);

    questTextTM = nullptr;
    if (engine::GameObject* o = e.Find("QuestText")) questTextTM = o->GetComponent<engine::Text>();
    if (questTextTM != nullptr) questTextTM->text = questData.questText;

    questImage = nullptr;
    if (engine::GameObject* o = e.Find("Image")) questImage = o->GetComponent<engine::Image>();
    if (questImage != nullptr) {
        // Stage 30 takes "Quest30" from the first sheet and stage 31 takes "Quest31" from the
        // second. Both optionals were filled above, which the dereference relies on.
        const AtlasSprite& sheet = stage <= kFirstSheetLastStage ? *atlasSprite1 : *atlasSprite2;
        // A missing picture is logged by the sheet and leaves the image empty.
        questImage->sprite = sheet.GetSprite("Quest" + std::to_string(stage));
        if (questImage->sprite != nullptr) questImage->SetNativeSize();
    }

    AdController::ShowBottomBanner();
    AdController::HideRectangleBanner();
    AdController::HideCompanyBanner();

    // Set before the first suspension, when all fields are in place; until then Update returns at
    // once.
    isRead = true;
    co_await engine::WaitFrame{};
}

void GameManager::Update() {
    if (!isRead) return;
    if (isPushReload) {
        // With frames of 0.25 s, 0.7 falls to 0.45, 0.2 and then -0.05, so the third frame lifts
        // the cool-down and refills the timer. The flag is static but the timer belongs to the
        // component: after a trip to the hint screen, the new GameManager waits the full 0.7 s
        // once it is set up.
        pastTime -= engine().deltaTime();
        if (pastTime < 0.0f) {
            pastTime = pushReloadWait;
            isPushReload = false;
        }
    }
    // The flag is dropped whether or not an ad was due, so one pause is handled once and not on
    // every frame.
    if (UserData::GetFlag("pause")) {
        if (UserData::GetInt("PausedCount") > 2) {
            AdController::ShowInterstitial();
            UserData::SetInt("PausedCount", 0);
        }
        UserData::SetFlag("pause", false);
    }
}

void GameManager::OnDestroy() {
    // The table goes with its scene; the copied row stays.
    questSetting = nullptr;
    // A tutorial still open when the screen leaves (the back button works
    // over it) goes with the scene without closing itself; its lock must not
    // outlive it, or the next riddle screen's hint and share buttons stay dead.
    UserData::showPopup = false;
}

bool GameManager::TapRefused() {
    return UserData::showPopup || isPushReload || UserData::isAnimation || BlackOutController::isBlackOuting;
}

void GameManager::OpenPopupTutorial() {
    if (popup == nullptr) return;
    engine::GameObject* made = engine().Instantiate("Prefabs/Popup/Popup_Tutorial1", popup);
    // Without the popup nothing may lock the buttons.
    if (made != nullptr) UserData::showPopup = true;
}

void GameManager::HidePopup() {
    if (popup != nullptr) {
        for (const auto& child : popup->children()) engine().Destroy(*child);
    }
    UserData::showPopup = false;
}

void GameManager::OnClickButtonHint() {
    if (TapRefused()) return;
    isPushReload = true;
    Sound::PlaySE("pyoko", 1.0f);
    ChangeScene("HintScene");
}

// Does not ask TapRefused, so leaving works during the cool-down and over an open popup; OnDestroy
// then releases the popup lock.
void GameManager::OnClickButtonBack() {
    Sound::PlaySE("pyoko", 1.0f);
    ChangeScene("MapScene");
}

void GameManager::OnClickButtonTwitter() {
    if (TapRefused()) return;
    // Starts the cool-down before the share object is looked up, so a tap that finds none also has
    // to wait before the next.
    isPushReload = true;
    Sound::PlaySE("pyoko", 1.0f);
    engine::GameObject* button = GO ? Lookup(*GO, "ButtonTwitter") : nullptr;
    ShareController* share = button != nullptr ? button->GetComponent<ShareController>() : nullptr;
    if (share == nullptr) {
        engine().Log("GameManager: ButtonTwitter has no ShareController");
        return;
    }
    share->OnClickShare();
}

}  // namespace game
