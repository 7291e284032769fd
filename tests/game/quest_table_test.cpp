// The riddle table as built: its keys and rows, the placeholder and picture
// hint flags, the instructions, and the patterns of the accepted spellings
// that the exact answer check relies on.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <vector>

#include "data/QuestSetting.h"
#include "data/UserData.h"
#include "engine/text/Utf8.h"
#include "tests/game/GameTestSupport.h"

namespace {

using game::QuestSetting;
using game::QuestSettingBase;

// The reference leads into the row's own list, so the table must outlive it. A stage without a row
// throws from at() instead of giving an empty list.
const std::vector<std::string>& Answers(const QuestSetting& t, int stage) { return *t.questSetting.at(stage).answer; }

bool HasAsciiLetter(const std::string& s) {
    // The cast is needed because the character functions take values of unsigned char, and the
    // bytes of Japanese text can be negative as plain char. Those bytes are not letters in the
    // default locale, so "りぼん" gives false and "Ribon" true.
    return std::any_of(s.begin(), s.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; });
}

std::string Lower(std::string s) {
    // Working byte by byte is enough here: in the default locale the bytes of multi-byte
    // characters pass through unchanged, so a string mixing Japanese and Latin keeps its Japanese
    // part.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string Capitalised(std::string s) {
    // Lowering first makes the result independent of the case given: "RIBON" and "ribon" both
    // become "Ribon". The check for empty guards the access to the first character.
    s = Lower(s);
    if (!s.empty()) s[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(s[0])));
    return s;
}

// The comparison is exact, with no folding of case, width or kana, so a test sees precisely what
// is listed.
bool Contains(const std::vector<std::string>& v, const std::string& s) { return std::find(v.begin(), v.end(), s) != v.end(); }

// Every code point in [lo, hi] or the long vowel mark.
bool AllIn(const std::string& s, char32_t lo, char32_t hi) {
    // The range is one of code points, so the bytes must be decoded first. An empty string is
    // refused explicitly, because all_of is true for an empty range. The long vowel mark lies
    // outside both kana ranges and is used in words of either script.
    const std::u32string cps = engine::Utf8Decode(s);
    return !cps.empty() && std::all_of(cps.begin(), cps.end(), [&](char32_t c) { return (c >= lo && c <= hi) || c == U'ー'; });
}
// A spelling must be wholly in one script to count: "シコク" is katakana and "しこく" hiragana, while
// "張り込み" is neither because of its kanji.
bool IsKatakana(const std::string& s) { return AllIn(s, U'ァ', U'ヶ'); }
bool IsHiragana(const std::string& s) { return AllIn(s, U'ぁ', U'ゖ'); }

TEST(QuestTable, HasFiftyRowsKeyedByTheirStage) {
    const QuestSetting table;
    ASSERT_EQ(table.questSetting.size(), 50u);
    EXPECT_EQ(QuestSetting::RowCount(), 50);
    // The counter moves with the iteration, so the keys must come as 1, 2, 3 up to 50. A gap makes
    // the key where it occurs and those after it fail.
    int expected = 1;
    for (const auto& [key, row] : table.questSetting) {
        EXPECT_EQ(key, expected++);
        EXPECT_EQ(row.stageID, key);
        EXPECT_EQ(row.placeholderText, "答え") << key;
        // Row 41 is the single one with pictures for hints, and both flags must be set there and
        // clear elsewhere. Its hint texts are still required by the checks below.
        EXPECT_EQ(row.isHint1Image, key == 41) << key;
        EXPECT_EQ(row.isHint2Image, key == 41) << key;
        EXPECT_FALSE(row.hint1Text.empty()) << key;
        EXPECT_FALSE(row.hint2Text.empty()) << key;
    }
}

TEST(QuestTable, InstructionsOnlyWhereThePictureNeedsOne) {
    const std::set<int> empty = {1, 2, 3, 4, 8, 9, 11, 12, 13, 17, 19, 22, 23, 24, 26,
                                 27, 29, 30, 34, 35, 37, 39, 40, 42, 43, 44, 46, 48, 49};
    const std::set<int> instructed = {5, 6, 7, 10, 14, 15, 16, 18, 20, 21, 25, 28, 31, 32, 33, 36, 38, 41, 45, 47, 50};
    // A set drops repeated numbers, so the sizes catch a number typed twice. With 29 and 21 they
    // add up to the 50 rows.
    ASSERT_EQ(empty.size(), 29u);
    ASSERT_EQ(instructed.size(), 21u);
    const QuestSetting table;
    for (const auto& [key, row] : table.questSetting) {
        // The pair of checks makes the two sets complement each other: a stage listed in neither,
        // or in both, fails one of them whatever its text is.
        EXPECT_EQ(row.questText.empty(), empty.count(key) == 1) << key;
        EXPECT_EQ(!row.questText.empty(), instructed.count(key) == 1) << key;
    }
    // Row 7 stands for the instructions written over more than one line, whose line break must
    // survive in the table.
    EXPECT_NE(table.questSetting.at(7).questText.find('\n'), std::string::npos);
}

TEST(QuestTable, TextsAreCleanUtf8AndSpellingsHaveNoBlanks) {
    const QuestSetting table;
    // The last entry is the full-width space used in Japanese text, which looks like a gap but is
    // a different character from the first entry.
    const std::vector<std::string> blanks = {" ", "\t", "\n", "\r", "　"};
    for (const auto& [key, row] : table.questSetting) {
        for (const std::string* t : {&row.questText, &row.hint1Text, &row.hint2Text, &row.placeholderText}) {
            // Text that comes back unchanged from the sanitizer held nothing for it to repair.
            EXPECT_EQ(engine::Utf8Sanitized(*t), *t) << key;
        }
        // The set starts afresh for each row, so a spelling may be accepted by two riddles but not
        // listed twice in one.
        std::set<std::string> seen;
        for (const std::string& a : *row.answer) {
            EXPECT_FALSE(a.empty()) << key;
            EXPECT_EQ(engine::Utf8Sanitized(a), a) << key;
            for (const std::string& b : blanks) EXPECT_EQ(a.find(b), std::string::npos) << key << " [" << a << "]";
            EXPECT_TRUE(seen.insert(a).second) << key << " lists " << a << " twice";
        }
    }
}

TEST(QuestTable, SpellingCountsAndKanaForms) {
    const QuestSetting table;
    // The total catches a spelling added or lost in a row that still stays within the limits of 2
    // and 8.
    size_t total = 0;
    for (const auto& [key, row] : table.questSetting) {
        const auto& a = *row.answer;
        EXPECT_GE(a.size(), 2u) << key;
        EXPECT_LE(a.size(), 8u) << key;
        total += a.size();
        // The answer check is exact, so a player who types without converting to kanji needs the
        // kana form to be listed in each script.
        EXPECT_TRUE(std::any_of(a.begin(), a.end(), IsKatakana)) << key << " has no katakana form";
        EXPECT_TRUE(std::any_of(a.begin(), a.end(), IsHiragana)) << key << " has no hiragana form";
    }
    EXPECT_EQ(total, 195u);
    EXPECT_EQ(Answers(table, 1).size(), 5u);
    EXPECT_EQ(Answers(table, 30).size(), 7u);
}

TEST(QuestTable, RowsShownInFull) {
    const QuestSetting table;
    const QuestSettingBase& r1 = table.questSetting.at(1);
    EXPECT_EQ(r1.questText, "");
    EXPECT_EQ(r1.hint1Text, "「ま」「た」「ら」は始まり、「ほ」「よ」「の」は終わりの言葉です");
    EXPECT_EQ(r1.hint2Text, "五十音表を思い浮かべましょう");
    // Comparing vectors fixes the order as well as the contents, so moving a spelling within the
    // row fails too.
    EXPECT_EQ(*r1.answer, (std::vector<std::string>{"ハリコミ", "はりこみ", "張り込み", "張込み", "張込"}));
    const QuestSettingBase& r4 = table.questSetting.at(4);
    EXPECT_EQ(r4.hint1Text, "何かの頭文字です");
    EXPECT_EQ(r4.hint2Text, "日本地図を思い浮かべましょう");
    // This row holds eight spellings, the upper limit checked for the whole table.
    EXPECT_EQ(*r4.answer, (std::vector<std::string>{"4", "４", "四", "ヨン", "よん", "四国", "しこく", "シコク"}));
    const QuestSettingBase& r41 = table.questSetting.at(41);
    EXPECT_EQ(r41.questText, "矢印読め");
    EXPECT_EQ(r41.hint1Text, "色を言葉にしましょう");
    EXPECT_EQ(r41.hint2Text, "色を英語にして矢印の部分をよみましょう");
    EXPECT_EQ(*r41.answer, (std::vector<std::string>{"ribon", "Ribon", "RIBON", "リボン", "りぼん"}));
}

// A hint leads to the answer and leaves the last step to the player: no hint
// may write out any spelling the check accepts (Latin ones in any case).
TEST(QuestTable, NoHintSpellsItsOwnAnswer) {
    const QuestSetting table;
    for (const auto& [key, row] : table.questSetting) {
        for (const std::string* hint : {&row.hint1Text, &row.hint2Text}) {
            for (const std::string& a : *row.answer) {
                // Both sides are lowered, so a hint saying "RIBON" would fail against "ribon". The
                // search is for a substring, which makes short spellings strict: in row 4 a hint
                // may not contain "四" even inside a longer word.
                EXPECT_EQ(Lower(*hint).find(Lower(a)), std::string::npos) << key << ": the hint \"" << *hint << "\" spells " << a;
            }
        }
    }
}

TEST(QuestTable, LatinSpellingsInTheirThreeCasesOnly) {
    const std::set<int> latin = {8, 14, 17, 26, 35, 40, 41, 42, 49};
    const QuestSetting table;
    for (const auto& [key, row] : table.questSetting) {
        const auto& a = *row.answer;
        const bool any = std::any_of(a.begin(), a.end(), HasAsciiLetter);
        // The equality works in both directions: a Latin spelling in a row outside the set fails,
        // and so does a listed row that has lost its Latin spellings.
        EXPECT_EQ(any, latin.count(key) == 1) << key;
        for (const std::string& e : a) {
            if (!HasAsciiLetter(e)) continue;
            // The three allowed forms are derived from the entry itself. For "Ribon" they are
            // "ribon", "RIBON" and "Ribon", so an entry such as "rIbon" would match none of them.
            // The checks that follow make sure that one case is never listed without the others.
            const std::string l = Lower(e);
            EXPECT_TRUE(e == l || e == Upper(l) || e == Capitalised(l)) << key << ": " << e;
            EXPECT_TRUE(Contains(a, l)) << key << ": no lower case of " << e;
            EXPECT_TRUE(Contains(a, Upper(l))) << key << ": no upper case of " << e;
            // Row 26 is the exception and must not have the capitalised form. For the other Latin
            // rows the same expression demands it.
            EXPECT_EQ(Contains(a, Capitalised(l)), key != 26) << key << ": capitalised " << e;
        }
    }
}

TEST(QuestTable, NumbersInEveryWidthAndReading) {
    struct Case {
        int stage;
        std::vector<std::string> forms;
    };
    const Case cases[] = {{4, {"4", "４", "四", "ヨン", "よん"}}, {32, {"8", "８", "八", "ハチ", "はち"}}};
    const QuestSetting table;
    // Each form must be listed separately, because the exact check does not treat "4", "４" and "四"
    // as equal.
    for (const Case& c : cases) {
        for (const std::string& f : c.forms) EXPECT_TRUE(Contains(Answers(table, c.stage), f)) << c.stage << ": " << f;
    }
    for (const auto& [key, row] : table.questSetting) {
        // This looks for ASCII digits. A full-width "４" is made of several bytes, none of which
        // counts as a digit, so it does not make a row numeric by itself.
        const bool digits = std::any_of(row.answer->begin(), row.answer->end(), [](const std::string& s) {
            return std::any_of(s.begin(), s.end(), [](char ch) { return std::isdigit(static_cast<unsigned char>(ch)) != 0; });
        });
        EXPECT_EQ(digits, key == 4 || key == 32) << key;
    }
}

TEST(QuestTable, FullSizeTsuAcceptedForRowTen) {
    const QuestSetting table;
    // The small ッ and the full-size ツ are different characters, so both forms are listed for the
    // exact check, in each script.
    for (const char* f : {"キッテ", "きって", "キツテ", "きつて"}) EXPECT_TRUE(Contains(Answers(table, 10), f)) << f;
}

TEST(QuestTable, HandsOutCopiesThatShareTheAnswerList) {
    // The world supplies the journal that the log lines are counted in, so it has to exist before
    // the table is asked for a row.
    game_test::TestWorld w;
    game::UserData::nowStage = 12;
    const QuestSetting table;
    QuestSettingBase a = table.GetQuestData(12);
    const QuestSettingBase b = table.GetQuestData(12);
    EXPECT_EQ(a.stageID, 12);
    // Pointers are compared, not contents: the rows are copies, but both lead to the one list that
    // the table holds.
    EXPECT_EQ(a.answer.get(), b.answer.get());
    EXPECT_EQ(a.answer.get(), table.questSetting.at(12).answer.get());
    // The text belongs to the copy, so changing it must leave the table's row as it was.
    a.questText = "changed";
    EXPECT_NE(table.questSetting.at(12).questText, "changed");
    const auto logs = w.journal().Logs();
    // Each of the two calls logs once. The stage asked for and nowStage are both 12, so this does
    // not tell which of them the log prints.
    EXPECT_EQ(std::count(logs.begin(), logs.end(), "ステージ____12"), 2);

    // A stage without a row gives an empty row that accepts nothing.
    for (int stage : {0, 51, -3}) {
        const QuestSettingBase none = table.GetQuestData(stage);
        EXPECT_EQ(none.stageID, stage);
        // An ASSERT, since the next line dereferences the list. The pointer is present even
        // without a row, so a caller can search the list without a separate check.
        ASSERT_NE(none.answer, nullptr);
        EXPECT_TRUE(none.answer->empty());
        EXPECT_TRUE(none.questText.empty());
    }
}

}  // namespace
