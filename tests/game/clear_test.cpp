// The clear screen: the end animation's hooks at their moments, the buttons
// inert while it plays and live after it, their links, events and share.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ads/URL.h"
#include "data/UserData.h"
#include "tests/game/ScreenWorld.h"

namespace {

using game::UserData;
using game_test::ScreenWorld;
using Strings = std::vector<std::string>;

// The end animation's moments in frames after the scene load: its timeline
// starts at the load and runs from the next frame on (1/60 s a frame).
constexpr uint64_t kStart = 1;
constexpr uint64_t kOwari = 180;
constexpr uint64_t kFinish = 270;

class ClearTest : public ::testing::Test {
protected:
    void SetUp() override {
        s.Boot();
        from = s.Mark();
        load = s.Load("ClearScene");
    }
    std::vector<std::string> Urls() {
        std::vector<std::string> out;
        for (const auto& e : s.EventsSince("url", from)) out.push_back(e.members.value("url", ""));
        return out;
    }
    std::vector<std::string> Analytics() {
        std::vector<std::string> out;
        for (const auto& e : s.EventsSince("analytics", from)) out.push_back(e.members.value("event", ""));
        return out;
    }
    // Index of the first event of kind `ev` (with `key` = `value`) since `from`.
    size_t IndexOf(const std::string& ev, const std::string& key, const std::string& value) {
        for (size_t i = from; i < s.w().journal().events.size(); ++i) {
            const auto& e = s.w().journal().events[i];
            if (e.ev == ev && e.members.value(key, "") == value) return i;
        }
        return SIZE_MAX;
    }

    ScreenWorld s{game_test::StoryScreens()};
    size_t from = 0;
    uint64_t load = 0;
};

TEST_F(ClearTest, EntrySetsTheShareTextAndRecordsClearOnce) {
    s.Frames(3);
    EXPECT_EQ(Analytics(), Strings{"Clear"});
    EXPECT_EQ(UserData::twitterTextNumber, 3);
}

TEST_F(ClearTest, HooksRunAtTheirMomentsFrameExact) {
    s.RunUntilNext(load + kStart);
    EXPECT_FALSE(UserData::isAnimation);
    s.Frames(1);
    EXPECT_TRUE(UserData::isAnimation) << "StartAnimation in the first frame of the scene";

    s.RunUntilNext(load + kOwari);
    EXPECT_EQ(s.Names("se", from), Strings{});
    s.Frames(1);
    const auto owari = s.EventsSince("se", from);
    ASSERT_EQ(owari.size(), 1u);
    EXPECT_EQ(owari[0].members.value("name", ""), "Owari");
    EXPECT_EQ(owari[0].f, load + kOwari);
    EXPECT_TRUE(UserData::isAnimation);

    s.RunUntilNext(load + kFinish);
    EXPECT_TRUE(UserData::isAnimation);
    s.Frames(1);
    EXPECT_FALSE(UserData::isAnimation);
    // The animation plays once: the flag stays as it left it.
    s.Frames(300);
    EXPECT_FALSE(UserData::isAnimation);
    EXPECT_EQ(s.Names("se", from), Strings{"Owari"});
}

TEST_F(ClearTest, ButtonsAreSilentDuringTheAnimation) {
    uint64_t at = load + 30;
    for (const char* b : {"ButtonTop", "ButtonReview", "ButtonOtherApp", "ButtonTwitter"}) {
        s.TapAt(b, at);
        at += 10;
    }
    s.Frames(60);
    ASSERT_TRUE(UserData::isAnimation);
    EXPECT_EQ(s.Names("se", from), Strings{});
    EXPECT_EQ(Urls(), Strings{});
    EXPECT_EQ(Analytics(), Strings{"Clear"});
    EXPECT_TRUE(s.EventsSince("share", from).empty());
    EXPECT_EQ(s.e().sceneName(), "ClearScene");
}

TEST_F(ClearTest, AfterTheAnimationEveryButtonWorks) {
    uint64_t at = load + kFinish + 5;
    s.TapAt("ButtonReview", at);
    EXPECT_EQ(Urls(), Strings{game::URL::GetStoreURL()});
    EXPECT_EQ(Analytics(), (Strings{"Clear", "OnClickButtonReview"}));
    EXPECT_LT(IndexOf("analytics", "event", "OnClickButtonReview"), IndexOf("url", "url", game::URL::GetStoreURL()));

    s.TapAt("ButtonOtherApp", at += 10);
    EXPECT_EQ(Urls(), (Strings{game::URL::GetStoreURL(), game::URL::OtherAppURL()}));

    s.TapAt("ButtonTwitter", at += 10);
    s.Frames(70);
    const auto shares = s.EventsSince("share", from);
    ASSERT_EQ(shares.size(), 1u);
    EXPECT_NE(shares[0].members.value("text", "").find("50問"), std::string::npos) << "the third share text";
    EXPECT_EQ(s.Names("se", from), (Strings{"Owari", "pyoko", "pyoko", "pyoko"}));
}

TEST_F(ClearTest, TopButtonLeadsToTheTitleOnceEvenWhenTappedTwice) {
    const uint64_t tap = load + kFinish + 5;
    s.TapAt("ButtonTop", tap);
    s.TapAt("ButtonTop", tap + 5);
    s.Frames(40);
    const auto scenes = s.EventsSince("scene", from);
    ASSERT_EQ(scenes.size(), 2u);
    EXPECT_EQ(scenes[1].members.value("name", ""), "TitleScene");
    EXPECT_EQ(scenes[1].f, tap + 14);
    // The second tap came while the fader was darkening: it sounds, and the
    // fader, busy with the first change, starts no second one.
    size_t pyoko = 0;
    for (const auto& n : s.Names("se", from)) pyoko += n == "pyoko" ? 1 : 0;
    EXPECT_EQ(pyoko, 2u);
}

}  // namespace
