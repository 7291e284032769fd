#pragma once
// The visual answer of a button to the finger: kind 0 shrinks the button
// with the tap sound while the finger is down; kinds 1 to 3 show its pushed
// picture from the riddle screen's quest sheets. The handlers go through the
// guarded press and release events of ClickEvent; the button's command is
// carried out by its own handler, not here.

#include <string>

#include "engine/core/Object.h"

namespace game {

class AtlasSprite;

class ButtonAction final : public engine::Component {
    ENGINE_COMPONENT(ButtonAction)
public:
    static constexpr float kTweenSeconds = 0.2f;
    // Kind 0 shrinks by this much, in the units of the button's scale.
    static constexpr float kPressedShrink = 10.0f;
    static constexpr const char* kPressSound = "pyoko";

    // 0 to 3; any other value gives no effect.
    int actionType = 0;
    // Kind 0: the rest scale on x and y. The layout sets the transform to
    // the same value, so that the shrink of 10 is a tenth at 100.
    float scale = 100.0f;
    // Kind 3: the sprite name at rest.
    std::string buttonName;
    // Kind 2: the number of the button in its row.
    int buttonNumber = 0;

    void Awake() override;

    void ActionType();
    void ActionType1();
    void ActionType2(int _buttonNumber);
    void ActionType3();

private:
    void ScaleTo(float to);
    // Sets `spriteName` from `sheet` on this object's picture; a missing
    // sheet or sprite is logged and the picture stays.
    void SetSprite(const AtlasSprite* sheet, const char* sheetName, const std::string& spriteName);
};

}  // namespace game
