/*
 * Answers each request for an outside address with a string from the build settings. Addresses
 * that differ by store go through ByPlatform, which asks Initializer for the platform mode; the
 * privacy policy and Twitter addresses are returned as they are. Nothing is kept between calls, so
 * each answer follows the mode at that moment.
 */
#include "ads/URL.h"

#include "BuildSettings.h"
#include "boot/Initializer.h"

namespace game {

namespace {

bool IsIos() { return Initializer::platformMode() == Initializer::PlatformMode::iOS; }

// Every mode other than iOS takes the Android address. Both parameters have the same type, so
// swapped arguments would compile and send players to the wrong store.
std::string ByPlatform(const char* android, const char* ios) { return IsIos() ? ios : android; }

// Takes both addresses from one record, so those of two apps cannot be mixed.
std::string ByPlatform(const build_settings::OtherApp& app) { return ByPlatform(app.android, app.ios); }

}  // namespace

std::string URL::GetStoreURL() { return ByPlatform(build_settings::kStoreUrlAndroid, build_settings::kStoreUrlIos); }

std::string URL::OtherAppURL() {
    return ByPlatform(build_settings::kDeveloperUrlAndroid, build_settings::kDeveloperUrlIos);
}

std::string URL::PrivacyPolicyURL() { return build_settings::kPrivacyPolicyUrl; }

std::string URL::GetTwitterURL() { return build_settings::kTwitterUrl; }

// A further app needs its OtherApp record in the build settings, a line here and a declaration in
// the header.
std::string URL::NekoEscapeURL() { return ByPlatform(build_settings::kNekoEscape); }
std::string URL::NekoCafeURL() { return ByPlatform(build_settings::kNekoCafe); }
std::string URL::NekoSushiURL() { return ByPlatform(build_settings::kNekoSushi); }
std::string URL::NekoOnsenURL() { return ByPlatform(build_settings::kNekoOnsen); }
std::string URL::NekoTrainURL() { return ByPlatform(build_settings::kNekoTrain); }
std::string URL::NekoLibraryURL() { return ByPlatform(build_settings::kNekoLibrary); }
std::string URL::NekoGardenURL() { return ByPlatform(build_settings::kNekoGarden); }
std::string URL::NekoCastleURL() { return ByPlatform(build_settings::kNekoCastle); }
std::string URL::NekoSchoolURL() { return ByPlatform(build_settings::kNekoSchool); }
std::string URL::NekoHospitalURL() { return ByPlatform(build_settings::kNekoHospital); }
std::string URL::NekoMuseumURL() { return ByPlatform(build_settings::kNekoMuseum); }
std::string URL::NekoShrineURL() { return ByPlatform(build_settings::kNekoShrine); }
std::string URL::NekoFestivalURL() { return ByPlatform(build_settings::kNekoFestival); }
std::string URL::NekoSpaceURL() { return ByPlatform(build_settings::kNekoSpace); }
std::string URL::NekoCircusURL() { return ByPlatform(build_settings::kNekoCircus); }
std::string URL::NekoIslandURL() { return ByPlatform(build_settings::kNekoIsland); }
std::string URL::NekoWinterURL() { return ByPlatform(build_settings::kNekoWinter); }

}  // namespace game
