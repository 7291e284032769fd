/*
 * Counts the clicks, logs each one and, when the label is set and has a Text, shows the count
 * there: the third click gives "押した 3".
 */
#include "screens/GalleryController.h"

#include "engine/core/Engine.h"
#include "engine/ui/Ui.h"

namespace game {

void GalleryController::OnClickButton() {
    ++clicks;
    engine().Log("gallery: button clicked " + std::to_string(clicks));
    if (label != nullptr) {
        if (auto* t = label->GetComponent<engine::Text>()) t->text = "押した " + std::to_string(clicks);
    }
}

}  // namespace game
