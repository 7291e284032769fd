#pragma once
// The memo of the riddle screen: the memo button turns the riddle picture
// (its StrokeSurface) into a drawing surface and back; the tools shown
// meanwhile pick an ink or the eraser, take back the last change and clear.
// The strokes of each riddle are kept in the data folder as the document
// "memo-N" (N the stage), written in the frame they are drawn in, and come
// back whenever the riddle is shown; nothing removes them when the riddle is
// solved. A memo file that cannot be used is set aside and said (by the
// document store) and the riddle starts with an empty memo.

#include <string>

#include "engine/core/Object.h"

namespace engine {
class StrokeSurface;
}

namespace game {

class MemoController final : public engine::Component {
    ENGINE_COMPONENT(MemoController)
public:
    // The picture's object, with its StrokeSurface; the tools, shown while
    // drawing; the ring that marks the chosen tool.
    engine::GameObject* surface = nullptr;
    engine::GameObject* tools = nullptr;
    engine::GameObject* marker = nullptr;

    void Start() override;
    void Update() override;
    void Describe(nlohmann::json& node) const override;

    void OnClickButtonMemo();
    void OnClickMemoInk1();
    void OnClickMemoInk2();
    void OnClickMemoInk3();
    void OnClickMemoEraser();
    void OnClickMemoUndo();
    void OnClickMemoClear();

    // The document that holds a stage's memo.
    static std::string DocumentName(int stage) { return "memo-" + std::to_string(stage); }
    // Empty when `content` is a good memo of `stage`, else what is wrong.
    static std::string Check(const nlohmann::json& content, int stage);

    bool drawing() const;
    const std::string& tool() const { return tool_; }

private:
    engine::StrokeSurface* Surface() const;
    // Shows the memo of `stage` on the surface.
    void Load(int stage);
    void Save();
    // Picks the tool of the object named `name`: an ink (its child "Ink"
    // gives the colour) or the eraser.
    void Choose(const std::string& name);
    void ShowTools();

    int stage_ = 0;
    std::string tool_ = "MemoInk1";
};

}  // namespace game
