// The room and mini-game flag models: set, clear and read flags, the stored
// string under "FlagModelData", loading a damaged string, and the two models
// sharing one key.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/FlagModel.h"
#include "data/UserData.h"
#include "engine/prefs/Prefs.h"
#include "game/Game.h"
#include "tests/game/GameTestSupport.h"

namespace {

using game::FlagModel;
using game::FlagModelMiniGame;
using game::UserData;
using game_test::TestWorld;
using Key = FlagModel::Key;
using Key2 = FlagModelMiniGame::Key2;

std::vector<int> Numbers(const std::vector<Key>& list) {
    std::vector<int> out;
    for (Key k : list) out.push_back(static_cast<int>(k));
    return out;
}

class FlagModelTest : public ::testing::Test {
protected:
    std::string Stored() { return w.engine().prefs().GetString("FlagModelData", "<absent>"); }
    TestWorld w;
};

TEST_F(FlagModelTest, EnumerationNumbers) {
    EXPECT_EQ(static_cast<int>(Key::Test), 1);
    EXPECT_EQ(static_cast<int>(Key::GetItemKey), 14);
    EXPECT_EQ(static_cast<int>(Key::BookMoveEnd), 27);
    EXPECT_EQ(static_cast<int>(Key::TutorialFinish), 58);
    EXPECT_EQ(static_cast<int>(Key::GameClear), 59);
    EXPECT_EQ(static_cast<int>(Key2::GetApple1), 2);
    EXPECT_EQ(static_cast<int>(Key2::GetApple10), 11);
}

TEST_F(FlagModelTest, SetAndClearSaveEveryTimeInListOrder) {
    EXPECT_FALSE(FlagModel::GetFlag(Key::isExtension));
    FlagModel::SetFlag(Key::isExtension, true);
    FlagModel::SetFlag(Key::GetItemKey, true);
    FlagModel::SetFlag(Key::GetItemCheese, true);
    EXPECT_EQ(Stored(), "3,14,7,");
    // Setting a set flag again keeps one copy.
    FlagModel::SetFlag(Key::GetItemKey, true);
    EXPECT_EQ(Stored(), "3,14,7,");
    FlagModel::SetFlag(Key::GetItemKey, false);
    EXPECT_EQ(Stored(), "3,7,");
    EXPECT_TRUE(FlagModel::GetFlag(Key::isExtension));
    EXPECT_FALSE(FlagModel::GetFlag(Key::GetItemKey));
    // Clearing a flag that is not set still writes the string.
    w.engine().prefs().SetString("FlagModelData", "stale");
    FlagModel::SetFlag(Key::GameClear, false);
    EXPECT_EQ(Stored(), "3,7,");
    FlagModel::AllDelete();
    EXPECT_EQ(Stored(), "");
    EXPECT_FALSE(FlagModel::GetFlag(Key::isExtension));
}

TEST_F(FlagModelTest, LoadsTheStoredStringOnFirstUse) {
    struct Case {
        const char* stored = "";
        std::vector<int> loaded;
    };
    const Case cases[] = {
        {"", {}},
        {"3,14,7,", {3, 14, 7}},
        {"3,x,14,", {3, 14}},
        // Damaged strings: pieces that do not parse are dropped, the rest load.
        {",,5,,", {5}},
        {"12", {12}},
        {"1,2abc,99999999999999999999,-,4,", {1, 4}},
        {" 8 ,+9,", {8, 9}},
        // Numbers load as they stand: outside the enumeration, or twice.
        {"0,500,-3,6,6,", {0, 500, -3, 6, 6}},
        {"\xE3\x81\x82,\xff,7,", {7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        game::ResetProcessState();
        UserData::SetFlagModelData(c.stored);
        EXPECT_FALSE(FlagModel::GetFlag(Key::GameClear));
        EXPECT_EQ(Numbers(FlagModel::flagList), c.loaded);
        EXPECT_TRUE(FlagModel::isInitialized);
    }
    // The next save writes back what was loaded, without the dropped pieces.
    game::ResetProcessState();
    UserData::SetFlagModelData("3,x,14,");
    FlagModel::SetFlag(Key::GetItemKey, true);
    EXPECT_EQ(Stored(), "3,14,");
}

TEST_F(FlagModelTest, FlagsOutliveTheProcessThroughTheStore) {
    FlagModel::SetFlag(Key::SmollDoorOpen, true);
    FlagModel::SetFlag(Key::GetItemWitchDoll, true);
    // The class-level state starts again, as in a new process, and loads from the store.
    game::ResetProcessState();
    EXPECT_FALSE(FlagModel::isInitialized);
    EXPECT_TRUE(FlagModel::GetFlag(Key::SmollDoorOpen));
    EXPECT_TRUE(FlagModel::GetFlag(Key::GetItemWitchDoll));
    EXPECT_FALSE(FlagModel::GetFlag(Key::Test));
}

TEST_F(FlagModelTest, BothModelsShareOneStoredString) {
    FlagModel::SetFlag(Key::UseItemApplePlate, true);
    FlagModel::SetFlag(Key::GetItemPerfume, true);
    EXPECT_EQ(Stored(), "5,9,");
    // The mini game loads the room's numbers as its own flags and appends.
    FlagModelMiniGame::SetFlag(Key2::GetApple1, true);
    EXPECT_EQ(Stored(), "5,9,2,");
    EXPECT_TRUE(FlagModelMiniGame::GetFlag(static_cast<Key2>(5)));
    // Each model, once loaded, keeps its own list and overwrites the other's save.
    FlagModel::SetFlag(Key::GetItemKey, true);
    EXPECT_EQ(Stored(), "5,9,14,");
    FlagModelMiniGame::AllDelete();
    EXPECT_EQ(Stored(), "");
    EXPECT_TRUE(FlagModel::GetFlag(Key::GetItemKey));
    FlagModel::SetFlag(Key::Test, false);
    EXPECT_EQ(Stored(), "5,9,14,");
}

TEST_F(FlagModelTest, AllDeleteBeforeFirstUseLoadsTheEmptyString) {
    UserData::SetFlagModelData("3,4,");
    FlagModelMiniGame::AllDelete();
    EXPECT_FALSE(FlagModelMiniGame::isInitialized);
    EXPECT_FALSE(FlagModelMiniGame::GetFlag(static_cast<Key2>(3)));
    FlagModelMiniGame::SetFlag(Key2::GetApple10, true);
    EXPECT_EQ(Stored(), "11,");
}

}  // namespace
