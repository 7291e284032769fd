/*
 * Fills the review popup when it is activated and answers its buttons. Activation takes the object
 * dictionary from the shared registry into popupGO, sets the text by language and, for a language
 * other than Japanese, changes the pictures through it. Both button handlers do their own work
 * first and then end in Hide.
 */
#include "popups/ReviewController.h"

#include <utility>

#include "ads/URL.h"
#include "boot/Initializer.h"
#include "data/UserData.h"
#include "engine/core/Engine.h"
#include "engine/ui/Ui.h"
#include "sound/Sound.h"

namespace game {

engine::Task ReviewController::OnActiveLayout() {
    ObjectController::GetAllGameObject(gameObject());
    // Taken directly after the registry was filled, since ObjectGO is shared with other popups.
    // SetImageOverseas searches popupGO, so this must come before it.
    popupGO = ObjectController::ObjectGO;
    engine::GameObject* textObject = Lookup(*popupGO, "Text");
    engine::Text* text = textObject != nullptr ? textObject->GetComponent<engine::Text>() : nullptr;
    if (Initializer::language != "Japanese") {
        if (text != nullptr) text->text = kTextEnglish;
        atlasSprite.emplace(kOverseasSheet);
        SetImageOverseas();
    } else if (text != nullptr) {
        text->text = kTextJapanese;
    }
    co_await engine::WaitFrame{};
}

void ReviewController::SetImageOverseas() {
    // The sheet is empty until OnActiveLayout loads it for a language other than Japanese.
    if (!atlasSprite) return;
    static const std::pair<const char*, const char*> kImages[] = {
        {"Image", "ReviewImage"},
        {"ButtonReview", "ButtonEvaluation"},
        {"ButtonLater", "ButtonLater"},
        {"ButtonNotShow", "ButtonNotShow"},
    };
    for (const auto& [objectName, spriteName] : kImages) {
        engine::GameObject* o = Lookup(*popupGO, objectName);
        engine::Image* image = o != nullptr ? o->GetComponent<engine::Image>() : nullptr;
        if (image == nullptr) continue;
        // A sprite missing from the sheet is logged by the lookup; the
        // template's own picture then stays rather than a blank.
        if (const engine::Sprite* sprite = atlasSprite->GetSprite(spriteName)) image->sprite = sprite;
    }
}

void ReviewController::OnClickButtonReview() {
    if (closing_) return;
    engine::Engine::Current().OpenURL(URL::GetStoreURL());
    Hide();
}

void ReviewController::OnClickButtonNotShow() {
    if (closing_) return;
    UserData::SetGetNoReviewPopup(true);
    Hide();
}

void ReviewController::Hide() {
    if (closing_) return;
    // Set before Destroy, because the object lives on until the end of the frame and could still
    // receive a tap.
    closing_ = true;
    Sound::PlaySE("pyoko", 1.0f);
    engine().Destroy(gameObject());
}

}  // namespace game
