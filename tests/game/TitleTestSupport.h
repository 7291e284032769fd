#pragma once
// Shared by the title and review popup tests: a world booted to the title
// with chosen stored values and device language, and the title's own clock.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "tests/game/ScreenWorld.h"

namespace title_test {

using game_test::ScreenWorld;

// Logo animation length in frames: its hook fires this many frames after
// the title's scene event.
inline constexpr uint64_t kLogoFrames = 96;

class TitleFixture : public ::testing::Test {
protected:
    // Stores `prefs` as a device that has them would hold them, then boots
    // and runs the title's first frame (its scene event frame plus one).
    void BootTitle(const std::map<std::string, int>& prefs = {}, const std::string& language = "Japanese") {
        s.emplace(game_test::TitleScreens(prefs, language));
        s->w().Boot();
        ASSERT_TRUE(s->RunUntil([&] { return s->e().sceneName() == "TitleScene"; }));
        titleFrame_ = s->LastSceneFrame("TitleScene");
        s->RunUntilNext(titleFrame_ + 2);
    }

    // The live review popups under the title's popup holder.
    int ReviewPopups() { return game_test::CountObjects(s->e(), "Popup_Review"); }

    // Made by BootTitle, with the values it is given.
    std::optional<ScreenWorld> s;
    uint64_t titleFrame_ = 0;
};

}  // namespace title_test
