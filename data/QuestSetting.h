#pragma once
// The riddle table: one row per stage (instruction, two hints, placeholder
// and every accepted answer spelling), built when its component is created
// on the object "QuestSetting" of the riddle scene.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Object.h"

namespace game {

// One riddle. A plain record; its answer list is made once and shared by
// every table and every copy handed out (it never changes).
struct QuestSettingBase {
    int stageID = 0;
    std::string questText;
    std::string hint1Text;
    bool isHint1Image = false;
    std::string hint2Text;
    bool isHint2Image = false;
    std::string placeholderText;
    std::shared_ptr<const std::vector<std::string>> answer = std::make_shared<const std::vector<std::string>>();
};

class QuestSetting final : public engine::Component {
    ENGINE_COMPONENT(QuestSetting)
public:
    std::map<int, QuestSettingBase> questSetting;

    QuestSetting();

    // A copy of the row of `_stageID` sharing the table's answer list. A
    // number without a row gives a row of that number with empty texts and
    // no accepted answer, and a log line.
    QuestSettingBase GetQuestData(int _stageID) const;
    // The number of rows (the last stage).
    int size() const { return static_cast<int>(questSetting.size()); }
    // The number of riddles of the game, without building a table.
    static int RowCount();
};

}  // namespace game
