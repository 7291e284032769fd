// The room-escape hint table: lookups by id and device language, the rules
// its Japanese rows follow, and the error for an id without a row.

#include <gtest/gtest.h>

#include <string>

#include "boot/Initializer.h"
#include "data/HintSetting.h"

namespace {

using game::HintSetting;
using game::HintSettingBase;
using game::Initializer;
using game::MissingHintError;

// The size is compared first because the subtraction is unsigned: with a tail longer than the
// string it would wrap to a huge position. An empty tail matches every string.
bool EndsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Compares bytes, which is enough for whole UTF-8 characters, as one character's bytes cannot
// match from the middle of another.
bool Contains(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

// Characters of a UTF-8 string (every byte that does not continue a sequence).
size_t Chars(const std::string& s) {
    size_t n = 0;
    // Continuation bytes have 10 as their top two bits. あ is E3 81 82, so the first byte counts
    // and the other two do not, which gives 1.
    for (unsigned char c : s) n += (c & 0xC0u) != 0x80u ? 1 : 0;
    return n;
}

// The language is static and shared by the whole test program. It is saved before each test and
// put back afterwards, also when an assertion ends the test early.
class HintTableTest : public ::testing::Test {
protected:
    void SetUp() override { saved = Initializer::language; }
    void TearDown() override { Initializer::language = saved; }
    std::string saved;
};

TEST_F(HintTableTest, JapaneseRowsGiveTheirTexts) {
    Initializer::language = "Japanese";
    struct Row {
        int id = 0;
        const char* first = "";
        const char* second = "";
        const char* answer = "";
    };
    const Row rows[] = {
        {1, "ネコがいる部屋の棚の上の魔女人形が一体足りないようです",
         "本棚の一番下の本を右に移動すると小さな扉が現れます。ドアノブの代わりになるようなものはありませんか？",
         "小人の絵画の右上にクローバーの押ピンが刺さってます。これをドアに使用して扉を開き、魔女人形を入手しましょう"},
        {3, "階段がある部屋の壁の小窓の謎を解きましょう", "パネルと同じ絵柄のものをどこかで見ませんでしたか？",
         "3枚のカードが、壁の額縁、階段の上、床にあります。そのカードの絵柄を高さの順に並べましょう。答えは上から蝙蝠→帽子→猫"},
    };
    for (const Row& r : rows) {
        const HintSettingBase h = HintSetting::GetHintData(r.id);
        EXPECT_EQ(h.hintFirst, r.first) << r.id;
        EXPECT_EQ(h.hintSecond, r.second) << r.id;
        EXPECT_EQ(h.answer, r.answer) << r.id;
    }
}

TEST_F(HintTableTest, EveryJapaneseRowFollowsTheTableRules) {
    Initializer::language = "Japanese";
    // The loop below runs over ids 1 to 11, so the size has to be settled before it starts.
    ASSERT_EQ(HintSetting::hintSetting().size(), 11u);
    EXPECT_TRUE(HintSetting::hintSetting_Overseas().empty());
    for (int id = 1; id <= 11; ++id) {
        SCOPED_TRACE(id);
        const HintSettingBase h = HintSetting::GetHintData(id);
        for (const std::string* text : {&h.hintFirst, &h.hintSecond, &h.answer}) {
            EXPECT_FALSE(Contains(*text, "\n"));
            EXPECT_GE(Chars(*text), 10u);
            EXPECT_LE(Chars(*text), 160u);
        }
        // Compares two truth values, so the rule holds both ways: row 1 must not end like the
        // others.
        EXPECT_EQ(EndsWith(h.hintFirst, "ましょう"), id != 1);
        const bool question = id == 1 || id == 2 || id == 3 || id == 5 || id == 7 || id == 11;
        // Ids 9 and 10 are in neither list, so their second hints must end neither as a question
        // nor as a suggestion.
        const bool suggestion = id == 4 || id == 6 || id == 8;
        EXPECT_EQ(EndsWith(h.hintSecond, "？"), question);
        EXPECT_EQ(EndsWith(h.hintSecond, "ましょう"), suggestion);
        const bool code = id == 3 || id == 4 || id == 5 || id == 7 || id == 8 || id == 11;
        EXPECT_EQ(Contains(h.answer, "答えは"), code);
    }
    EXPECT_TRUE(EndsWith(HintSetting::GetHintData(8).answer, "03:00もしくは15:00"));
}

TEST_F(HintTableTest, IdWithoutARowIsAnErrorNamingTheId) {
    struct Case {
        const char* language = "";
        int id = 0;
    };
    const Case cases[] = {
        {"Japanese", 0}, {"Japanese", 12}, {"Japanese", -1},
        // The overseas table has no rows: every id is missing.
        {"English", 1}, {"English", 11}, {"English", 0}, {"japanese", 1}, {"JAPANESE", 5}, {"", 3}, {"Japanese ", 1},
    };
    for (const Case& c : cases) {
        Initializer::language = c.language;
        SCOPED_TRACE(std::string(c.language) + " " + std::to_string(c.id));
        try {
            HintSetting::GetHintData(c.id);
            // Reached only if the lookup returned, since the error would have left the block.
            ADD_FAILURE() << "no error";
        } catch (const MissingHintError& e) {
            EXPECT_EQ(e.hintID(), c.id);
            // The blank after the number keeps a shorter id from matching a longer one: "hint 1 "
            // is not found in "hint 12 ".
            EXPECT_TRUE(Contains(e.what(), "hint " + std::to_string(c.id) + " ")) << e.what();
        }
    }
}

TEST_F(HintTableTest, EveryLookupHandsOutItsOwnRecord) {
    Initializer::language = "Japanese";
    HintSettingBase first = HintSetting::GetHintData(5);
    // Copied before the record is changed, so there is an untouched text to compare with.
    const std::string original = first.answer;
    first.answer = "changed";
    first.hintFirst.clear();
    const HintSettingBase second = HintSetting::GetHintData(5);
    EXPECT_EQ(second.answer, original);
    EXPECT_FALSE(second.hintFirst.empty());
    // Looks into the table as well, so a change that reached the stored row would show even if
    // later lookups were served from elsewhere.
    EXPECT_EQ(HintSetting::hintSetting().at(5).answer, original);
}

}  // namespace
