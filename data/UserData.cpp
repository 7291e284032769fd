/*
 * Reads and writes player data through the engine's preference store, and resets the run state
 * held in static members. Booleans are stored as the integers 1 and 0. ResetStatics leaves the
 * stored values alone.
 */
#include "data/UserData.h"

#include "engine/core/Engine.h"
#include "engine/prefs/Prefs.h"

namespace game {

namespace {
engine::Prefs& Store() { return engine::Engine::Current().prefs(); }
}  // namespace

void UserData::ResetStatics() {
    nowRoomNumber = 0;
    selectedItem = 0;
    isDetail = false;
    isDetail2 = false;
    showPopup = false;
    isAnimation = false;
    // Restarts at 1, like its declaration, while the other counters restart at 0.
    twitterTextNumber = 1;
    maxStage = 0;
    nowStage = 0;
    openStage = 0;
    correctAnswer = false;
    mangaNumber = 0;
    changeBGM = false;
}

bool UserData::GetFlag(const std::string& progress) { return Store().GetInt(progress, 0) == 1; }
void UserData::SetFlag(const std::string& progress, bool flag) { Store().SetInt(progress, flag ? 1 : 0); }
int UserData::GetInt(const std::string& name) { return Store().GetInt(name, 0); }
void UserData::SetInt(const std::string& name, int number) { Store().SetInt(name, number); }
int UserData::GetPlayCount() { return Store().GetInt("PlayCount", 0); }
// An absent count reads 0, so the first call stores 1.
void UserData::SetPlayCount() { Store().SetInt("PlayCount", GetPlayCount() + 1); }
bool UserData::IsGetNoReviewPopup() { return GetBool("GetNoReviewPopup", false); }
void UserData::SetGetNoReviewPopup(bool flag) { SetBool("GetNoReviewPopup", flag); }
std::string UserData::GetFlagModelData() { return Store().GetString("FlagModelData", ""); }
void UserData::SetFlagModelData(const std::string& saveData) { Store().SetString("FlagModelData", saveData); }
// The default goes in as 1 or 0, so an absent key gives it back. A stored value other than 1 reads
// false even when the default is true.
bool UserData::GetBool(const std::string& key, bool defalutValue) { return Store().GetInt(key, defalutValue ? 1 : 0) == 1; }
void UserData::SetBool(const std::string& key, bool value) { Store().SetInt(key, value ? 1 : 0); }

}  // namespace game
