#pragma once
// The hint screen ("HintScene"): a menu with the two hint buttons of the
// current riddle and one page per hint. A locked hint opens the video offer;
// a granted video reward (AdController::watchMovie) opens it for good.

#include <memory>
#include <string>

#include "boot/AtlasSprite.h"
#include "boot/LayoutController.h"
#include "boot/ObjectController.h"

namespace game {

class HintManager final : public LayoutController {
    ENGINE_COMPONENT(HintManager)
public:
    static inline const std::string kSheet = "Images/GameUI_Texture";
    static inline const std::string kFirst = "Hint1";
    static inline const std::string kSecond = "Hint2";

    // The descendants of "Canvas" by name; empty until activation.
    std::shared_ptr<ObjectDictionary> GO = std::make_shared<ObjectDictionary>();
    std::unique_ptr<AtlasSprite> atlasSprite;
    // Which hint the pending video is for: kFirst, kSecond, or empty.
    std::string buttonName;
    // Where popups are placed; set by the scene.
    engine::GameObject* popup = nullptr;

    engine::Task OnActiveLayout() override;
    void Update() override;

    void ShowHintMenu();
    void ShowHintFirst();
    void ShowHintSecond();
    void OnClickButtonBack();
    void OpenPopupTutorial();
    // Nothing of the game calls it yet: the notice that no video can be shown.
    void OpenPopupNoMovie();

    // The picture of a picture hint: "HintImage" + stage + "_" + hint (1 or 2).
    static std::string HintImageName(int stage, int hint) {
        return "HintImage" + std::to_string(stage) + "_" + std::to_string(hint);
    }

private:
    void SetHintMenu();
    void ChangeButton();
    void SetHintFirst();
    void SetHintSecond();
    void OpenPopupShowMovie();
    void MovieFinishAction();

    // Shows the hint's picture on its page when the riddle has one and the
    // sheet holds it; otherwise the text has the whole page.
    void SetHintPicture(const std::string& textName, const std::string& imageName, bool isImage, int hint);
    void OpenPopup(const std::string& path);
    engine::GameObject* Object(const std::string& name) const;
    void SetText(const std::string& name, const std::string& text) const;
    void SetSprite(const std::string& name, const std::string& spriteName) const;
    void SetActive(const std::string& name, bool active) const;
};

}  // namespace game
