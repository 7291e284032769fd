// Saved player data: the typed accessors over the preference store, their
// defaults, the keys built from a stage number, and the run state.

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "data/UserData.h"
#include "engine/prefs/Prefs.h"
#include "tests/game/GameTestSupport.h"

namespace {

using game::UserData;
using game_test::TempDir;
using game_test::TestWorld;

// Runs the UserData accessors against the engine's preference store, writing through one side and
// reading through the other. Each fixture test gets its own TestWorld, and store() gives the Prefs
// of that world. The parameterised suites build on the fixture and repeat one check over a table
// of stored numbers or stage numbers. The last two tests stand outside it and hold two worlds one
// after the other, since they look at what outlives a world: values kept in a data directory, and
// static fields that must be back at their start values.
class UserDataTest : public ::testing::Test {
protected:
    engine::Prefs& store() { return w.engine().prefs(); }
    // FreshStoreDefaults and the key count in HintKeyNames hold only if this world's store starts
    // with no keys.
    TestWorld w;
};

TEST_F(UserDataTest, FreshStoreDefaults) {
    EXPECT_EQ(UserData::GetPlayCount(), 0);
    EXPECT_FALSE(UserData::IsGetNoReviewPopup());
    EXPECT_FALSE(UserData::GetFlag("ShowOpeningManga"));
    EXPECT_EQ(UserData::GetInt("OpenStage"), 0);
    EXPECT_EQ(UserData::GetFlagModelData(), "");
    // Reading writes nothing.
    EXPECT_FALSE(store().HasKey("PlayCount"));
    EXPECT_FALSE(store().HasKey("GetNoReviewPopup"));
    EXPECT_FALSE(store().HasKey("FlagModelData"));
}

// One row of the table: whether the key exists, the number in it and the answer the accessors must
// give. With present false, stored is not written.
struct StoredFlag {
    friend void PrintTo(const StoredFlag& c, std::ostream* os) { *os << c.name; }
    const char* name = "";
    bool present = false;
    int stored = 0;
    bool reads = false;
};

class FlagReading : public UserDataTest, public ::testing::WithParamInterface<StoredFlag> {};

TEST_P(FlagReading, TrueOnlyForExactlyOne) {
    const StoredFlag c = GetParam();
    if (c.present) {
        store().SetInt("GameClear", c.stored);
        store().SetInt("GetNoReviewPopup", c.stored);
    }
    // A stored 2 or -1 must read as false, so the accessors have to compare with 1; a plain
    // non-zero test would pass for Zero and One and fail here.
    EXPECT_EQ(UserData::GetFlag("GameClear"), c.reads);
    EXPECT_EQ(UserData::IsGetNoReviewPopup(), c.reads);
}

INSTANTIATE_TEST_SUITE_P(Values, FlagReading,
                         ::testing::Values(StoredFlag{"Absent", false, 0, false}, StoredFlag{"Zero", true, 0, false},
                                           StoredFlag{"One", true, 1, true}, StoredFlag{"Two", true, 2, false},
                                           StoredFlag{"MinusOne", true, -1, false}),
                         [](const ::testing::TestParamInfo<StoredFlag>& i) { return std::string(i.param.name); });

TEST_F(UserDataTest, FlagsAreStoredAsOneAndZero) {
    UserData::SetFlag("TutorialFinish");
    EXPECT_EQ(store().GetInt("TutorialFinish", -1), 1);
    UserData::SetFlag("TutorialFinish", false);
    // The fallback of -1 tells a stored 0 from a missing key: clearing a flag must write 0, and
    // erasing the key would give -1 here.
    EXPECT_EQ(store().GetInt("TutorialFinish", -1), 0);
    EXPECT_FALSE(UserData::GetFlag("TutorialFinish"));

    UserData::SetGetNoReviewPopup();
    EXPECT_EQ(store().GetInt("GetNoReviewPopup", -1), 1);
    EXPECT_TRUE(UserData::IsGetNoReviewPopup());
    UserData::SetGetNoReviewPopup(false);
    EXPECT_EQ(store().GetInt("GetNoReviewPopup", -1), 0);
    EXPECT_FALSE(UserData::IsGetNoReviewPopup());
}

TEST_F(UserDataTest, KeysAreCaseSensitive) {
    UserData::SetFlag("GameClear");
    EXPECT_TRUE(UserData::GetFlag("GameClear"));
    EXPECT_FALSE(UserData::GetFlag("gameclear"));
    UserData::SetInt("OpenStage", 12);
    // 0 is what a missing key gives; 12 would mean the lookup ignored case.
    EXPECT_EQ(UserData::GetInt("openstage"), 0);
}

TEST_F(UserDataTest, IntsAndFlagModelStringRoundTrip) {
    UserData::SetInt("PausedCount", -1);
    EXPECT_EQ(UserData::GetInt("PausedCount"), -1);
    EXPECT_EQ(store().GetInt("PausedCount", 0), -1);
    UserData::SetInt("OpenStage", 50);
    EXPECT_EQ(UserData::GetInt("OpenStage"), 50);
    UserData::SetFlagModelData("1,5,12");
    EXPECT_EQ(UserData::GetFlagModelData(), "1,5,12");
    EXPECT_EQ(store().GetString("FlagModelData", "?"), "1,5,12");
}

TEST_F(UserDataTest, SetPlayCountCountsUp) {
    UserData::SetPlayCount();
    EXPECT_EQ(UserData::GetPlayCount(), 1);
    UserData::SetPlayCount();
    EXPECT_EQ(UserData::GetPlayCount(), 2);
    EXPECT_EQ(store().GetInt("PlayCount", 0), 2);
    // Writing 8 past the accessor shows that the count comes from the store: the next call gives
    // 9, where a counter held in memory would go on from 2 to 3.
    store().SetInt("PlayCount", 8);
    UserData::SetPlayCount();
    EXPECT_EQ(UserData::GetPlayCount(), 9);
}

struct HintKeys {
    friend void PrintTo(const HintKeys& c, std::ostream* os) { *os << "stage " << c.stage; }
    int stage = 0;
    const char* first = "";
    const char* second = "";
};

class HintKeyNames : public UserDataTest, public ::testing::WithParamInterface<HintKeys> {};

TEST_P(HintKeyNames, StageNumberInDecimalWithoutLeadingZeros) {
    const HintKeys c = GetParam();
    UserData::SetFlag(UserData::HintFirstOpenKey(c.stage));
    UserData::SetFlag(UserData::HintSecondOpenKey(c.stage));
    EXPECT_EQ(store().GetInt(c.first, 0), 1);
    EXPECT_EQ(store().GetInt(c.second, 0), 1);
    // The store held nothing before, so two entries mean that the calls wrote one distinct key
    // each and nothing else. A padded HintFirstOpen_07 for stage 7 would already fail the reads
    // above.
    EXPECT_EQ(store().Values().size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Stages, HintKeyNames,
                         ::testing::Values(HintKeys{1, "HintFirstOpen_1", "HintSecondOpen_1"},
                                           HintKeys{7, "HintFirstOpen_7", "HintSecondOpen_7"},
                                           HintKeys{12, "HintFirstOpen_12", "HintSecondOpen_12"},
                                           HintKeys{50, "HintFirstOpen_50", "HintSecondOpen_50"}));

TEST(UserDataStore, ValuesReachTheNextRun) {
    // Declared before both worlds, so it is destroyed after them and outlasts each one that uses
    // its path.
    TempDir data;
    app::Options o = TestWorld::DefaultOptions();
    o.dataDir = data.path();
    {
        TestWorld w(o);
        UserData::SetPlayCount();
        UserData::SetFlag("ShowOpeningManga");
        UserData::SetFlagModelData("3");
        w.Frames(1);
    }
    TestWorld w(o);
    EXPECT_EQ(UserData::GetPlayCount(), 1);
    EXPECT_TRUE(UserData::GetFlag("ShowOpeningManga"));
    EXPECT_EQ(UserData::GetFlagModelData(), "3");
}

TEST(UserDataRunState, StartValuesOfEveryRun) {
    {
        TestWorld w;
        // Each value differs from the start value checked below, such as 3 against 1 for
        // twitterTextNumber, so anything left over from this world shows.
        UserData::nowStage = 12;
        UserData::twitterTextNumber = 3;
        UserData::changeBGM = true;
        UserData::correctAnswer = true;
        UserData::showPopup = true;
        UserData::isAnimation = true;
        UserData::mangaNumber = 2;
    }
    TestWorld w;
    EXPECT_EQ(UserData::nowRoomNumber, 0);
    EXPECT_EQ(UserData::selectedItem, 0);
    EXPECT_FALSE(UserData::isDetail);
    EXPECT_FALSE(UserData::isDetail2);
    EXPECT_FALSE(UserData::showPopup);
    EXPECT_FALSE(UserData::isAnimation);
    EXPECT_EQ(UserData::twitterTextNumber, 1);
    EXPECT_EQ(UserData::maxStage, 0);
    EXPECT_EQ(UserData::nowStage, 0);
    EXPECT_EQ(UserData::openStage, 0);
    EXPECT_FALSE(UserData::correctAnswer);
    EXPECT_EQ(UserData::mangaNumber, 0);
    EXPECT_FALSE(UserData::changeBGM);
}

}  // namespace
