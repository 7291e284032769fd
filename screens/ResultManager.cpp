/*
 * Shows the outcome of the riddle just played and decides where the player goes next.
 * OnActiveLayout reads UserData::correctAnswer, shows the matching object and, for a right answer
 * at the highest opened stage, raises the stored "OpenStage". The button handlers then change
 * scene. Of these only OnClickButtonNext moves UserData::nowStage, so a retry starts with the
 * stage unchanged.
 */
#include "screens/ResultManager.h"

#include <string>

#include "ads/AdController.h"
#include "ads/ShareController.h"
#include "boot/BlackOutController.h"
#include "data/QuestSetting.h"
#include "data/UserData.h"
#include "engine/core/Engine.h"
#include "sound/Sound.h"

namespace game {

namespace {
// Every fifth riddle ends a chapter of the story.
constexpr int kChapterLength = 5;
}  // namespace

// With 40 riddles, a stored 30 gives 30, while a stored 0 or 50 gives 40.
int ResultManager::LastStage() {
    const int rows = QuestSetting::RowCount();
    const int stored = UserData::GetInt("MaxStage");
    return stored >= 1 && stored <= rows ? stored : rows;
}

void ResultManager::SetShown(const std::string& name, bool shown) const {
    if (engine::GameObject* o = GO ? Lookup(*GO, name) : nullptr) {
        o->SetActive(shown);
    } else {
        engine().Log("ResultManager: no " + name);
    }
}

engine::Task ResultManager::OnActiveLayout() {
    if (engine::GameObject* canvas = engine().Find("CanvasClear")) {
        ObjectController::GetAllGameObject(*canvas);
        GO = ObjectController::ObjectGO;
    } else {
        engine().Log("ResultManager: no CanvasClear");
    }

    UserData::SetInt("PausedCount", UserData::GetInt("PausedCount") - 1);

    const int stage = UserData::nowStage;
    if (UserData::correctAnswer) {
        Sound::PlaySE("answer", 1.0f);
        SetShown("Correct", true);
        UserData::twitterTextNumber = 2;
        // Only the highest opened stage raises the progress: solving 12 with "OpenStage" at 12
        // stores 13, while solving 3 again leaves it at 12.
        if (stage == UserData::GetInt("OpenStage")) {
            // The last stage opens nothing more: the map gives way to the ending.
            if (stage >= LastStage()) {
                SetShown("ButtonMap", false);
            } else {
                UserData::SetInt("OpenStage", stage + 1);
            }
        }
        // After stage 5, 10 and so on the map button is hidden, on a replay too, so that the way
        // forward leads through the story page.
        if (stage % kChapterLength == 0) SetShown("ButtonMap", false);
        // The answer is used up here; left set, it would make the next result count as right
        // unless something else cleared it first.
        UserData::correctAnswer = false;
    } else {
        Sound::PlaySE("hazure", 1.0f);
        SetShown("Incorrect", true);
        UserData::twitterTextNumber = 1;
    }

    AdController::HideBottomBanner();
    AdController::ShowRectangleBanner();
    co_await engine::WaitFrame{};
}

void ResultManager::OnClickButtonNext() {
    // The stage steps on here, before the change: a tap while the screen is
    // leaving, or before it is set up, would step past a riddle.
    if (BlackOutController::IsCovering()) return;
    Sound::PlaySE("pyoko", 1.0f);
    const int stage = UserData::nowStage;
    // The last stage is tested before the chapter rule because it can be a multiple of five
    // itself. With 50 stages, the chapter branch would move nowStage to 51, which has no riddle;
    // here it stays at 50 and "GameClear" is set instead.
    if (stage >= LastStage()) {
        UserData::SetFlag("GameClear", true);
        ChangeScene("MangaScene");
    } else if (stage % kChapterLength != 0) {
        UserData::nowStage = stage + 1;
        ChangeScene("GameScene");
    } else {
        // The stage steps on before the story page opens, and the page's chapter is worked out
        // from the new value: leaving stage 5 stores 6, and MangaSceneManager::ChapterOf(6) gives
        // 1.
        UserData::nowStage = stage + 1;
        ChangeScene("MangaScene");
    }
}

void ResultManager::OnClickButtonRetry() {
    Sound::PlaySE("pyoko", 1.0f);
    ChangeScene("GameScene");
}

void ResultManager::OnClickButtonMap() {
    Sound::PlaySE("pyoko", 1.0f);
    ChangeScene("MapScene");
}

void ResultManager::OnClickButtonTwitter() {
    Sound::PlaySE("pyoko", 1.0f);
    engine::GameObject* button = GO ? Lookup(*GO, "ButtonTwitter") : nullptr;
    ShareController* share = button != nullptr ? button->GetComponent<ShareController>() : nullptr;
    // A missing button and a button without the component both end here, after the tap sound has
    // played.
    if (share == nullptr) {
        engine().Log("ResultManager: ButtonTwitter has no ShareController");
        return;
    }
    share->StartCoroutine(share->Share());
}

}  // namespace game
