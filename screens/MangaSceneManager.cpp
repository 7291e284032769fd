/*
 * Shows one of three comic strips and moves through it by sliding the strip sideways. Activation
 * loads both sheets, binds the buttons and calls ChangeStatus, which picks the strip from saved
 * flags and hands over to SetManga for music, picture and visibility. SetManga also sets moveTF,
 * the transform the slides act on. From then on clickCount is the page number from 0: the next and
 * return buttons change it, and both the slide target and the return button's visibility follow
 * from it.
 */
#include "screens/MangaSceneManager.h"

#include <string>

#include "ads/AdController.h"
#include "data/UserData.h"
#include "engine/core/Engine.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Ui.h"
#include "input/ClickEvent.h"
#include "sound/Sound.h"

namespace game {

namespace {
constexpr float kSlideSeconds = 0.5f;
}  // namespace

engine::GameObject* MangaSceneManager::Named(const std::string& name) const { return Lookup(*GO, name); }

void MangaSceneManager::SetActive(const std::string& name, bool active) const {
    if (engine::GameObject* o = Named(name)) o->SetActive(active);
}

engine::Task MangaSceneManager::OnActiveLayout() {
    if (engine::GameObject* canvas = engine().Find("CanvasManga")) {
        ObjectController::GetAllGameObject(*canvas);
    }
    GO = ObjectController::ObjectGO;
    ObjectController::HideDictionary();

    // Both sheets must be filled before ChangeStatus, because SetManga dereferences one of them
    // for a chapter page.
    mangaSprite1.emplace("Images/Manga3_Texture");
    mangaSprite2.emplace("Images/Manga4_Texture");

    // Chain taps are allowed: a reader turns pages quickly.
    const struct {
        const char* name;
        void (MangaSceneManager::*handler)();
    } buttons[] = {
        {"ButtonNext", &MangaSceneManager::OnClickButtonNext},
        {"ButtonReturn", &MangaSceneManager::OnClickButtonReturn},
        {"ButtonMap", &MangaSceneManager::OnClickButtonMap},
        {"ButtonNextQuest", &MangaSceneManager::OnClickButtonNextQuest},
    };
    for (const auto& b : buttons) {
        engine::GameObject* o = Named(b.name);
        if (o == nullptr) continue;
        // The handler is copied into the closure, since the button table is local and gone by the
        // time a tap arrives.
        ClickEvent::SetOnClickEvent(*o, [this, h = b.handler] { (this->*h)(); }, true, 0);
    }

    ChangeStatus();

    // Comes after ChangeStatus, which sets moveTF to the chosen strip; page 0 is the strip's
    // origin.
    if (moveTF != nullptr) moveTF->localPosition = engine::Vec3{0.0f, 0.0f, 0.0f};
    clickCount = 0;

    AdController::HideBottomBanner();
    AdController::HideRectangleBanner();
    AdController::HideCompanyBanner();

    co_await engine::WaitFrame{};
}

// Neither flag gives the opening, "ShowOpeningManga" alone gives a chapter page, and both give the
// ending. With "GameClear" alone no branch applies and status keeps its value.
void MangaSceneManager::ChangeStatus() {
    const bool opened = UserData::GetFlag("ShowOpeningManga");
    const bool cleared = UserData::GetFlag("GameClear");
    if (!opened && !cleared) {
        status = STATUS::Opening;
    } else if (opened && !cleared) {
        status = STATUS::Quest;
    } else if (opened && cleared) {
        status = STATUS::Ending;
    }
    SetManga();
}

void MangaSceneManager::SetManga() {
    const char* shown = "Opening";
    switch (status) {
        case STATUS::Opening:
            Sound::StopAllSound();
            Sound::PlayBGM("manga", 1.0f);
            shown = "Opening";
            break;
        case STATUS::Quest: {
            // The game music restarts only when a change was asked for. Clearing the flag also
            // stops the riddle screen, which makes the same check, from starting the track over.
            if (UserData::changeBGM) {
                Sound::StopAllSound();
                Sound::PlayBGM("game", 1.0f);
                UserData::changeBGM = false;
            }
            UserData::mangaNumber = ChapterOf(UserData::nowStage);
            const int chapter = UserData::mangaNumber;
            // The chapter picks the sheet and also the sprite: chapter 3 looks for "QuestManga_3".
            const AtlasSprite& sheet = chapter <= firstSheetLastChapter ? *mangaSprite1 : *mangaSprite2;
            const engine::Sprite* page = sheet.GetSprite("QuestManga_" + std::to_string(chapter));
            // A chapter without a page (a stage outside 5..49) keeps the
            // layout's picture rather than showing an empty frame.
            if (engine::GameObject* o = Named("QuestManga"); o != nullptr && page != nullptr) {
                // The layout may draw the page with either component, so both are tried.
                if (auto* sr = o->GetComponent<engine::SpriteRenderer>()) sr->sprite = page;
                if (auto* img = o->GetComponent<engine::Image>()) img->sprite = page;
            }
            shown = "Quest";
            break;
        }
        case STATUS::Ending:
            Sound::StopAllSound();
            Sound::PlayBGM("manga", 1.0f);
            shown = "Ending";
            break;
    }
    // The comparison goes through std::string because two const char* would be compared by
    // address. One strip is switched on and the other two off.
    for (const char* strip : {"Opening", "Quest", "Ending"}) SetActive(strip, std::string(strip) == shown);
    engine::GameObject* strip = Named(shown);
    moveTF = strip != nullptr ? &strip->transform() : nullptr;
    SetButton();
}

void MangaSceneManager::SetButton() {
    switch (status) {
        case STATUS::Opening:
        case STATUS::Ending:
            // There is nothing to go back to on page 0, so the button appears from the first slide
            // on.
            SetActive("ButtonReturn", clickCount != 0);
            break;
        case STATUS::Quest:
            // A chapter page stands alone, so paging gives way to the two exits.
            SetActive("ButtonNext", false);
            SetActive("ButtonMap", true);
            SetActive("ButtonNextQuest", true);
            break;
    }
}

void MangaSceneManager::SlideTo(float x) {
    movePosition = x;
    // The target is an absolute position worked out from the page number, so a tap during a slide
    // still aims at the exact place of its page: page 2 is at 2 * moveDistance.
    if (moveTF != nullptr) engine().tweens().LocalMove(*moveTF, engine::Vec3{movePosition, 0.0f, 0.0f}, kSlideSeconds);
}

void MangaSceneManager::OnClickButtonNext() {
    Sound::PlaySE("pyoko", 1.0f);
    // The limit is the last page number, not the number of pages. If it were 3, three taps would
    // slide to pages 1, 2 and 3, and the fourth would leave for the map.
    if (status == STATUS::Opening && clickCount >= openingMax) {
        ChangeScene("MapScene");
        return;
    }
    if (status == STATUS::Ending && clickCount >= endingMax) {
        ChangeScene("ClearScene");
        return;
    }
    clickCount += 1;
    SlideTo(moveDistance * static_cast<float>(clickCount));
    SetButton();
}

void MangaSceneManager::OnClickButtonReturn() {
    Sound::PlaySE("pyoko", 1.0f);
    // Keeps the page number from going below zero, which would slide the strip off its start; the
    // tap has already sounded.
    if (clickCount == 0) return;
    clickCount -= 1;
    SlideTo(static_cast<float>(clickCount) * moveDistance);
    SetButton();
}

void MangaSceneManager::OnClickButtonMap() {
    Sound::PlaySE("pyoko", 1.0f);
    ChangeScene("MapScene");
}

// Leaves UserData::nowStage as it is, so the riddle screen opens with the stage chosen before this
// page.
void MangaSceneManager::OnClickButtonNextQuest() {
    Sound::PlaySE("pyoko", 1.0f);
    ChangeScene("GameScene");
}

}  // namespace game
