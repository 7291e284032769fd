/*
 * Keeps one drawing per stage by tying a StrokeSurface to the document store. The surface holds
 * the strokes, while this component holds the stage they belong to and the chosen tool. Start
 * hooks the surface's change callback to Save and loads the current stage; from then on Update
 * reloads whenever UserData::nowStage differs from stage_. The surface is looked up anew on each
 * use, and the methods do nothing to it when it is missing.
 */
#include "screens/MemoController.h"

#include <nlohmann/json.hpp>

#include "data/UserData.h"
#include "engine/core/Engine.h"
#include "engine/prefs/DocumentStore.h"
#include "engine/ui/StrokeSurface.h"
#include "engine/ui/Ui.h"
#include "sound/Sound.h"

namespace game {

engine::StrokeSurface* MemoController::Surface() const {
    return surface != nullptr ? surface->GetComponent<engine::StrokeSurface>() : nullptr;
}

bool MemoController::drawing() const {
    const engine::StrokeSurface* s = Surface();
    return s != nullptr && s->drawing;
}

// The object test comes first because the later lookups by key need an object. The stored number
// must match the name asked for: content with "riddle" 6 under "memo-7" gives "riddle" is not 7.
// The strokes are parsed into a local vector only to learn whether they can be read.
std::string MemoController::Check(const nlohmann::json& content, int stage) {
    if (!content.is_object()) return "the memo is not an object";
    if (!content.contains("riddle") || !content["riddle"].is_number_integer() || content["riddle"] != stage) {
        return "\"riddle\" is not " + std::to_string(stage);
    }
    if (!content.contains("strokes")) return "no \"strokes\"";
    std::vector<engine::Stroke> strokes;
    const std::string why = engine::StrokeSurface::FromJson(content["strokes"], strokes);
    return why.empty() ? why : "\"strokes\": " + why;
}

void MemoController::Start() {
    engine::StrokeSurface* s = Surface();
    if (s == nullptr) {
        engine().Log("MemoController: the surface has no StrokeSurface");
        return;
    }
    // The callback holds a bare this, so it must not run after this component is gone.
    s->onChange = [this] { Save(); };
    s->drawing = false;
    // Applies the default tool at once, so that the ink and the ring agree with tool_ before the
    // first stroke.
    Choose(tool_);
    ShowTools();
    Load(UserData::nowStage);
}

void MemoController::Update() {
    // The riddle screen may settle on another stage than the one it was
    // opened for (a stage with no riddle): the memo follows it.
    if (UserData::nowStage != stage_) Load(UserData::nowStage);
}

void MemoController::Load(int stage) {
    // Set before the early returns, because Update compares against it and would otherwise load
    // again on each frame. It also makes later saves go to the new stage's document.
    stage_ = stage;
    engine::StrokeSurface* s = Surface();
    if (s == nullptr) return;
    // Before the screen has settled on its stage there is no riddle.
    if (stage <= 0) {
        s->SetStrokes({});
        return;
    }
    const nlohmann::json& doc =
        engine().documents().Get(DocumentName(stage), [stage](const nlohmann::json& c) { return Check(c, stage); });
    std::vector<engine::Stroke> strokes;
    // Without usable content the vector stays empty, and SetStrokes then clears what the previous
    // stage left on the surface.
    if (doc.is_object() && doc.contains("strokes")) engine::StrokeSurface::FromJson(doc["strokes"], strokes);
    s->SetStrokes(std::move(strokes));
}

void MemoController::Save() {
    const engine::StrokeSurface* s = Surface();
    if (s == nullptr || stage_ <= 0) return;
    // The whole memo is written on each change, with the stage number inside because Check demands
    // it on loading.
    engine().documents().Put(DocumentName(stage_),
                             {{"riddle", stage_}, {"strokes", engine::StrokeSurface::ToJson(s->strokes())}});
}

void MemoController::ShowTools() {
    if (tools != nullptr) tools->SetActive(drawing());
}

void MemoController::Choose(const std::string& name) {
    engine::StrokeSurface* s = Surface();
    engine::GameObject* button = engine().Find(name);
    // A name with no object leaves the previous tool, ink and ring as they were.
    if (s == nullptr || button == nullptr) return;
    tool_ = name;
    s->eraser = name == "MemoEraser";
    if (!s->eraser) {
        // The drawing colour is read from the Image of the button's "Ink" child, so changing it in
        // the layout is enough. Without that child the previous ink stays.
        for (const auto& child : button->children()) {
            if (child->name() != "Ink") continue;
            if (const auto* ink = child->GetComponent<engine::Image>()) s->ink = ink->color;
        }
    }
    // The local position is copied, so the ring and the tool buttons need parents that share one
    // coordinate space.
    if (marker != nullptr) marker->transform().localPosition = button->transform().localPosition;
}

void MemoController::OnClickButtonMemo() {
    engine::StrokeSurface* s = Surface();
    if (s == nullptr) return;
    s->drawing = !s->drawing;
    s->EndStroke();
    Sound::PlaySE("pyoko", 1.0f);
    ShowTools();
}

void MemoController::OnClickMemoInk1() { Choose("MemoInk1"); }
void MemoController::OnClickMemoInk2() { Choose("MemoInk2"); }
void MemoController::OnClickMemoInk3() { Choose("MemoInk3"); }
void MemoController::OnClickMemoEraser() { Choose("MemoEraser"); }

void MemoController::OnClickMemoUndo() {
    if (engine::StrokeSurface* s = Surface()) s->Undo();
}

void MemoController::OnClickMemoClear() {
    if (engine::StrokeSurface* s = Surface()) s->Clear();
}

void MemoController::Describe(nlohmann::json& node) const {
    node["memo"] = {{"riddle", stage_}, {"drawing", drawing()}, {"tool", tool_}};
}

}  // namespace game
