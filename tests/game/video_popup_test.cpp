// The popups of the hint flow: their texts by device language, activation a
// frame after placing, the show button (silence, one rewarded video, gone at
// the end of the frame) and the close buttons.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "ads/AdController.h"
#include "boot/ObjectController.h"
#include "popups/MoviePopups.h"
#include "sound/Sound.h"
#include "tests/game/ScreenWorld.h"

namespace {

using game::AdController;
using game::NoMovieController;
using game::ShowMovieController;
using game_test::ScreenWorld;

// A plain screen with a popup holder, for popups opened on their own.
const std::pair<std::string, std::string> kHolderScene = {
    "Scenes/PopupHolder.json",
    R"({"scene": "PopupHolder", "objects": [{"name": "Canvas", "rect": {}, "components": [{"type": "Canvas"},)"
    R"({"type": "CanvasScaler", "referenceResolution": [1080, 1920]}], "children": [{"name": "Popup", "rect": {}}]}]})"};

// What Open hands back. popup is a bare pointer that owns nothing, so it is of use only while that
// popup lives.
struct Opened {
    engine::GameObject* popup = nullptr;
    uint64_t placed = 0;
};

// Places the template `path` under the holder in one frame.
Opened Open(ScreenWorld& world, const std::string& path) {
    Opened o;
    // The lambda fills o.popup by reference, so InFrame has to run it before returning; o is
    // handed back right after.
    o.placed = world.InFrame([&] {
        o.popup = world.e().Instantiate(path, world.Obj("Popup"));
    });
    return o;
}

// Builds the hint screens for one device language, adds the holder scene and loads it by the name
// in its JSON. The scene must be up before Open, which looks up the Popup object as the parent.
// The caller keeps the returned pointer for as long as it uses the world.
std::unique_ptr<ScreenWorld> HolderWorld(const std::string& language) {
    auto w = std::make_unique<ScreenWorld>(game_test::HintScreens(language, {kHolderScene}));
    w->e().LoadSceneNow("PopupHolder");
    w->Frames(1);
    return w;
}

// ------------------------------------------------------------ texts

struct TextCase {
    const char* name;
    const char* language;
    const char* path;
    std::string text;
};

class PopupText : public ::testing::TestWithParam<TextCase> {};

TEST_P(PopupText, IsSetOneFrameAfterPlacingInThePlayersLanguage) {
    const TextCase c = GetParam();
    const auto held = HolderWorld(c.language);
    ScreenWorld& world = *held;
    const Opened o = Open(world, c.path);
    ASSERT_NE(o.popup, nullptr);
    // An empty text here shows that the template brings none of its own, so the one found a frame
    // later was set by the popup.
    EXPECT_EQ(world.TextOfObj("Text"), "") << "set in the frame of the placing";
    world.Frames(1);
    EXPECT_EQ(world.TextOfObj("Text"), c.text);
}

// French and Chinese have no text of their own: both expect the English one, so only Japanese is
// told apart among the languages listed.
INSTANTIATE_TEST_SUITE_P(
    Languages, PopupText,
    ::testing::Values(
        TextCase{"OfferJapanese", "Japanese", "Prefabs/Popup/Popup_ShowMovie", ShowMovieController::kTextJapanese},
        TextCase{"OfferEnglish", "English", "Prefabs/Popup/Popup_ShowMovie", "Read the video and read the tips"},
        TextCase{"OfferFrench", "French", "Prefabs/Popup/Popup_ShowMovie", "Read the video and read the tips"},
        TextCase{"NoVideoJapanese", "Japanese", "Prefabs/Popup/Popup_NoMovie", NoMovieController::kTextJapanese},
        TextCase{"NoVideoEnglish", "English", "Prefabs/Popup/Popup_NoMovie", "Please see again later"},
        TextCase{"NoVideoChinese", "ChineseSimplified", "Prefabs/Popup/Popup_NoMovie", "Please see again later"}),
    [](const ::testing::TestParamInfo<TextCase>& i) { return std::string(i.param.name); });

TEST(PopupTextJapanese, KeepsItsLineBreaks) {
    // The table above compares with these constants themselves and would still pass if their
    // wording changed; the literals here pin the words and the places of the breaks.
    EXPECT_EQ(ShowMovieController::kTextJapanese, "動画を視聴して\nヒントを見ますか？");
    EXPECT_EQ(NoMovieController::kTextJapanese, "ただいま見れる動画はありません\n時間をおいてから\n再度お試しください");
}

TEST(PopupRegistry, KeepsTheLastActivatedPopupsObjectsAfterItCloses) {
    const auto held = HolderWorld("Japanese");
    ScreenWorld& world = *held;
    Open(world, "Prefabs/Popup/Popup_ShowMovie");
    world.Frames(1);
    // The first popup has not been closed, so the registry entry for ButtonShow must be the one
    // written last.
    const Opened second = Open(world, "Prefabs/Popup/Popup_ShowMovie");
    world.Frames(1);
    engine::GameObject* show = game::Lookup(*ShowMovieController::popupGO, "ButtonShow");
    ASSERT_NE(show, nullptr);
    // ButtonShow sits two levels below the popup's root, so its grandparent tells whose button the
    // registry holds.
    EXPECT_EQ(show->parent()->parent(), second.popup);
    // No reset by the popup: the registry is the dictionary it filled.
    EXPECT_EQ(ShowMovieController::popupGO, game::ObjectController::ObjectGO);
}

// ------------------------------------------------------------ buttons

TEST(ShowButton, SilencesTheGameAndAsksForOneVideoThenIsGone) {
    const auto held = HolderWorld("Japanese");
    ScreenWorld& world = *held;
    world.InFrame([] { game::Sound::PlayBGM("game", 1.0f); });
    Open(world, "Prefabs/Popup/Popup_ShowMovie");
    world.Frames(1);
    // Taken after the music starts and the popup is up, so neither is counted in the checks below.
    const size_t mark = world.Mark();
    // Two taps reach the button in one frame: only the first acts.
    const uint64_t f = world.Tap("ButtonShow", 2);
    EXPECT_EQ(world.Names("se", mark), std::vector<std::string>{"pyoko"});
    std::vector<std::string> stops;
    // Only stops in the frame of the tap count. Each becomes kind:name, such as bgm:game, and the
    // list must hold the music and also pyoko, the sound the tap itself plays.
    for (const auto& e : world.EventsSince("sound-stop", mark)) {
        if (e.f == f) stops.push_back(e.members["kind"].get<std::string>() + ":" + e.members["name"].get<std::string>());
    }
    EXPECT_NE(std::find(stops.begin(), stops.end(), "se:pyoko"), stops.end());
    EXPECT_NE(std::find(stops.begin(), stops.end(), "bgm:game"), stops.end());
    const auto ads = world.AdCalls(mark);
    EXPECT_EQ(game_test::Count(ads, "showRewardedVideo"), 1);
    EXPECT_EQ(game_test::CountObjects(world.e(), "Popup_ShowMovie"), 0);
    EXPECT_EQ(world.e().Find("ButtonShow"), nullptr);
}

// path names the template to place, root the object counted after the tap:
// Prefabs/Popup/Popup_NoMovie, for one, gives an object named Popup_NoMovie.
struct CloseCase {
    const char* name;
    const char* path;
    const char* root;
};

class CloseButton : public ::testing::TestWithParam<CloseCase> {};

TEST_P(CloseButton, PlaysPyokoAndRemovesOnlyThePopup) {
    const CloseCase c = GetParam();
    const auto held = HolderWorld("English");
    ScreenWorld& world = *held;
    // Music has to be playing for the check on sound-stop to mean something: with nothing to stop,
    // an empty list would prove little.
    world.InFrame([] { game::Sound::PlayBGM("game", 1.0f); });
    Open(world, c.path);
    world.Frames(1);
    const size_t mark = world.Mark();
    world.Tap("ButtonClose");
    EXPECT_EQ(world.Names("se", mark), std::vector<std::string>{"pyoko"});
    EXPECT_TRUE(world.EventsSince("sound-stop", mark).empty());
    EXPECT_TRUE(world.AdCalls(mark).empty());
    EXPECT_FALSE(AdController::watchMovie);
    EXPECT_EQ(game_test::CountObjects(world.e(), c.root), 0);
    // The holder must survive: closing takes away the popup's root and not the parent it was
    // placed under.
    EXPECT_NE(world.Obj("Popup"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Popups, CloseButton,
                         ::testing::Values(CloseCase{"Offer", "Prefabs/Popup/Popup_ShowMovie", "Popup_ShowMovie"},
                                           CloseCase{"NoVideo", "Prefabs/Popup/Popup_NoMovie", "Popup_NoMovie"},
                                           CloseCase{"NotSelect", "Prefabs/Popup/Popup_NotSelect", "Popup_NotSelect"}),
                         [](const ::testing::TestParamInfo<CloseCase>& i) { return std::string(i.param.name); });

}  // namespace
