#include "data/QuestSetting.h"

#include "data/UserData.h"
#include "engine/core/Engine.h"

namespace game {

namespace {

// One row as the content file writes it.
struct QuestRow {
    int stageID = 0;
    const char* questText = "";
    const char* hint1Text = "";
    bool isHint1Image = false;
    const char* hint2Text = "";
    bool isHint2Image = false;
    const char* placeholderText = "";
    std::vector<std::string> answer;
};

const std::vector<QuestRow>& Rows() {
    static const std::vector<QuestRow> rows = {
#include "data/quest_rows.inc"
    };
    return rows;
}

}  // namespace

QuestSetting::QuestSetting() {
    for (const QuestRow& r : Rows()) {
        QuestSettingBase row;
        row.stageID = r.stageID;
        row.questText = r.questText;
        row.hint1Text = r.hint1Text;
        row.isHint1Image = r.isHint1Image;
        row.hint2Text = r.hint2Text;
        row.isHint2Image = r.isHint2Image;
        row.placeholderText = r.placeholderText;
        row.answer = std::make_shared<const std::vector<std::string>>(r.answer);
        questSetting.emplace(r.stageID, std::move(row));
    }
}

int QuestSetting::RowCount() { return static_cast<int>(Rows().size()); }

QuestSettingBase QuestSetting::GetQuestData(int _stageID) const {
    engine::Engine::Current().Log("ステージ____" + std::to_string(UserData::nowStage));
    const auto it = questSetting.find(_stageID);
    if (it == questSetting.end()) {
        engine::Engine::Current().Log("QuestSetting: no row for stage " + std::to_string(_stageID));
        QuestSettingBase none;
        none.stageID = _stageID;
        return none;
    }
    return it->second;
}

}  // namespace game
