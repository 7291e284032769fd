#pragma once
// The answer check of the riddle screen, on the answer field's object.

#include "engine/core/Object.h"

namespace engine {
class InputField;
}

namespace game {

class InputFieldTest final : public engine::Component {
    ENGINE_COMPONENT(InputFieldTest)
public:
    // The answer field: the text-entry field of this object.
    engine::InputField* inputField = nullptr;

    void Start() override;
    // Compares the typed text, byte for byte, with every accepted spelling of
    // the current riddle, records the outcome and goes to the result screen.
    void AnswerCheck();

    // Whether `typed` is one of the accepted spellings of `questAnswers`.
    static bool Matches(const std::string& typed, const std::vector<std::string>& questAnswers);

private:
    void ResolveField();
};

}  // namespace game
