// The clear screen: the end animation's hooks at their moments, the buttons
// inert while it plays and live after it, their links, events and share.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ads/URL.h"
#include "data/UserData.h"
#include "tests/game/StoryTestSupport.h"

namespace {

using game::UserData;
using game_test::EventsSince;
using game_test::InFrame;
using game_test::RunUntilNext;
using game_test::TempDir;
using game_test::TestWorld;
using story_test::Enter;
using story_test::Names;
using story_test::TapAt;
using Strings = std::vector<std::string>;

// The end animation's moments in frames after the scene load: its timeline
// starts at the load and runs from the next frame on (1/60 s a frame).
constexpr uint64_t kStart = 1;
constexpr uint64_t kOwari = 180;
constexpr uint64_t kFinish = 270;

class ClearTest : public ::testing::Test {
protected:
    ClearTest() : w(story_test::StoryAssets(dir.path())) {}
    void SetUp() override {
        game_test::BootToTitle(w);
        from = w.journal().events.size();
        load = Enter(w, "ClearScene");
    }
    std::vector<std::string> Urls() {
        std::vector<std::string> out;
        for (const auto& e : EventsSince(w.journal(), "url", from)) out.push_back(e.members.value("url", ""));
        return out;
    }
    std::vector<std::string> Analytics() {
        std::vector<std::string> out;
        for (const auto& e : EventsSince(w.journal(), "analytics", from)) out.push_back(e.members.value("event", ""));
        return out;
    }
    // Index of the first event of kind `ev` (with `key` = `value`) since `from`.
    size_t IndexOf(const std::string& ev, const std::string& key, const std::string& value) {
        for (size_t i = from; i < w.journal().events.size(); ++i) {
            const auto& e = w.journal().events[i];
            if (e.ev == ev && e.members.value(key, "") == value) return i;
        }
        return SIZE_MAX;
    }

    TempDir dir;
    TestWorld w;
    size_t from = 0;
    uint64_t load = 0;
};

TEST_F(ClearTest, EntrySetsTheShareTextAndRecordsClearOnce) {
    w.Frames(3);
    EXPECT_EQ(Analytics(), Strings{"Clear"});
    EXPECT_EQ(UserData::twitterTextNumber, 3);
}

TEST_F(ClearTest, HooksRunAtTheirMomentsFrameExact) {
    RunUntilNext(w, load + kStart);
    EXPECT_FALSE(UserData::isAnimation);
    w.Frames(1);
    EXPECT_TRUE(UserData::isAnimation) << "StartAnimation in the first frame of the scene";

    RunUntilNext(w, load + kOwari);
    EXPECT_EQ(Names(w, "se", from), Strings{});
    w.Frames(1);
    const auto owari = EventsSince(w.journal(), "se", from);
    ASSERT_EQ(owari.size(), 1u);
    EXPECT_EQ(owari[0].members.value("name", ""), "Owari");
    EXPECT_EQ(owari[0].f, load + kOwari);
    EXPECT_TRUE(UserData::isAnimation);

    RunUntilNext(w, load + kFinish);
    EXPECT_TRUE(UserData::isAnimation);
    w.Frames(1);
    EXPECT_FALSE(UserData::isAnimation);
    // The animation plays once: the flag stays as it left it.
    w.Frames(300);
    EXPECT_FALSE(UserData::isAnimation);
    EXPECT_EQ(Names(w, "se", from), Strings{"Owari"});
}

TEST_F(ClearTest, ButtonsAreSilentDuringTheAnimation) {
    uint64_t at = load + 30;
    for (const char* b : {"ButtonTop", "ButtonReview", "ButtonOtherApp", "ButtonTwitter"}) {
        TapAt(w, b, at);
        at += 10;
    }
    w.Frames(60);
    ASSERT_TRUE(UserData::isAnimation);
    EXPECT_EQ(Names(w, "se", from), Strings{});
    EXPECT_EQ(Urls(), Strings{});
    EXPECT_EQ(Analytics(), Strings{"Clear"});
    EXPECT_TRUE(EventsSince(w.journal(), "share", from).empty());
    EXPECT_EQ(w.engine().sceneName(), "ClearScene");
}

TEST_F(ClearTest, AfterTheAnimationEveryButtonWorks) {
    uint64_t at = load + kFinish + 5;
    TapAt(w, "ButtonReview", at);
    EXPECT_EQ(Urls(), Strings{game::URL::GetStoreURL()});
    EXPECT_EQ(Analytics(), (Strings{"Clear", "OnClickButtonReview"}));
    EXPECT_LT(IndexOf("analytics", "event", "OnClickButtonReview"), IndexOf("url", "url", game::URL::GetStoreURL()));

    TapAt(w, "ButtonOtherApp", at += 10);
    EXPECT_EQ(Urls(), (Strings{game::URL::GetStoreURL(), game::URL::OtherAppURL()}));

    TapAt(w, "ButtonTwitter", at += 10);
    w.Frames(70);
    const auto shares = EventsSince(w.journal(), "share", from);
    ASSERT_EQ(shares.size(), 1u);
    EXPECT_NE(shares[0].members.value("text", "").find("50問"), std::string::npos) << "the third share text";
    EXPECT_EQ(Names(w, "se", from), (Strings{"Owari", "pyoko", "pyoko", "pyoko"}));
}

TEST_F(ClearTest, TopButtonLeadsToTheTitleOnceEvenWhenTappedTwice) {
    const uint64_t tap = load + kFinish + 5;
    TapAt(w, "ButtonTop", tap);
    TapAt(w, "ButtonTop", tap + 5);
    w.Frames(40);
    const auto scenes = EventsSince(w.journal(), "scene", from);
    ASSERT_EQ(scenes.size(), 2u);
    EXPECT_EQ(scenes[1].members.value("name", ""), "TitleScene");
    EXPECT_EQ(scenes[1].f, tap + 14);
    // The second tap came while the fader was darkening: refused, silent.
    size_t pyoko = 0;
    for (const auto& n : Names(w, "se", from)) pyoko += n == "pyoko" ? 1 : 0;
    EXPECT_EQ(pyoko, 1u);
}

}  // namespace
