/*
 * Connects a button's press and release to a visual change. Awake picks one of four setups by
 * actionType, and each setup registers a pair of handlers through ClickEvent. The handlers end in
 * ScaleTo for kind 0 and in SetSprite for kinds 1 to 3. Names and scales are fixed when the
 * handlers are registered, while the sprite sheet is looked up at each event.
 */
#include "input/ButtonAction.h"

#include "engine/core/Engine.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Ui.h"
#include "input/ClickEvent.h"
#include "screens/GameManager.h"
#include "sound/Sound.h"

namespace game {

namespace {
// The pushed picture's name is the rest name with kPush at the end: "DetailWitchQuest_Button"
// becomes "DetailWitchQuest_ButtonPush".
const std::string kWitchButton = "DetailWitchQuest_Button";
const std::string kWoodBoxButton = "DetailWoodBoxQuest_Button";
const std::string kPush = "Push";

// Gives a plain pointer, or null while no sheet is held. The handlers call it at event time, so a
// sheet set after Awake is still found.
const AtlasSprite* FirstSheet() { return GameManager::atlasSprite1 ? &*GameManager::atlasSprite1 : nullptr; }
const AtlasSprite* SecondSheet() { return GameManager::atlasSprite2 ? &*GameManager::atlasSprite2 : nullptr; }
}  // namespace

// The fields must hold their values before this runs, as later changes to them do not reach the
// registered handlers.
void ButtonAction::Awake() {
    switch (actionType) {
        case 0:
            ActionType();
            break;
        case 1:
            ActionType1();
            break;
        case 2:
            ActionType2(buttonNumber);
            break;
        case 3:
            ActionType3();
            break;
        default:
            break;
    }
}

// With scale 100 a press tweens x and y to 90 and the release tweens them back to 100. Chain taps
// are off, so another press within a second of an accepted one neither shrinks the button nor
// sounds.
void ButtonAction::ActionType() {
    const float rest = scale;
    const float pressed = scale - kPressedShrink;
    ClickEvent::SetOnPressEvent(
        gameObject(),
        [this, pressed] {
            Sound::PlaySE(kPressSound, 1.0f);
            ScaleTo(pressed);
        },
        false, 0);
    ClickEvent::SetOnReleaseEvent(gameObject(), [this, rest] { ScaleTo(rest); }, false, 0);
}

// Kinds 1 to 3 allow chain taps, so quick repeated presses still swap the picture. The handlers
// use id 0, which is also ClickEvent's default: another press action registered on this object
// with id 0 replaces this one.
void ButtonAction::ActionType1() {
    ClickEvent::SetOnPressEvent(
        gameObject(), [this] { SetSprite(FirstSheet(), "Images/Quest1_Texture", kWitchButton + kPush); }, true, 0);
    ClickEvent::SetOnReleaseEvent(
        gameObject(), [this] { SetSprite(FirstSheet(), "Images/Quest1_Texture", kWitchButton); }, true, 0);
}

// Button number 3 rests as "DetailWoodBoxQuest_Button3" and is pushed as
// "DetailWoodBoxQuest_Button3Push".
void ButtonAction::ActionType2(int _buttonNumber) {
    const std::string rest = kWoodBoxButton + std::to_string(_buttonNumber);
    ClickEvent::SetOnPressEvent(
        gameObject(), [this, rest] { SetSprite(SecondSheet(), "Images/Quest2_Texture", rest + kPush); }, true, 0);
    ClickEvent::SetOnReleaseEvent(
        gameObject(), [this, rest] { SetSprite(SecondSheet(), "Images/Quest2_Texture", rest); }, true, 0);
}

void ButtonAction::ActionType3() {
    const std::string rest = buttonName;
    ClickEvent::SetOnPressEvent(
        gameObject(), [this, rest] { SetSprite(SecondSheet(), "Images/Quest2_Texture", rest + kPush); }, true, 0);
    ClickEvent::SetOnReleaseEvent(
        gameObject(), [this, rest] { SetSprite(SecondSheet(), "Images/Quest2_Texture", rest); }, true, 0);
}

void ButtonAction::ScaleTo(float to) {
    // Press and release tweens overlap freely: the later one ends later and
    // leaves its value.
    engine().tweens().LocalScale(transform(), engine::Vec3{to, to, 1.0f}, kTweenSeconds);
}

void ButtonAction::SetSprite(const AtlasSprite* sheet, const char* sheetName, const std::string& spriteName) {
    if (sheet == nullptr) {
        engine().Log("ButtonAction: " + std::string(sheetName) + " is not loaded, " + spriteName + " is not shown");
        return;
    }
    const engine::Sprite* sprite = sheet->GetSprite(spriteName);
    if (sprite == nullptr) return;
    // An Image is preferred; the SpriteRenderer is tried only on an object without one.
    if (auto* image = gameObject().GetComponent<engine::Image>()) {
        image->sprite = sprite;
    } else if (auto* renderer = gameObject().GetComponent<engine::SpriteRenderer>()) {
        renderer->sprite = sprite;
    } else {
        engine().Log("ButtonAction: " + gameObject().name() + " has no picture for " + spriteName);
    }
}

}  // namespace game
