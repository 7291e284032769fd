#pragma once
// Saved player data (typed accessors over the preference store) and the run
// state that carries the current stage and a few guards between scenes.

#include <string>

namespace game {

class UserData {
public:
    // Run state, alive for the process and never saved.
    static inline int nowRoomNumber = 0;
    static inline int selectedItem = 0;
    static inline bool isDetail = false;
    static inline bool isDetail2 = false;
    static inline bool showPopup = false;
    static inline bool isAnimation = false;
    static inline int twitterTextNumber = 1;
    static inline int maxStage = 0;
    static inline int nowStage = 0;
    static inline int openStage = 0;
    static inline bool correctAnswer = false;
    static inline int mangaNumber = 0;
    static inline bool changeBGM = false;

    // A flag reads true only when it holds exactly 1; absent reads false.
    static bool GetFlag(const std::string& progress);
    static void SetFlag(const std::string& progress, bool flag = true);
    static int GetInt(const std::string& name);
    static void SetInt(const std::string& name, int number);
    static int GetPlayCount();
    // Counts up by one.
    static void SetPlayCount();
    static bool IsGetNoReviewPopup();
    static void SetGetNoReviewPopup(bool flag = true);
    static std::string GetFlagModelData();
    static void SetFlagModelData(const std::string& saveData);

    // Keys built from a stage number, in decimal without leading zeros.
    static std::string HintFirstOpenKey(int stage) { return "HintFirstOpen_" + std::to_string(stage); }
    static std::string HintSecondOpenKey(int stage) { return "HintSecondOpen_" + std::to_string(stage); }

    static void ResetStatics();

private:
    static bool GetBool(const std::string& key, bool defalutValue);
    static void SetBool(const std::string& key, bool value);
};

}  // namespace game
