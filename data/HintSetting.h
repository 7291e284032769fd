#pragma once
// The hint table of the room-escape layer: three-step hints (objective,
// nudge, full answer) by hint id, in a Japanese and an overseas variant
// chosen by the device language. Built once for the process on first use.

#include <map>
#include <stdexcept>
#include <string>

#include "engine/core/Object.h"

namespace game {

// One hint row. A plain record; every lookup hands out a fresh copy.
struct HintSettingBase {
    std::string hintFirst;
    std::string hintSecond;
    std::string answer;
};

// Thrown by GetHintData for an id that the selected table does not hold.
class MissingHintError final : public std::out_of_range {
public:
    MissingHintError(int hintID, const std::string& table);
    int hintID() const { return hintID_; }

private:
    int hintID_ = 0;
};

class HintSetting final : public engine::Component {
    ENGINE_COMPONENT(HintSetting)
public:
    // The Japanese rows, ids 1 to 11.
    static const std::map<int, HintSettingBase>& hintSetting();
    // The overseas rows: none yet.
    static const std::map<int, HintSettingBase>& hintSetting_Overseas();

    // A copy of row `hintID` of the Japanese table when Initializer::language
    // is exactly "Japanese", of the overseas table otherwise. Throws
    // MissingHintError (naming the id) when that table has no such row.
    static HintSettingBase GetHintData(int hintID);
};

}  // namespace game
