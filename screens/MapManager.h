#pragma once
// The stage map "MapScene": fifty stage points on a scrolling map, the cat
// marker above the highest opened stage and the counter of opened stages.
// It creates the saved progress on the first entry on a device.

#include <memory>
#include <optional>
#include <string>

#include "boot/AtlasSprite.h"
#include "boot/LayoutController.h"
#include "boot/ObjectController.h"

namespace engine {
class ScrollRect;
class Text;
}

namespace game {

class ButtonStageController;

class MapManager final : public LayoutController {
    ENGINE_COMPONENT(MapManager)
public:
    static constexpr int kMaxStage = 50;
    // The cat marker stands this many layout units above its point.
    static constexpr float kCatOffsetY = 50.0f;

    // The registry's dictionary, shared with the popups opened over the map.
    std::shared_ptr<ObjectDictionary> GO = std::make_shared<ObjectDictionary>();
    engine::Text* openStageTM = nullptr;
    std::optional<AtlasSprite> mapSprite;
    ButtonStageController* buttonStageController = nullptr;
    engine::Transform* pointRTF = nullptr;
    engine::GameObject* popup = nullptr;

    engine::Task OnActiveLayout() override;
    void SetImage();
    void CatPosition();
    void OpenPopupRetry();
    void OnClickStageButton(int stageNumber);
    void OnClickButtonTitle();

private:
    engine::GameObject* Entry(const std::string& name) const;
};

// One stage point, "Stage1" to "Stage50"; its values come from the layout.
class ButtonStageController final : public engine::Component {
    ENGINE_COMPONENT(ButtonStageController)
public:
    int stageNumber = 0;
    // Look when opened: 0 small, 1 big.
    int size = 0;
    engine::Transform* buttonStageTF = nullptr;
    // The map's controller object, whose OnClickStageButton a tap on the point calls.
    engine::GameObject* mapManager = nullptr;

    void Awake() override { buttonStageTF = &transform(); }
    // The point's button: the map's OnClickStageButton with this point's number.
    void OnClickStageButton();
};

// On the map's scroll view: scrolls to the stored "OpenStage" when it first runs.
class ScrollController final : public engine::Component {
    ENGINE_COMPONENT(ScrollController)
public:
    engine::ScrollRect* scrollRect = nullptr;

    void Start() override;
    void ScrollPosition(int stageNumber);
    // The vertical position (0 bottom, 1 top) for a stage, none past the last stage.
    static std::optional<float> PositionFor(int stageNumber);
};

}  // namespace game
