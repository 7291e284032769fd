// The title screen: its set-up on every showing, the end of the logo
// animation (company ad or review offer by the play count), the start
// button through the fader, the sound switch and the two links.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "ads/URL.h"
#include "boot/BlackOutController.h"
#include "boot/LayoutController.h"
#include "data/UserData.h"
#include "sound/Sound.h"
#include "tests/game/TitleTestSupport.h"

namespace {

using game_test::Event;
using game_test::ScreenWorld;
using title_test::kLogoFrames;
using title_test::TitleFixture;

// `ad` events of the second network's full-screen spot in the frames `from` to `to`.
std::vector<Event> FullScreenAds(ScreenWorld& s, uint64_t from, uint64_t to) {
    // Both ends of the range count, so the same frame given twice asks about that single frame.
    // Other calls to the ad networks, such as banner changes, are left out.
    std::vector<Event> out;
    for (const Event& e : s.Between("ad", from, to)) {
        if (e.members["call"] == "showFullScreen") out.push_back(e);
    }
    return out;
}

class TitleScreen : public TitleFixture {};

TEST_F(TitleScreen, EveryShowingClearsTheHintFlagRestartsTheMusicCountsAndSetsTheBanners) {
    // The flag is stored as 1 beforehand; on a fresh device it could read false without ever
    // having been cleared.
    BootTitle({{"IsHint", 1}});
    // The set-up runs one frame after the scene's load, so its events are looked up there and not
    // in the load frame.
    const uint64_t setUp = titleFrame_ + 1;
    EXPECT_EQ(game::UserData::GetPlayCount(), 1);
    EXPECT_FALSE(game::UserData::GetFlag("IsHint"));
    const auto bgm = s->At("bgm", setUp);
    ASSERT_EQ(bgm.size(), 1u);
    EXPECT_EQ(bgm[0].members["name"], "Title");
    EXPECT_EQ(bgm[0].members["volume"], 1.0);
    // The company banner shown, the bottom banner hidden.
    bool companyShown = false;
    bool bottomHidden = false;
    for (const auto& e : s->At("ad", setUp)) {
        // The calls may come in any order within the frame, so the results are gathered over all
        // of them. The `&&` keeps `args` from being read on calls other than setVisible.
        companyShown = companyShown || (e.members["call"] == "setVisible" && e.members["args"][1] == true);
        bottomHidden = bottomHidden || (e.members["sdk"] == "banner" && e.members["call"] == "hide");
    }
    EXPECT_TRUE(companyShown);
    EXPECT_TRUE(bottomHidden);

    // Two more showings, each through the fader: one more each, and the
    // music that was playing is stopped before the title music starts again.
    for (int showing = 2; showing <= 3; ++showing) {
        s->InFrame([] { game::LayoutController::ChangeScene("TitleScene"); });
        // The condition asks for a title load later than the known one. Without the comparison the
        // earlier showing would satisfy it at once, and the checks below would look at old events.
        ASSERT_TRUE(s->RunUntil([&] { return s->LastSceneFrame("TitleScene") > titleFrame_; }));
        titleFrame_ = s->LastSceneFrame("TitleScene");
        // Frame titleFrame_ + 1, the one with the set-up, has run when this returns.
        s->RunUntilNext(titleFrame_ + 2);
        EXPECT_EQ(game::UserData::GetPlayCount(), showing);
        std::vector<std::string> order;
        // One pass over the whole journal keeps stops and starts in the order they happened.
        // Separate queries by event kind would lose that order, which is the point of this check.
        for (const auto& e : s->w().journal().events) {
            if (e.f != titleFrame_ + 1) continue;
            if (e.ev == "sound-stop") order.push_back("stop:" + e.members["name"].get<std::string>());
            if (e.ev == "bgm") order.push_back("play:" + e.members["name"].get<std::string>());
        }
        EXPECT_EQ(order, (std::vector<std::string>{"stop:Title", "play:Title"})) << "showing " << showing;
    }
}

struct ShowingCase {
    friend void PrintTo(const ShowingCase& c, std::ostream* os) { *os << c.name; }
    const char* name = "";
    // The count before this showing. The set-up adds one before the logo ends, so a stored 2 makes
    // this the third showing.
    int storedCount = -1;      // -1: absent
    int noReview = -1;         // -1: absent
    bool ad = false;
    bool popup = false;
};

class LogoEnd : public TitleFixture, public ::testing::WithParamInterface<ShowingCase> {};

// The outcome is tied to a single frame: nothing may come up to `end` - 1, and in `end` the ad or
// the popup must be there. An absent preference is left out of the map instead of being stored as
// -1.
TEST_P(LogoEnd, BringsTheAdOrTheReviewOfferAtItsLastFrame) {
    const ShowingCase c = GetParam();
    std::map<std::string, int> prefs;
    if (c.storedCount >= 0) prefs["PlayCount"] = c.storedCount;
    if (c.noReview >= 0) prefs["GetNoReviewPopup"] = c.noReview;
    BootTitle(prefs);
    const uint64_t end = titleFrame_ + kLogoFrames;

    // Nothing before the logo's last frame.
    s->RunUntilNext(end);
    EXPECT_TRUE(FullScreenAds(*s, titleFrame_, end - 1).empty());
    EXPECT_EQ(ReviewPopups(), 0);

    s->Frames(1);
    EXPECT_EQ(FullScreenAds(*s, end, end).size(), c.ad ? 1u : 0u);
    EXPECT_EQ(ReviewPopups(), c.popup ? 1 : 0);
    if (c.popup) {
        // A popup outside the "Popup" object would still be counted above, so its place is checked
        // separately.
        engine::GameObject* p = s->e().Find("Popup_Review");
        ASSERT_NE(p, nullptr);
        ASSERT_NE(p->parent(), nullptr);
        EXPECT_EQ(p->parent()->name(), "Popup");
    }
    // The hook runs once: a second of the title later, no second popup.
    s->Frames(60);
    EXPECT_EQ(ReviewPopups(), c.popup ? 1 : 0);
}

// The third and sixth showings bring the review offer, the others listed here an ad: a stored 5
// becomes 6 and offers the review. The never flag removes the offer without putting an ad in its
// place, and it leaves the ad of the fourth showing alone.
INSTANTIATE_TEST_SUITE_P(
    Showings, LogoEnd,
    ::testing::Values(ShowingCase{"FirstOnAFreshDevice", -1, -1, true, false},
                      ShowingCase{"Second", 1, -1, true, false},
                      ShowingCase{"Third", 2, -1, false, true},
                      ShowingCase{"ThirdAfterNever", 2, 1, false, false},
                      // The never flag reads true only when it holds exactly 1.
                      ShowingCase{"ThirdWithAStrayFlagValue", 2, 2, false, true},
                      ShowingCase{"Fourth", 3, 1, true, false},
                      ShowingCase{"Sixth", 5, 0, false, true}),
    [](const ::testing::TestParamInfo<ShowingCase>& i) { return std::string(i.param.name); });

struct StartCase {
    friend void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }
    const char* name = "";
    int openingSeen = -1;  // -1: absent
    const char* scene = "";
};

class StartButton : public TitleFixture, public ::testing::WithParamInterface<StartCase> {};

// The start button sounds on both taps, but the scene change belongs to the first. The load must
// come 14 frames after that first tap; a darkening begun anew by the second would move it later.
TEST_P(StartButton, LeadsThroughTheFaderToTheOpeningOrTheMap) {
    const StartCase c = GetParam();
    std::map<std::string, int> prefs;
    if (c.openingSeen >= 0) prefs["ShowOpeningManga"] = c.openingSeen;
    BootTitle(prefs);
    const uint64_t tap = s->Tap("ButtonStart");
    const auto se = s->At("se", tap);
    ASSERT_EQ(se.size(), 1u);
    EXPECT_EQ(se[0].members["name"], "pyoko");
    EXPECT_TRUE(game::BlackOutController::isBlackOuting);
    // A second tap while the screen darkens sounds, but starts no second change.
    const uint64_t again = s->Tap("ButtonStart");
    EXPECT_EQ(s->At("se", again).size(), 1u);

    // Long enough for a second load to show up in the list if the second tap had asked for one.
    s->Frames(40);
    std::vector<std::string> scenes;
    for (const auto& e : s->Between("scene", tap, tap + 40)) scenes.push_back(e.members["name"]);
    EXPECT_EQ(scenes, std::vector<std::string>{c.scene});
    EXPECT_EQ(s->LastSceneFrame(c.scene), tap + 14);
}

// Only a stored 1 leads to the map. An absent flag, 0 and a stray 2 all lead to the opening.
INSTANTIATE_TEST_SUITE_P(Flags, StartButton,
                         ::testing::Values(StartCase{"FirstStart", -1, "MangaScene"},
                                           StartCase{"OpeningNotYetDone", 0, "MangaScene"},
                                           StartCase{"StrayFlagValue", 2, "MangaScene"},
                                           StartCase{"MapReachedBefore", 1, "MapScene"}),
                         [](const ::testing::TestParamInfo<StartCase>& i) { return std::string(i.param.name); });

// Start tapped `after` frames after the title's load through the fader: under
// the black the fader darkens on from black, while the title lightens it
// darkens on from the alpha shown; either way one load follows.
struct ArrivalStart {
    int after = 0;
    // Counted from the title's load, like `after`, not from the tap.
    int loadAfter = 0;
};

class StartOnArrival : public TitleFixture, public ::testing::WithParamInterface<ArrivalStart> {};

TEST_P(StartOnArrival, LeadsOnThroughOneDarkening) {
    const ArrivalStart c = GetParam();
    BootTitle();
    // Taken before the title is loaded again, so the list of scenes below begins with that
    // TitleScene load.
    const size_t mark = s->Mark();
    const uint64_t load = s->Arrive("TitleScene");
    s->TapAt("ButtonStart", load + static_cast<uint64_t>(c.after));
    EXPECT_EQ(s->Between("se", load + static_cast<uint64_t>(c.after), load + static_cast<uint64_t>(c.after)).size(), 1u);
    s->Frames(60);
    std::vector<std::string> scenes;
    for (const auto& e : s->EventsSince("scene", mark)) scenes.push_back(e.members["name"]);
    EXPECT_EQ(scenes, (std::vector<std::string>{"TitleScene", "MangaScene"}));
    EXPECT_EQ(s->LastSceneFrame("MangaScene"), load + static_cast<uint64_t>(c.loadAfter));
    EXPECT_FALSE(game::BlackOutController::isBlackOuting);
}

// At the end of L + j the title shows 1 - (j - 2) / 14 for j from 3 to 16.
INSTANTIATE_TEST_SUITE_P(Frames, StartOnArrival,
                         ::testing::Values(ArrivalStart{2, 3}, ArrivalStart{4, 5}, ArrivalStart{10, 17},
                                           ArrivalStart{16, 29}),
                         [](const ::testing::TestParamInfo<ArrivalStart>& i) {
                             return "Frame" + std::to_string(i.param.after);
                         });

// The logo's end brings its ad or its review offer even when start was
// tapped in the logo's last frames and the title is on its way out.
TEST_P(LogoEnd, ComesAlsoWhenStartWasTappedInTheLogosLastFrames) {
    const ShowingCase c = GetParam();
    std::map<std::string, int> prefs;
    if (c.storedCount >= 0) prefs["PlayCount"] = c.storedCount;
    if (c.noReview >= 0) prefs["GetNoReviewPopup"] = c.noReview;
    BootTitle(prefs);
    const uint64_t end = titleFrame_ + kLogoFrames;
    // Five frames are fewer than the 14 the fader needs to load the next scene. The title is
    // therefore still there when its logo ends, which the assertion on the fader below confirms.
    s->RunUntilNext(end - 5);
    const uint64_t tap = s->Tap("ButtonStart");
    s->RunUntilNext(end);
    ASSERT_TRUE(game::BlackOutController::isBlackOuting);
    s->Frames(1);
    EXPECT_EQ(FullScreenAds(*s, end, end).size(), c.ad ? 1u : 0u);
    EXPECT_EQ(ReviewPopups(), c.popup ? 1 : 0);
    // The change goes on as asked; the popup goes with the title.
    s->Frames(40);
    // Neither ad nor popup may delay the change: the load stays at tap + 14, which is 9 frames
    // after the logo's end.
    EXPECT_EQ(s->LastSceneFrame("MangaScene"), tap + 14);
    EXPECT_EQ(ReviewPopups(), 0);
}

struct SwitchCase {
    friend void PrintTo(const SwitchCase& c, std::ostream* os) { *os << c.name; }
    const char* name = "";
    int stored = -1;  // -1: absent
    bool enabledAtStart = true;
};

class SoundSwitch : public TitleFixture, public ::testing::WithParamInterface<SwitchCase> {};

// The state is checked in four places that must agree: the sound itself, the two pictures, the
// stored preference and the volume. A device without the preference starts with sound on.
TEST_P(SoundSwitch, ShowsTheStoredStateAndEachTapTurnsItStoresItAndSwapsThePictures) {
    const SwitchCase c = GetParam();
    std::map<std::string, int> prefs;
    if (c.stored >= 0) prefs["Sound_enable"] = c.stored;
    BootTitle(prefs);
    engine::GameObject& button = s->Named("ButtonSound");
    engine::Transform* on = button.transform().Find("SoundOn");
    engine::Transform* off = button.transform().Find("SoundOff");
    ASSERT_NE(on, nullptr);
    ASSERT_NE(off, nullptr);
    bool enabled = c.enabledAtStart;
    EXPECT_EQ(game::Sound::isEnable(), enabled);
    EXPECT_EQ(on->gameObject().activeSelf(), enabled);
    EXPECT_EQ(off->gameObject().activeSelf(), !enabled);

    // Two taps cover both directions from either starting state and end where the test began.
    for (int tap = 0; tap < 2; ++tap) {
        const uint64_t f = s->Tap("ButtonSound");
        enabled = !enabled;
        EXPECT_EQ(game::Sound::isEnable(), enabled);
        EXPECT_EQ(on->gameObject().activeSelf(), enabled);
        EXPECT_EQ(off->gameObject().activeSelf(), !enabled);
        // Exactly one write is allowed in the frame of the tap, so a switch that stored its state
        // twice would fail here.
        const auto pref = s->At("pref", f);
        ASSERT_EQ(pref.size(), 1u);
        EXPECT_EQ(pref[0].members["key"], "Sound_enable");
        EXPECT_EQ(pref[0].members["value"], enabled ? 1 : 0);
        const auto volume = s->At("volume", f);
        ASSERT_EQ(volume.size(), 1u);
        EXPECT_EQ(volume[0].members["value"], enabled ? 1.0 : 0.0);
        // The switch plays no tap sound of its own.
        EXPECT_TRUE(s->At("se", f).empty());
    }
}

INSTANTIATE_TEST_SUITE_P(States, SoundSwitch,
                         ::testing::Values(SwitchCase{"FreshDevice", -1, true}, SwitchCase{"StoredOn", 1, true},
                                           SwitchCase{"StoredOff", 0, false}),
                         [](const ::testing::TestParamInfo<SwitchCase>& i) { return std::string(i.param.name); });

struct LinkCase {
    friend void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.name; }
    const char* name = "";
    const char* button = "";
    // The address is asked from the game when the test runs, so no copy of it has to be kept up to
    // date here.
    std::string (*url)() = nullptr;
    bool analytics = false;
};

class Links : public TitleFixture, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(Links, PlayTheTapSoundAndOpenTheirAddressOnce) {
    const LinkCase c = GetParam();
    BootTitle();
    const size_t mark = s->Mark();
    const uint64_t f = s->Tap(c.button);
    // Counted from the mark and not just in the frame of the tap, so an address opened during the
    // tap's other frames would be noticed too.
    const auto urls = s->EventsSince("url", mark);
    ASSERT_EQ(urls.size(), 1u);
    EXPECT_EQ(urls[0].f, f);
    EXPECT_EQ(urls[0].members["url"], c.url());
    // The comparison above takes both sides from the game and would accept any text it returns;
    // this adds a demand of its own on the form of the address.
    EXPECT_EQ(urls[0].members["url"].get<std::string>().rfind("https://", 0), 0u);
    const auto se = s->At("se", f);
    ASSERT_EQ(se.size(), 1u);
    EXPECT_EQ(se[0].members["name"], "pyoko");
    const auto analytics = s->EventsSince("analytics", mark);
    if (c.analytics) {
        // Opening the other apps is reported once and without parameters; the privacy link must
        // report nothing.
        ASSERT_EQ(analytics.size(), 1u);
        EXPECT_EQ(analytics[0].members["event"], "OnClickOtherApp");
        EXPECT_TRUE(analytics[0].members["params"].empty());
    } else {
        EXPECT_TRUE(analytics.empty());
    }
    EXPECT_EQ(s->e().sceneName(), "TitleScene");
}

INSTANTIATE_TEST_SUITE_P(Buttons, Links,
                         ::testing::Values(LinkCase{"OtherApps", "ButtonOtherApp", &game::URL::OtherAppURL, true},
                                           LinkCase{"PrivacyPolicy", "ButtonPrivacy", &game::URL::PrivacyPolicyURL, false}),
                         [](const ::testing::TestParamInfo<LinkCase>& i) { return std::string(i.param.name); });

// A plain TEST, since the scene file has to be changed through the options before the world is
// built, and the load is expected to throw.
TEST(TitleSceneFile, IsRefusedWithoutANameItsScreenReads) {
    game_test::ScreenOptions options = game_test::TitleScreens();
    options.prepare = [](const std::filesystem::path& assets) {
        const std::filesystem::path file = assets / "Scenes" / "TitleScene.json";
        std::ifstream in(file);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::string from = "\"name\": \"ButtonPrivacy\"";
        const size_t at = text.find(from);
        // If the name is not found, this leaves the lambda before anything is written. The scene
        // then stays unaltered, and the test cannot pass by accident on an edit that never took
        // place.
        ASSERT_NE(at, std::string::npos);
        text.replace(at, from.size(), "\"name\": \"ButtonPolicy\"");
        game_test::WriteText(file, text);
    };
    ScreenWorld s(options);
    try {
        s.e().LoadSceneNow("TitleScene");
        // Reached when the load did not throw. FAIL records the failure and returns from the test.
        FAIL() << "the scene loaded without ButtonPrivacy";
    } catch (const std::exception& e) {
        // The message has to name the missing object; otherwise any other loading error, such as a
        // broken file, would pass for the expected refusal.
        EXPECT_NE(std::string(e.what()).find("ButtonPrivacy"), std::string::npos) << e.what();
    }
}

}  // namespace
