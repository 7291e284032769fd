#pragma once
// The object registry: object name to object, filled by a pre-order walk of
// a layout's tree and shared by reference between the screen and its popups.

#include <memory>
#include <string>
#include <unordered_map>

#include "engine/core/Object.h"

namespace game {

// Entries hold references that read null once their object is gone, so a
// name left over from an unloaded scene is harmless.
using ObjectDictionary = std::unordered_map<std::string, engine::ObjectRef>;

class ObjectController {
public:
    static inline std::shared_ptr<ObjectDictionary> ObjectGO = std::make_shared<ObjectDictionary>();

    // Adds every descendant of `target` (not `target` itself), parents before
    // children, children in order; a later name replaces an earlier one.
    static void GetAllGameObject(engine::GameObject& target);
    // Puts a new empty dictionary in place; holders of the old one keep it.
    static void HideDictionary();

    static void ResetStatics() { ObjectGO = std::make_shared<ObjectDictionary>(); }
};

// The object stored under `name`, or null when absent or gone.
engine::GameObject* Lookup(const ObjectDictionary& dict, const std::string& name);

}  // namespace game
