#pragma once
// The riddle screen ("GameScene"): the label and number of the current
// stage, its picture and instruction, the hint, share, tutorial and back
// buttons, and the interstitials after collected hints and after pauses.

#include <memory>
#include <optional>

#include "boot/AtlasSprite.h"
#include "boot/LayoutController.h"
#include "boot/ObjectController.h"
#include "data/QuestSetting.h"

namespace engine {
class Image;
class Text;
}  // namespace engine

namespace game {

class GameManager final : public LayoutController {
    ENGINE_COMPONENT(GameManager)
public:
    static constexpr float pushReloadWait = 0.7f;

    engine::GameObject* popup = nullptr;
    std::shared_ptr<ObjectDictionary> GO = std::make_shared<ObjectDictionary>();
    // Cool-down of the hint and share buttons; outlives the scene.
    static inline bool isPushReload = false;
    float pastTime = pushReloadWait;
    static inline std::optional<AtlasSprite> atlasSprite1;
    static inline std::optional<AtlasSprite> atlasSprite2;
    static inline std::optional<AtlasSprite> iconAtlasSprite;
    static inline std::optional<AtlasSprite> uiAtlasSprite;
    engine::Text* nowStageTM = nullptr;
    engine::Text* questTextTM = nullptr;
    engine::Image* questImage = nullptr;
    // The current stage's row; read by the answer check and the hint screen.
    static inline QuestSettingBase questData;
    // The table of the loaded riddle scene; null once that scene is gone.
    static inline QuestSetting* questSetting = nullptr;
    bool isRead = false;

    engine::Task OnActiveLayout() override;
    void Update() override;
    void OnDestroy() override;

    void OpenPopupTutorial();
    void HidePopup();
    void OnClickButtonHint();
    void OnClickButtonBack();
    void OnClickButtonTwitter();

    // The stage the screen shows: the run state's stage, or, when that has
    // no row (the scene opened without the map), the highest open stage.
    static int ShownStage(const QuestSetting& table);

    static void ResetStatics();

private:
    // The guard of the hint and share buttons: true when the tap is refused.
    static bool TapRefused();
};

}  // namespace game
