#pragma once
// The review request of the title screen: rate now (the store page), later,
// or never (stored for good). Overseas players get English text and the
// overseas pictures.

#include <memory>
#include <optional>
#include <string>

#include "boot/AtlasSprite.h"
#include "boot/LayoutController.h"
#include "boot/ObjectController.h"

namespace game {

class ReviewController final : public LayoutController {
    ENGINE_COMPONENT(ReviewController)
public:
    static inline const std::string kTemplate = "Prefabs/Popup/Popup_Review";
    static inline const std::string kOverseasSheet = "Images/Overseas/GameUI_Texture_OverSeas";
    static inline const std::string kTextJapanese = "今後も楽しいアプリを\n提供していく為、\nアプリの評価をお願いします";
    static inline const std::string kTextEnglish = "Please give me a rating";

    static inline std::shared_ptr<ObjectDictionary> popupGO = std::make_shared<ObjectDictionary>();

    // Loaded on activation for players whose language is not Japanese only.
    std::optional<AtlasSprite> atlasSprite;

    engine::Task OnActiveLayout() override;
    void SetImageOverseas();
    // Each closing button acts once: a popup that is closing ignores further taps.
    void OnClickButtonReview();
    void OnClickButtonNotShow();
    // Plays "pyoko" and destroys the popup at the end of the frame.
    void Hide();
    bool closing() const { return closing_; }

    static void ResetStatics() { popupGO = std::make_shared<ObjectDictionary>(); }

private:
    bool closing_ = false;
};

}  // namespace game
