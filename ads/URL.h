#pragma once
// The outside addresses, chosen by platform; the addresses themselves are
// build settings.

#include <string>

namespace game {

class URL {
public:
    // This game's store page.
    static std::string GetStoreURL();
    // The maker's developer page listing its apps.
    static std::string OtherAppURL();
    // The same on every platform.
    static std::string PrivacyPolicyURL();
    static std::string GetTwitterURL();

    // The store pages of the maker's other apps, under the rule of GetStoreURL.
    static std::string NekoEscapeURL();
    static std::string NekoCafeURL();
    static std::string NekoSushiURL();
    static std::string NekoOnsenURL();
    static std::string NekoTrainURL();
    static std::string NekoLibraryURL();
    static std::string NekoGardenURL();
    static std::string NekoCastleURL();
    static std::string NekoSchoolURL();
    static std::string NekoHospitalURL();
    static std::string NekoMuseumURL();
    static std::string NekoShrineURL();
    static std::string NekoFestivalURL();
    static std::string NekoSpaceURL();
    static std::string NekoCircusURL();
    static std::string NekoIslandURL();
    static std::string NekoWinterURL();
};

}  // namespace game
