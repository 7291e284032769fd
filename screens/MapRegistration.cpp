// Registration of the stage map and of its popups with the retry and
// tutorial templates, and the reset of their class-level state.

#include "engine/scene/Registry.h"
#include "game/Registration.h"
#include "popups/RetryController.h"
#include "popups/Tutorial1Controller.h"
#include "screens/MapManager.h"

namespace game {

// The stage names are built from MapManager::kMaxStage, so "Stage1" to "Stage50" join the six
// fixed names and the list has 56 entries. MapManager looks its points up by this same "Stage"
// plus number spelling, so the two must change together.
void RegisterMapScreen(engine::ComponentRegistry& r) {
    std::vector<std::string> mapNames = {"CanvasMap", "Point", "StageNumber", "ScrollView", "ButtonTitle", "Popup"};
    for (int i = 1; i <= MapManager::kMaxStage; ++i) mapNames.push_back("Stage" + std::to_string(i));
    r.Add<MapManager>()
        .Field("popup", &MapManager::popup)
        .Requires(mapNames)
        .Method("SetImage", &MapManager::SetImage)
        .Method("CatPosition", &MapManager::CatPosition)
        .Method("OpenPopupRetry", &MapManager::OpenPopupRetry)
        .Method("OnClickButtonTitle", &MapManager::OnClickButtonTitle);
    // A tap on a point enters here and not through MapManager: the map's OnClickStageButton takes
    // a stage number, which the point's method of the same name supplies from its own stageNumber
    // field.
    r.Add<ButtonStageController>()
        .Field("stageNumber", &ButtonStageController::stageNumber)
        .Field("size", &ButtonStageController::size)
        .Field("mapManager", &ButtonStageController::mapManager)
        .Method("OnClickStageButton", &ButtonStageController::OnClickStageButton);
    // No fields are needed, since Start takes the ScrollRect from its own object.
    r.Add<ScrollController>();
    r.Add<RetryController>()
        .Requires({"StageNumber", "ButtonYes", "ButtonNo"})
        .Method("View", &RetryController::View)
        .Method("Hide", [](RetryController& c) { c.Hide(); })
        .Method("OnClickButtonYes", &RetryController::OnClickButtonYes)
        .Method("OnClickButtonNo", &RetryController::OnClickButtonNo);
    r.Add<Tutorial1Controller>()
        .Requires({"Tutorial1", "Tutorial2", "ButtonTutorialNext"})
        .Method("Hide", [](Tutorial1Controller& c) { c.Hide(); })
        .Method("OnClickTutorial", &Tutorial1Controller::OnClickTutorial);
}

// The three map components declare no mutable static members, so only the two popup controllers
// are reset. A static added to the map's classes would need its reset here.
void ResetMapScreen() {
    RetryController::ResetStatics();
    Tutorial1Controller::ResetStatics();
}

}  // namespace game
