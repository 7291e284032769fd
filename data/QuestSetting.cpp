#include "data/QuestSetting.h"

#include <initializer_list>
#include <iterator>
#include <string_view>

#include "data/UserData.h"
#include "engine/core/Engine.h"

namespace game {

namespace {

// One row as the content file writes it: constant data, read where it lies.
// Its texts know their lengths: copying them measures nothing.
struct QuestRow {
    int stageID = 0;
    std::string_view questText;
    std::string_view hint1Text;
    bool isHint1Image = false;
    std::string_view hint2Text;
    bool isHint2Image = false;
    std::string_view placeholderText;
    std::initializer_list<const char*> answer;
};

constexpr QuestRow kRows[] = {
#include "data/quest_rows.inc"
};

// The accepted answers of each row, made once and shared by every table:
// they never change.
const std::vector<std::shared_ptr<const std::vector<std::string>>>& Answers() {
    static const auto answers = [] {
        std::vector<std::shared_ptr<const std::vector<std::string>>> all;
        all.reserve(std::size(kRows));
        for (const QuestRow& r : kRows) {
            all.push_back(std::make_shared<const std::vector<std::string>>(r.answer.begin(), r.answer.end()));
        }
        return all;
    }();
    return answers;
}

}  // namespace

QuestSetting::QuestSetting() {
    const auto& answers = Answers();
    for (size_t i = 0; i < std::size(kRows); ++i) {
        const QuestRow& r = kRows[i];
        // Every member given: no empty answer list is made only to be replaced.
        questSetting.emplace(r.stageID, QuestSettingBase{.stageID = r.stageID,
                                                         .questText = std::string(r.questText),
                                                         .hint1Text = std::string(r.hint1Text),
                                                         .isHint1Image = r.isHint1Image,
                                                         .hint2Text = std::string(r.hint2Text),
                                                         .isHint2Image = r.isHint2Image,
                                                         .placeholderText = std::string(r.placeholderText),
                                                         .answer = answers[i]});
    }
}

int QuestSetting::RowCount() { return static_cast<int>(std::size(kRows)); }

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
