// Outside links and sharing: the address getters by platform mode, the share
// message of each kind with its link and picture, and the network check.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BuildSettings.h"
#include "ads/ConectCheck.h"
#include "ads/ShareController.h"
#include "ads/URL.h"
#include "boot/Initializer.h"
#include "data/UserData.h"
#include "tests/game/GameTestSupport.h"

namespace {

using game::Initializer;
using game::ShareController;
using game::URL;
using game::UserData;
using game_test::EventsSince;
using game_test::InFrame;
using game_test::TestWorld;

namespace bs = build_settings;

// ------------------------------------------------------------ addresses

TEST(Links, EveryGetterGivesItsAndroidAddressWhateverThePlatformModeWasSetTo) {
    // Pairs a static getter with its constant. The name is there only for the failure message.
    struct Getter {
        const char* name;
        std::string (*get)();
        const char* expected;
    };
    const Getter getters[] = {
        {"GetStoreURL", URL::GetStoreURL, bs::kStoreUrlAndroid},
        {"OtherAppURL", URL::OtherAppURL, bs::kDeveloperUrlAndroid},
        {"PrivacyPolicyURL", URL::PrivacyPolicyURL, bs::kPrivacyPolicyUrl},
        {"GetTwitterURL", URL::GetTwitterURL, bs::kTwitterUrl},
        {"NekoEscapeURL", URL::NekoEscapeURL, bs::kNekoEscape.android},
        {"NekoCafeURL", URL::NekoCafeURL, bs::kNekoCafe.android},
        {"NekoSushiURL", URL::NekoSushiURL, bs::kNekoSushi.android},
        {"NekoOnsenURL", URL::NekoOnsenURL, bs::kNekoOnsen.android},
        {"NekoTrainURL", URL::NekoTrainURL, bs::kNekoTrain.android},
        {"NekoLibraryURL", URL::NekoLibraryURL, bs::kNekoLibrary.android},
        {"NekoGardenURL", URL::NekoGardenURL, bs::kNekoGarden.android},
        {"NekoCastleURL", URL::NekoCastleURL, bs::kNekoCastle.android},
        {"NekoSchoolURL", URL::NekoSchoolURL, bs::kNekoSchool.android},
        {"NekoHospitalURL", URL::NekoHospitalURL, bs::kNekoHospital.android},
        {"NekoMuseumURL", URL::NekoMuseumURL, bs::kNekoMuseum.android},
        {"NekoShrineURL", URL::NekoShrineURL, bs::kNekoShrine.android},
        {"NekoFestivalURL", URL::NekoFestivalURL, bs::kNekoFestival.android},
        {"NekoSpaceURL", URL::NekoSpaceURL, bs::kNekoSpace.android},
        {"NekoCircusURL", URL::NekoCircusURL, bs::kNekoCircus.android},
        {"NekoIslandURL", URL::NekoIslandURL, bs::kNekoIsland.android},
        {"NekoWinterURL", URL::NekoWinterURL, bs::kNekoWinter.android},
    };
    using Mode = Initializer::PlatformMode;
    // Runs all 21 getters in each of the four modes. Even in iOS mode the Android address is
    // expected, so a getter that began to follow the mode would fail here.
    for (Mode mode : {Mode::Auto, Mode::Editor, Mode::Android, Mode::iOS}) {
        Initializer::SetPlatformMode(mode);
        for (const Getter& g : getters) EXPECT_EQ(g.get(), g.expected) << g.name << " in mode " << static_cast<int>(mode);
    }
    // The mode is a static and the loop leaves it at iOS. Without the reset it would carry over
    // into later tests.
    Initializer::ResetStatics();
    // Every app has a page of its own.
    std::vector<std::string> seen;
    for (const Getter& g : getters) {
        // Compares each address with all earlier ones, so every pair is checked once. A getter
        // copied with the wrong constant shows up here even if the table repeats the mistake.
        for (const std::string& s : seen) EXPECT_NE(s, g.get()) << g.name;
        seen.push_back(g.get());
    }
}

// ------------------------------------------------------------ share texts

TEST(ShareText, EachKindHasItsMessageAndAnyOtherKeepsTheText) {
    struct Case {
        int number;
        int stage;
        // Empty: no message, the text stays.
        const char* text;
    };
    // Kinds 1 and 2 put the stage in front of the text: stage 12 gives "12問目". Kind 3 has a fixed
    // text, so stages 50 and 12 give the same result. The numbers just outside the range, 0 and 4,
    // and a negative one give no message.
    const Case cases[] = {
        // Fullwidth tilde (U+FF5E) after にゃ in the first, wave dash (U+301C) in the others.
        {1, 12, "12問目が解けない！たすけてにゃ\uFF5E！\n#ポルカ堂\n"},
        {2, 7, "7問目解けたにゃ\u301C！みんなもやってみるにゃ！\n#ポルカ堂\n"},
        {3, 50, "この名探偵が50問解いてやったにゃ…！チョロいもんだにゃ！みんなもやってみるにゃ\u301C！\n#ポルカ堂\n"},
        // The clear text carries no riddle number.
        {3, 12, "この名探偵が50問解いてやったにゃ…！チョロいもんだにゃ！みんなもやってみるにゃ\u301C！\n#ポルカ堂\n"},
        {0, 12, ""},
        {4, 12, ""},
        {-1, 12, ""},
    };
    for (const Case& c : cases) {
        const std::optional<std::string> text = ShareController::TextFor(c.number, c.stage);
        if (std::string(c.text).empty()) {
            EXPECT_FALSE(text.has_value()) << c.number;
        } else {
            // Fatal, because the optional is dereferenced in the next line.
            ASSERT_TRUE(text.has_value()) << c.number;
            EXPECT_EQ(*text, c.text) << c.number;
        }
    }
}

// A share button on a test scene, with the text and link the scene gives it.
class ShareScene : public ::testing::Test {
protected:
    // Uses assets while building w, which works only because assets is declared first: members are
    // initialised in the order of their declaration.
    ShareScene() : w(game_test::OptionsWithAssets(assets.path())) {}
    void SetUp() override {
        game_test::WriteText(assets.path() / "Scenes" / "ShareTest.json",
                             R"({"scene": "ShareTest", "objects": [{"name": "ButtonTwitter", "components": [)"
                             R"({"type": "ShareController", "text": "scene text", "url": "https://scene.example/x"}]}]})");
        // The file has to be written before this call. The world already exists by then but reads
        // the scene only when it is loaded.
        w.engine().LoadSceneNow("ShareTest");
        w.Frames(1);
        engine::GameObject* button = w.engine().Find("ButtonTwitter");
        ASSERT_NE(button, nullptr);
        share = button->GetComponent<ShareController>();
        ASSERT_NE(share, nullptr);
    }
    // `from` is an index into the whole journal, so a test can leave out what happened before its
    // own step.
    std::vector<testing_support::Event> Shares(size_t from = 0) { return EventsSince(w.journal(), "share", from); }

    testing_support::TempDir assets;
    TestWorld w;
    ShareController* share = nullptr;
};

TEST_F(ShareScene, ASharePostsTheMessageOneSecondAfterTheFrameOfTheClick) {
    // Worked out once, before the platform changes, because all three platforms are expected to
    // share the same picture file.
    const std::string image = (w.engine().device().persistentDataPath / "EacapeWrenfold5Image.png").string();
    struct Case {
        const char* platform;
        int number;
        std::string text;
        std::string url;
    };
    // The link depends on the platform and the message on the kind, so each row varies both.
    // TextFor(3, 0) may pass any stage, as the third message does not use it.
    const Case cases[] = {
        // A desktop keeps the scene's link.
        {"LinuxPlayer", 1, "12問目が解けない！たすけてにゃ\uFF5E！\n#ポルカ堂\n", "https://scene.example/x"},
        {"Android", 2, "12問目解けたにゃ\u301C！みんなもやってみるにゃ！\n#ポルカ堂\n", bs::kShareLinkAndroid},
        {"IPhonePlayer", 3, *ShareController::TextFor(3, 0), bs::kShareLinkIos},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.platform);
        // The click before overwrote both fields of the same component. Without the reset, a row
        // that expects the scene's link could not tell it from a leftover.
        share->text = "scene text";
        share->url = "https://scene.example/x";
        w.engine().mutableDevice().platform = c.platform;
        UserData::nowStage = 12;
        UserData::twitterTextNumber = c.number;
        const size_t from = w.journal().events.size();
        const uint64_t clicked = InFrame(w, [&] { share->OnClickShare(); });
        // Composed at the end of the click's frame.
        EXPECT_EQ(share->text, c.text);
        EXPECT_EQ(share->url, c.url);
        // Runs up to, but not including, frame clicked + 60. With a click in frame 100, nothing
        // may be shared through frame 159, and the single frame below is 160.
        game_test::RunUntilNext(w, clicked + 60);
        EXPECT_TRUE(Shares(from).empty());
        w.Frames(1);
        const auto shares = Shares(from);
        ASSERT_EQ(shares.size(), 1u);
        EXPECT_EQ(shares[0].f, clicked + 60);
        EXPECT_EQ(shares[0].members.at("text"), c.text);
        EXPECT_EQ(shares[0].members.at("url"), c.url);
        // Only the path handed over is compared. The test does not look at the picture itself.
        EXPECT_EQ(shares[0].members.at("image"), image);
    }
}

TEST_F(ShareScene, AnUnknownKindSharesTheTextAsItStandsAndTwoClicksShareTwice) {
    // No message belongs to 9, so the text given by the scene is expected to go out unchanged.
    UserData::twitterTextNumber = 9;
    const size_t from = w.journal().events.size();
    InFrame(w, [&] { share->OnClickShare(); });
    InFrame(w, [&] { share->OnClickShare(); });
    // The second click comes one frame after the first, so its share is due 61 frames after the
    // first click. 70 frames cover both.
    w.Frames(70);
    const auto shares = Shares(from);
    ASSERT_EQ(shares.size(), 2u);
    for (const auto& s : shares) {
        EXPECT_EQ(s.members.at("text"), "scene text");
        EXPECT_EQ(s.members.at("url"), "https://scene.example/x");
    }
    // Each click waits out its own delay. The second neither restarts nor replaces the first, so
    // the shares keep the clicks' distance of one frame.
    EXPECT_EQ(shares[1].f, shares[0].f + 1);
}

// ------------------------------------------------------------ network check

TEST(ConectCheck, LogsHowTheNetworkIsReached) {
    using R = game::ConectCheck::Reachability;
    // Describe is tested for all three states, since the device below has only a yes or no and
    // never leads to the carrier message.
    EXPECT_EQ(game::ConectCheck::Describe(R::NotReachable), "ネットワークには到達不可");
    EXPECT_EQ(game::ConectCheck::Describe(R::ViaCarrierDataNetwork), "キャリアデータネットワーク経由で到達可能");
    EXPECT_EQ(game::ConectCheck::Describe(R::ViaLocalAreaNetwork), "Wifiまたはケーブル経由で到達可能");
    TestWorld w;
    for (bool reachable : {false, true}) {
        w.engine().mutableDevice().networkReachable = reachable;
        game::ConectCheck::Check();
        const std::vector<std::string> logs = w.journal().Logs();
        ASSERT_FALSE(logs.empty());
        // Takes the latest entry, because the journal still holds the log of the round before.
        EXPECT_EQ(logs.back(), reachable ? "Wifiまたはケーブル経由で到達可能" : "ネットワークには到達不可");
    }
}

}  // namespace
