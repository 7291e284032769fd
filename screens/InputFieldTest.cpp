#include "screens/InputFieldTest.h"

#include "boot/BlackOutController.h"
#include "boot/LayoutController.h"
#include "data/UserData.h"
#include "engine/core/Engine.h"
#include "engine/ui/Ui.h"
#include "screens/GameManager.h"

namespace game {

void InputFieldTest::Start() { ResolveField(); }

void InputFieldTest::ResolveField() {
    if (inputField == nullptr) inputField = gameObject().GetComponent<engine::InputField>();
}

bool InputFieldTest::Matches(const std::string& typed, const std::vector<std::string>& questAnswers) {
    bool matched = false;
    for (const std::string& spelling : questAnswers) {
        if (typed == spelling) matched = true;
    }
    return matched;
}

void InputFieldTest::AnswerCheck() {
    // The outcome is set here, before the change: a submission while the
    // screen is leaving would overwrite the one on its way to the result, and
    // one before the screen is set up would check the last riddle's answers.
    if (BlackOutController::IsCovering()) return;
    ResolveField();
    const std::string typed = inputField != nullptr ? inputField->text : std::string();
    const auto& answers = GameManager::questData.answer;
    // The outcome is this check's alone, so a flag left over from an earlier
    // answer never turns a wrong answer into a right one.
    UserData::correctAnswer = answers != nullptr && Matches(typed, *answers);
    LayoutController::ChangeScene("ResultScene");
}

}  // namespace game
