// Registration of the riddle and result screens and of the riddle table.

#include "data/QuestSetting.h"
#include "engine/scene/Registry.h"
#include "game/Registration.h"
#include "screens/GameManager.h"
#include "screens/InputFieldTest.h"
#include "screens/MemoController.h"
#include "screens/ResultManager.h"

namespace game {

// Makes the riddle and result components known to the registry under the names that scene data
// uses for their fields and button methods. Those strings are the link between scene and code, so
// renaming a method in C++ alone leaves its string valid, while changing the string breaks scenes
// that use it. ResetGameScreens is the counterpart that clears state kept outside the components.
void RegisterGameScreens(engine::ComponentRegistry& r) {
    r.Add<QuestSetting>();
    // Several names in Requires are the ones GameManager looks up by string, such as "CanvasUI",
    // "QuestNumber" and "ButtonTwitter"; a renamed scene object must be changed here and in those
    // lookups.
    r.Add<GameManager>()
        .Field("popup", &GameManager::popup)
        .Requires({"CanvasUI", "SafeArea", "QuestSetting", "QuestNumber", "QuestText", "Image", "InputField",
                   "ButtonAnswer", "ButtonHint", "ButtonBack", "ButtonTutorial", "ButtonTwitter", "Popup"})
        .Method("OpenPopupTutorial", &GameManager::OpenPopupTutorial)
        .Method("HidePopup", &GameManager::HidePopup)
        .Method("OnClickButtonHint", &GameManager::OnClickButtonHint)
        .Method("OnClickButtonBack", &GameManager::OnClickButtonBack)
        .Method("OnClickButtonTwitter", &GameManager::OnClickButtonTwitter);
    r.Add<MemoController>()
        .Field("surface", &MemoController::surface)
        .Field("tools", &MemoController::tools)
        .Field("marker", &MemoController::marker)
        .Method("OnClickButtonMemo", &MemoController::OnClickButtonMemo)
        .Method("OnClickMemoInk1", &MemoController::OnClickMemoInk1)
        .Method("OnClickMemoInk2", &MemoController::OnClickMemoInk2)
        .Method("OnClickMemoInk3", &MemoController::OnClickMemoInk3)
        .Method("OnClickMemoEraser", &MemoController::OnClickMemoEraser)
        .Method("OnClickMemoUndo", &MemoController::OnClickMemoUndo)
        .Method("OnClickMemoClear", &MemoController::OnClickMemoClear);
    r.Add<InputFieldTest>().Method("AnswerCheck", &InputFieldTest::AnswerCheck);
    r.Add<ResultManager>()
        .Requires({"CanvasClear", "SafeArea", "Correct", "Incorrect", "ButtonNext", "ButtonRetry", "ButtonMap",
                   "ButtonTwitter"})
        .Method("OnClickButtonNext", &ResultManager::OnClickButtonNext)
        .Method("OnClickButtonRetry", &ResultManager::OnClickButtonRetry)
        .Method("OnClickButtonMap", &ResultManager::OnClickButtonMap)
        .Method("OnClickButtonTwitter", &ResultManager::OnClickButtonTwitter);
}

// Members of a component go with it; GameManager's statics, among them the sheets, the copied row
// and the cool-down flag, do not, and are cleared here.
void ResetGameScreens() { GameManager::ResetStatics(); }

}  // namespace game
