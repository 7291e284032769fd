/*
 * Carries the popups from activation to closing. On activation each one registers its objects and
 * keeps the shared dictionary in its class's popupGO; the two video popups then set their text by
 * language. Closing goes through Hide, whose closing_ flag makes it act once.
 */
#include "popups/MoviePopups.h"

#include "ads/AdController.h"
#include "boot/Initializer.h"
#include "engine/core/Engine.h"
#include "engine/ui/Ui.h"
#include "sound/Sound.h"

namespace game {

void MoviePopupBase::Hide() {
    if (closing_) return;
    closing_ = true;
    Sound::PlaySE("pyoko", 1.0f);
    engine().Destroy(gameObject());
}

// The registry is filled first, so the returned dictionary already includes this popup's objects.
std::shared_ptr<ObjectDictionary> MoviePopupBase::RegisterObjects() {
    ObjectController::GetAllGameObject(gameObject());
    return ObjectController::ObjectGO;
}

void MoviePopupBase::SetDescription(const ObjectDictionary& dict, const std::string& text) {
    engine::GameObject* o = Lookup(dict, "Text");
    if (o == nullptr) return;
    if (auto* t = o->GetComponent<engine::Text>()) t->text = text;
}

bool MoviePopupBase::IsJapanese() { return Initializer::language == "Japanese"; }

engine::Task ShowMovieController::OnActiveLayout() {
    popupGO = RegisterObjects();
    SetDescription(*popupGO, IsJapanese() ? kTextJapanese : kTextEnglish);
    co_await engine::WaitFrame{};
}

void ShowMovieController::OnClickShow() {
    // Hide ignores a repeated call but returns normally, so without this check a second tap would
    // ask for another video.
    if (closing()) return;
    Hide();
    // The "pyoko" of the close ends here too: the video starts in silence.
    Sound::StopAllSE();
    Sound::StopBGM(0.5f);
    AdController::ShowMovieAd();
}

engine::Task NoMovieController::OnActiveLayout() {
    popupGO = RegisterObjects();
    SetDescription(*popupGO, IsJapanese() ? kTextJapanese : kTextEnglish);
    co_await engine::WaitFrame{};
}

engine::Task NotSelectController::OnActiveLayout() {
    popupGO = RegisterObjects();
    co_await engine::WaitFrame{};
}

}  // namespace game
