/*
 * Flattens object trees into one shared name map, which keeps growing until it is replaced by a
 * new one.
 */
#include "boot/ObjectController.h"

namespace game {

namespace {
void Walk(engine::GameObject& parent, ObjectDictionary& dict) {
    for (const auto& child : parent.children()) {
        // With two descendants called Button, the one visited last is what Lookup returns.
        dict.insert_or_assign(child->name(), engine::ObjectRef(child.get()));
        Walk(*child, dict);
    }
}
}  // namespace

void ObjectController::GetAllGameObject(engine::GameObject& target) { Walk(target, *ObjectGO); }

void ObjectController::HideDictionary() { ObjectGO = std::make_shared<ObjectDictionary>(); }

engine::GameObject* Lookup(const ObjectDictionary& dict, const std::string& name) {
    auto it = dict.find(name);
    return it == dict.end() ? nullptr : it->second.get();
}

}  // namespace game
