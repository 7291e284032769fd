#pragma once
// Texts of the popups that speak to the player: Japanese on a Japanese
// device, English on every other.

#include <string>

#include "boot/ObjectController.h"

namespace game {

// The Japanese text when the device language is exactly "Japanese", else the English one.
const std::string& ChooseByLanguage(const std::string& japanese, const std::string& english);

// Sets the text component of the object `name` of `dict`; absent objects are ignored.
void SetPopupText(const ObjectDictionary& dict, const std::string& name, const std::string& text);

}  // namespace game
