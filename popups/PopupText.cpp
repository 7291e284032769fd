/*
 * Finds the named object and changes its text, leaving everything as it was if either is absent.
 */
#include "popups/PopupText.h"

#include "engine/ui/Ui.h"

namespace game {

void SetPopupText(const ObjectDictionary& dict, const std::string& name, const std::string& text) {
    engine::GameObject* o = Lookup(dict, name);
    if (o == nullptr) return;
    if (auto* t = o->GetComponent<engine::Text>()) t->text = text;
}

}  // namespace game
