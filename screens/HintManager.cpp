/*
 * Shows the hint menu and the two hint pages of the current stage, and unlocks hints after a
 * watched video. The saved flags per stage decide what a tap does: an open hint shows its page, a
 * locked one stores its name in buttonName and opens the video offer. Update waits for
 * AdController::watchMovie, and MovieFinishAction then saves the flag and replays the tap, which
 * now finds the hint open. Texts come from GameManager::questData, so the riddle screen must have
 * filled it before.
 */
#include "screens/HintManager.h"

#include <nlohmann/json.hpp>

#include "ads/AdController.h"
#include "data/UserData.h"
#include "engine/core/Engine.h"
#include "engine/ui/Ui.h"
#include "screens/GameManager.h"
#include "sdk/Sdk.h"
#include "sound/Sound.h"

namespace game {

namespace {
std::string StageTitle() { return "謎" + std::to_string(UserData::nowStage); }
// The key contains the stage, so opening a hint of one riddle leaves the others locked.
bool FirstOpen() { return UserData::GetFlag(UserData::HintFirstOpenKey(UserData::nowStage)); }
bool SecondOpen() { return UserData::GetFlag(UserData::HintSecondOpenKey(UserData::nowStage)); }
}  // namespace

engine::Task HintManager::OnActiveLayout() {
    if (engine::GameObject* canvas = engine().Find("Canvas")) ObjectController::GetAllGameObject(*canvas);
    GO = ObjectController::ObjectGO;
    ObjectController::HideDictionary();
    UserData::SetFlag("IsHint", true);
    // Must come before SetHintMenu: SetSprite does nothing without the sheet, and the buttons and
    // keys would keep the layout's pictures.
    atlasSprite = std::make_unique<AtlasSprite>(kSheet);
    SetHintMenu();
    AdController::HideCompanyBanner();
    co_await engine::WaitFrame{};
}

void HintManager::Update() {
    // The reward arrives as a shared flag, not as a call, so it is polled on each frame and
    // dropped at the end of MovieFinishAction.
    if (AdController::watchMovie) MovieFinishAction();
}

void HintManager::SetHintMenu() {
    SetText("HintTitle", "ヒント");
    SetText("StageNumber", StageTitle());
    ChangeButton();
    AdController::ShowRectangleBanner();
    AdController::HideBottomBanner();
}

// Reads the saved flags afresh each time the menu is set up, so a hint unlocked since the last
// visit turns green with an open key.
void HintManager::ChangeButton() {
    const bool first = FirstOpen();
    SetSprite("ButtonHintFirst", first ? "Hint_ButtonGreen" : "Hint_ButtonOrange");
    SetSprite("FirstKey", first ? "Hint_KeyOpen" : "Hint_KeyClose");
    const bool second = SecondOpen();
    SetSprite("ButtonHintSecond", second ? "Hint_ButtonGreen" : "Hint_ButtonOrange");
    SetSprite("SecondKey", second ? "Hint_KeyOpen" : "Hint_KeyClose");
}

void HintManager::ShowHintMenu() {
    Sound::PlaySE("pyoko", 1.0f);
    SetHintMenu();
    SetActive("HintMenu", true);
    SetActive("HintFirst", false);
    SetActive("HintSecond", false);
}

// Serves both the button and the granted reward. In the second case MovieFinishAction has already
// saved the flag, so the page opens instead of another video offer.
void HintManager::ShowHintFirst() {
    Sound::PlaySE("pyoko", 1.0f);
    if (FirstOpen()) {
        SetHintFirst();
        SetActive("HintMenu", false);
        SetActive("HintFirst", true);
        SetActive("HintSecond", false);
    } else {
        // Remembered until the video ends, because watchMovie does not tell which hint was paid
        // for.
        buttonName = kFirst;
        OpenPopupShowMovie();
    }
}

void HintManager::ShowHintSecond() {
    // Refused in silence until the first hint is open.
    if (!FirstOpen()) return;
    Sound::PlaySE("pyoko", 1.0f);
    if (SecondOpen()) {
        SetHintSecond();
        SetActive("HintMenu", false);
        SetActive("HintFirst", false);
        SetActive("HintSecond", true);
    } else {
        buttonName = kSecond;
        OpenPopupShowMovie();
    }
}

void HintManager::SetHintFirst() {
    // The row is a static copy that stays after the riddle scene has gone, so it can be read from
    // here.
    const QuestSettingBase& q = GameManager::questData;
    SetText("TextFirst", q.hint1Text);
    SetHintPicture("TextFirst", "ImageFirst", q.isHint1Image, 1);
    SetText("HintTitle", StageTitle());
    // The reading page swaps the menu's rectangle banner for the bottom one; SetHintMenu swaps
    // them back.
    AdController::HideRectangleBanner();
    AdController::ShowBottomBanner();
    sdk::Analytics().Event("HintFirst", nlohmann::json{{"HintFirst", UserData::nowStage}});
}

void HintManager::SetHintSecond() {
    const QuestSettingBase& q = GameManager::questData;
    SetText("TextSecond", q.hint2Text);
    SetHintPicture("TextSecond", "ImageSecond", q.isHint2Image, 2);
    SetText("HintTitle", StageTitle());
    AdController::HideRectangleBanner();
    AdController::ShowBottomBanner();
    sdk::Analytics().Event("HintSecond", nlohmann::json{{"HintSecond", UserData::nowStage}});
}

void HintManager::SetHintPicture(const std::string& textName, const std::string& imageName, bool isImage, int hint) {
    engine::GameObject* image = Object(imageName);
    const engine::Sprite* sprite = nullptr;
    // For stage 12 and hint 1 the name is "HintImage12_1". The sprite stays null when the riddle
    // has no picture hint, the page lacks the image object or the sheet is not loaded, and the
    // image object is then hidden.
    if (isImage && image != nullptr && atlasSprite) sprite = atlasSprite->GetSprite(HintImageName(UserData::nowStage, hint));
    if (image != nullptr) {
        if (auto* img = image->GetComponent<engine::Image>()) img->sprite = sprite;
        image->SetActive(sprite != nullptr);
    }
    // With a picture the text takes the upper part of the page, above it.
    if (engine::GameObject* text = Object(textName)) {
        engine::Transform& t = text->transform();
        // Written in both cases, so that a text without a picture gets its full height back.
        t.anchorMin.y = sprite != nullptr ? 0.55f : 0.0f;
    }
}

void HintManager::OpenPopupShowMovie() { OpenPopup("Prefabs/Popup/Popup_ShowMovie"); }

void HintManager::OpenPopupTutorial() { OpenPopup("Prefabs/Popup/Popup_Tutorial1"); }

void HintManager::OpenPopupNoMovie() { OpenPopup("Prefabs/Popup/Popup_NoMovie"); }

void HintManager::OpenPopup(const std::string& path) { engine().Instantiate(path, popup); }

void HintManager::MovieFinishAction() {
    if (buttonName == kFirst) {
        // The flag has to be saved before the page is shown, since ShowHintFirst reads it and
        // would otherwise offer the video again.
        UserData::SetFlag(UserData::HintFirstOpenKey(UserData::nowStage), true);
        ShowHintFirst();
    } else if (buttonName == kSecond) {
        UserData::SetFlag(UserData::HintSecondOpenKey(UserData::nowStage), true);
        // ShowHintSecond also asks for the first hint's flag; that holds here because the offer
        // for the second hint opens only after the first is unlocked.
        ShowHintSecond();
    }
    // Cleared even when buttonName matches neither hint; left set, it would make Update run this
    // again on the next frame.
    AdController::watchMovie = false;
}

void HintManager::OnClickButtonBack() {
    Sound::PlaySE("pyoko", 1.0f);
    ChangeScene("GameScene");
}

// GO starts as an empty table, not as null, so a lookup before activation has a table to search.
// The helpers below skip an object that is not found.
engine::GameObject* HintManager::Object(const std::string& name) const { return Lookup(*GO, name); }

void HintManager::SetText(const std::string& name, const std::string& text) const {
    engine::GameObject* o = Object(name);
    if (o == nullptr) return;
    if (auto* t = o->GetComponent<engine::Text>()) t->text = text;
}

void HintManager::SetSprite(const std::string& name, const std::string& spriteName) const {
    engine::GameObject* o = Object(name);
    if (o == nullptr || !atlasSprite) return;
    if (auto* img = o->GetComponent<engine::Image>()) img->sprite = atlasSprite->GetSprite(spriteName);
}

void HintManager::SetActive(const std::string& name, bool active) const {
    if (engine::GameObject* o = Object(name)) o->SetActive(active);
}

}  // namespace game
