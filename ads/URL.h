#pragma once
// The outside addresses, chosen by platform; the addresses themselves are
// build settings.

#include <string>

namespace game {

class URL {
public:
    static std::string GetStoreURL();
    static std::string OtherAppURL();
    static std::string PrivacyPolicyURL();
    static std::string GetTwitterURL();
};

}  // namespace game
