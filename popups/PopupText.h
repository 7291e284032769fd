#pragma once
// Setting a text of a popup by the name of its object.

#include <string>

#include "boot/ObjectController.h"

namespace game {

// Sets the text component of the object `name` of `dict`; absent objects are ignored.
void SetPopupText(const ObjectDictionary& dict, const std::string& name, const std::string& text);

}  // namespace game
