// Romaji typed into the answer field and turned into kana as it is typed:
// spellings, ん and っ, ー, katakana, pass-through, the pending tail,
// backspace, and noise.

#include "engine/text/Romaji.h"

#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <string>
#include <string_view>

#include "engine/text/Utf8.h"

namespace {

using engine::RomajiConverter;
using Kana = RomajiConverter::Kana;

struct Case {
    const char* romaji;
    const char* kana;
};

void PrintTo(const Case& c, std::ostream* os) { *os << '"' << c.romaji << "\" -> \"" << c.kana << '"'; }

std::string Encode(char32_t c) { return engine::Utf8Encode(std::u32string_view(&c, 1)); }

// Types `romaji` one character at a time, as the answer field does, and
// flushes. After every character, nothing committed may be rewritten and the
// pending tail must be the end of what was typed, shown as typed.
std::string TypeByHand(std::string_view romaji, Kana kana) {
    RomajiConverter converter(kana);
    std::string typed;
    for (char32_t c : engine::Utf8Decode(romaji)) {
        const std::string before = converter.committed();
        converter.Type(c);
        typed += Encode(c);
        EXPECT_TRUE(converter.committed().starts_with(before))
            << "typing \"" << typed << "\" rewrote \"" << before << "\" into \"" << converter.committed() << '"';
        EXPECT_TRUE(typed.ends_with(converter.pending()))
            << "pending \"" << converter.pending() << "\" is not the end of \"" << typed << '"';
    }
    converter.Flush();
    EXPECT_EQ(converter.pending(), "");
    return converter.committed();
}

// Each case converted as a whole string and typed by hand, with the same result.
class RomajiHiragana : public testing::TestWithParam<Case> {};

TEST_P(RomajiHiragana, Converts) {
    EXPECT_EQ(engine::ToKana(GetParam().romaji), GetParam().kana);
    EXPECT_EQ(TypeByHand(GetParam().romaji, Kana::Hiragana), GetParam().kana);
}

class RomajiKatakana : public testing::TestWithParam<Case> {};

TEST_P(RomajiKatakana, Converts) {
    EXPECT_EQ(engine::ToKana(GetParam().romaji, Kana::Katakana), GetParam().kana);
    EXPECT_EQ(TypeByHand(GetParam().romaji, Kana::Katakana), GetParam().kana);
}

const Case kSyllables[] = {
    {"aiueo", "あいうえお"},
    {"kakikukeko", "かきくけこ"},
    {"sashisuseso", "さしすせそ"},
    {"tachitsuteto", "たちつてと"},
    {"naninuneno", "なにぬねの"},
    {"hahifuheho", "はひふへほ"},
    {"mamimumemo", "まみむめも"},
    {"yayuyo", "やゆよ"},
    {"rarirurero", "らりるれろ"},
    {"wawo", "わを"},
    {"gagigugego", "がぎぐげご"},
    {"zajizuzezo", "ざじずぜぞ"},
    {"dadidudedo", "だぢづでど"},
    {"babibubebo", "ばびぶべぼ"},
    {"papipupepo", "ぱぴぷぺぽ"},
};
INSTANTIATE_TEST_SUITE_P(RomajiSyllables, RomajiHiragana, testing::ValuesIn(kSyllables));

const Case kYouon[] = {
    {"kyakyukyo", "きゃきゅきょ"},
    {"shashusho", "しゃしゅしょ"},
    {"chachucho", "ちゃちゅちょ"},
    {"nyanyunyo", "にゃにゅにょ"},
    {"hyahyuhyo", "ひゃひゅひょ"},
    {"myamyumyo", "みゃみゅみょ"},
    {"ryaryuryo", "りゃりゅりょ"},
    {"gyagyugyo", "ぎゃぎゅぎょ"},
    {"jajujo", "じゃじゅじょ"},
    {"byabyubyo", "びゃびゅびょ"},
    {"pyapyupyo", "ぴゃぴゅぴょ"},
    {"dyadyudyo", "ぢゃぢゅぢょ"},
    // Sounds of loanwords.
    {"jeshecheye", "じぇしぇちぇいぇ"},
    {"fafifefo", "ふぁふぃふぇふぉ"},
    {"thi", "てぃ"},
    {"dhi", "でぃ"},
    {"wiwe", "うぃうぇ"},
    {"vavivuvevo", "ゔぁゔぃゔゔぇゔぉ"},
    {"tsa", "つぁ"},
};
INSTANTIATE_TEST_SUITE_P(RomajiYouon, RomajiHiragana, testing::ValuesIn(kYouon));

// Kunrei and other spellings give the same kana as Hepburn.
const Case kAlternativeSpellings[] = {
    {"si", "し"},
    {"ti", "ち"},
    {"tu", "つ"},
    {"hu", "ふ"},
    {"zi", "じ"},
    {"syasyusyo", "しゃしゅしょ"},
    {"tyatyutyo", "ちゃちゅちょ"},
    {"cya", "ちゃ"},
    {"jya", "じゃ"},
    {"zyazyuzyo", "じゃじゅじょ"},
    {"tikatetu", "ちかてつ"},
    {"huzisan", "ふじさん"},
    // c as k before a, u, o and as s before i, e.
    {"cacicuceco", "かしくせこ"},
};
INSTANTIATE_TEST_SUITE_P(RomajiAlternativeSpellings, RomajiHiragana, testing::ValuesIn(kAlternativeSpellings));

const Case kSyllabicN[] = {
    {"konnichiha", "こんにちは"},
    {"annai", "あんない"},
    // n before y is the consonant of the syllable; n' keeps it apart.
    {"kinyou", "きにょう"},
    {"kin'you", "きんよう"},
    {"tenin", "てにん"},
    {"ten'in", "てんいん"},
    {"n'a", "んあ"},
    {"n'", "ん"},
    {"nn", "ん"},
    {"hon", "ほん"},
    {"kantan", "かんたん"},
    {"sanpo", "さんぽ"},
    {"konwa", "こんわ"},
    {"konbanha", "こんばんは"},
    // After "nn", a consonant drops the second n; a vowel or y takes it.
    {"konnbanha", "こんばんは"},
    {"onnna", "おんな"},
    {"konnyaku", "こんにゃく"},
    {"kinnyou", "きんにょう"},
    // The apostrophe after "nn" is consumed as after a single n.
    {"kinn'you", "きんよう"},
    {"nnn", "んん"},
    {"nx", "んx"},
};
INSTANTIATE_TEST_SUITE_P(RomajiSyllabicN, RomajiHiragana, testing::ValuesIn(kSyllabicN));

// A doubled consonant gives っ and starts the next syllable; n is the one
// consonant that does not (see the ん cases). Some of these spellings are
// unusual, but that is what the common input methods make of them.
const Case kSmallTsu[] = {
    {"kakko", "かっこ"},
    {"kkya", "っきゃ"},
    {"kissa", "きっさ"},
    {"zasshi", "ざっし"},
    {"kitte", "きって"},
    {"mittsu", "みっつ"},
    {"ippai", "いっぱい"},
    {"macchi", "まっち"},
    {"matcha", "まっちゃ"},
    {"baggu", "ばっぐ"},
    {"pizza", "ぴっざ"},
    {"beddo", "べっど"},
    {"hobbii", "ほっびい"},
    {"koffi", "こっふぃ"},
    {"ahha", "あっは"},
    {"bajji", "ばっじ"},
    {"summo", "すっも"},
    {"arra", "あっら"},
    {"awwa", "あっわ"},
    {"ayya", "あっや"},
    {"avvu", "あっゔ"},
    {"lla", "っぁ"},
    {"xxtu", "っっ"},
    // q starts no syllable, so it is never held and never doubled.
    {"qq", "qq"},
    // A doubled consonant left at the end keeps its last letter.
    {"kk", "っk"},
    // Doubled vowels are two syllables.
    {"ookii", "おおきい"},
};
INSTANTIATE_TEST_SUITE_P(RomajiSmallTsu, RomajiHiragana, testing::ValuesIn(kSmallTsu));

const Case kSmallKana[] = {
    {"lalilulelo", "ぁぃぅぇぉ"},
    {"xaxixuxexo", "ぁぃぅぇぉ"},
    {"ltu", "っ"},
    {"ltsu", "っ"},
    {"xtu", "っ"},
    {"xtsu", "っ"},
    {"lyalyulyo", "ゃゅょ"},
    {"xyaxyuxyo", "ゃゅょ"},
    {"lwa", "ゎ"},
    {"xkalke", "ゕゖ"},
};
INSTANTIATE_TEST_SUITE_P(RomajiSmallKana, RomajiHiragana, testing::ValuesIn(kSmallKana));

const Case kLongVowel[] = {
    {"ra-men", "らーめん"},
    {"-", "ー"},
    {"--", "ーー"},
    {"n-", "んー"},
    // A tail that is not a syllable yet stays as typed before the mark.
    {"k-", "kー"},
};
INSTANTIATE_TEST_SUITE_P(RomajiLongVowel, RomajiHiragana, testing::ValuesIn(kLongVowel));

// Upper case converts as lower case; what stays latin keeps its case.
const Case kUpperCase[] = {
    {"KONNICHIHA", "こんにちは"},
    {"Kyo", "きょ"},
    {"sHi", "し"},
    {"KIN'YOU", "きんよう"},
    {"AnNai", "あんない"},
    {"N", "ん"},
    {"KK", "っK"},
    {"Qa", "Qあ"},
};
INSTANTIATE_TEST_SUITE_P(RomajiUpperCase, RomajiHiragana, testing::ValuesIn(kUpperCase));

const Case kPassThrough[] = {
    {"2ka", "2か"},
    {"ka3", "か3"},
    {"k3", "k3"},
    {"n3", "ん3"},
    {"nn1", "ん1"},
    {"あka", "あか"},
    {"kあ", "kあ"},
    {"nあ", "んあ"},
    {"ka ki", "か き"},
    {"ka!?", "か!?"},
    {"ka🐱", "か🐱"},
    // An apostrophe not closing an n is ordinary punctuation.
    {"a'i", "あ'い"},
    {"k'", "k'"},
    // Bytes that are not UTF-8 arrive replaced.
    {"ka\xff" "ki", "か\xEF\xBF\xBD" "き"},
};
INSTANTIATE_TEST_SUITE_P(RomajiPassThrough, RomajiHiragana, testing::ValuesIn(kPassThrough));

// A tail that cannot become a syllable gives up its first letter as typed
// and the rest is converted on.
const Case kUnknown[] = {
    {"q", "q"},
    {"qa", "qあ"},
    {"x", "x"},
    {"xqa", "xqあ"},
    {"kq", "kq"},
    {"ky", "ky"},
    {"kyx", "kyx"},
    {"shta", "shた"},
    {"wyo", "wよ"},
};
INSTANTIATE_TEST_SUITE_P(RomajiUnknown, RomajiHiragana, testing::ValuesIn(kUnknown));

const Case kKatakana[] = {
    {"ribon", "リボン"},
    {"ri-bon", "リーボン"},
    {"konpyu-ta-", "コンピューター"},
    {"kitto", "キット"},
    {"kin'you", "キンヨウ"},
    {"vu", "ヴ"},
    {"vaiorin", "ヴァイオリン"},
    {"fa", "ファ"},
    {"wo", "ヲ"},
    {"xkalke", "ヵヶ"},
    {"k1", "k1"},
};
INSTANTIATE_TEST_SUITE_P(RomajiKatakanaWords, RomajiKatakana, testing::ValuesIn(kKatakana));

class RomajiTyping : public testing::Test {
protected:
    void TypeAll(std::string_view s) {
        for (char32_t c : engine::Utf8Decode(s)) converter.Type(c);
    }
    RomajiConverter converter;
};

TEST_F(RomajiTyping, PendingTailIsShownAsLatinUntilResolved) {
    TypeAll("ho");
    EXPECT_EQ(converter.committed(), "ほ");
    EXPECT_EQ(converter.pending(), "");
    TypeAll("n");
    EXPECT_EQ(converter.committed(), "ほ");
    EXPECT_EQ(converter.pending(), "n");
    EXPECT_EQ(converter.Text(), "ほn");
    TypeAll("k");
    EXPECT_EQ(converter.committed(), "ほん");
    EXPECT_EQ(converter.pending(), "k");
    TypeAll("Y");
    EXPECT_EQ(converter.Text(), "ほんkY");
    TypeAll("o");
    EXPECT_EQ(converter.Text(), "ほんきょ");
    EXPECT_EQ(converter.pending(), "");
}

TEST_F(RomajiTyping, TrailingNBecomesNOnlyAtFlush) {
    TypeAll("hon");
    EXPECT_EQ(converter.Text(), "ほn");
    converter.Flush();
    EXPECT_EQ(converter.Text(), "ほん");
    EXPECT_EQ(converter.pending(), "");
}

TEST_F(RomajiTyping, DoubleNShowsOneNAndMayStillLendItsN) {
    TypeAll("nn");
    EXPECT_EQ(converter.Text(), "ん");
    EXPECT_EQ(converter.pending(), "");
    TypeAll("a");
    EXPECT_EQ(converter.Text(), "んな");
}

TEST_F(RomajiTyping, BackspaceTakesPendingLettersThenCommittedCharacters) {
    TypeAll("kakyak");
    EXPECT_EQ(converter.Text(), "かきゃk");
    converter.Backspace();
    EXPECT_EQ(converter.Text(), "かきゃ");
    converter.Backspace();
    EXPECT_EQ(converter.Text(), "かき");
    TypeAll("ky");
    converter.Backspace();
    EXPECT_EQ(converter.pending(), "k");
    TypeAll("o");
    EXPECT_EQ(converter.Text(), "かきこ");
    converter.Backspace();
    converter.Backspace();
    converter.Backspace();
    EXPECT_EQ(converter.Text(), "");
    converter.Backspace();
    EXPECT_EQ(converter.Text(), "");
}

TEST_F(RomajiTyping, BackspacedNLeavesNothingBehind) {
    // The pending n is gone: the vowel stands alone.
    TypeAll("kan");
    converter.Backspace();
    TypeAll("a");
    EXPECT_EQ(converter.Text(), "かあ");
    // The ん of "nn" goes with the n held behind it.
    converter.Reset();
    TypeAll("nn");
    converter.Backspace();
    EXPECT_EQ(converter.Text(), "");
    TypeAll("a");
    EXPECT_EQ(converter.Text(), "あ");
}

TEST_F(RomajiTyping, BackspaceRemovesAWholeCharacter) {
    converter.Reset("ねこ🐱");
    converter.Backspace();
    EXPECT_EQ(converter.Text(), "ねこ");
    converter.Backspace();
    EXPECT_EQ(converter.Text(), "ね");
}

TEST_F(RomajiTyping, ResetStartsFromGivenTextWithNothingPending) {
    TypeAll("k");
    converter.Reset("ねこ");
    EXPECT_EQ(converter.pending(), "");
    TypeAll("de");
    EXPECT_EQ(converter.Text(), "ねこで");
    converter.Reset("a\xff");
    EXPECT_EQ(converter.committed(), "a\xEF\xBF\xBD");
    converter.Reset();
    EXPECT_EQ(converter.Text(), "");
}

TEST_F(RomajiTyping, KanaModeAppliesFromTheSwitchOn) {
    TypeAll("kak");
    converter.SetKana(Kana::Katakana);
    TypeAll("an");
    EXPECT_EQ(converter.Text(), "かカn");
    converter.Flush();
    EXPECT_EQ(converter.Text(), "かカン");
    converter.SetKana(Kana::Hiragana);
    TypeAll("-ne");
    EXPECT_EQ(converter.Text(), "かカンーね");
}

// Random typing, backspaces, flushes, mode switches and resets: the text
// stays valid UTF-8, the pending tail stays short latin letters, committed
// text is never rewritten by typing, and a backspace takes exactly one shown
// character.
TEST(RomajiNoise, NeverStuckAndAlwaysValidUtf8) {
    std::mt19937 rng(20240611u);
    RomajiConverter converter;
    for (int step = 0; step < 50000; ++step) {
        const std::string committedBefore = converter.committed();
        const size_t shownBefore = engine::Utf8Length(converter.Text());
        const unsigned roll = rng() % 100u;
        bool typed = false;
        bool erased = false;
        if (roll < 55u) {
            // Letters, mostly lower case, with n and vowels weighted up.
            const std::string_view letters = "abcdefghijklmnopqrstuvwxyznnnaaiiuueeooAKNSTY";
            converter.Type(static_cast<unsigned char>(letters[rng() % letters.size()]));
            typed = true;
        } else if (roll < 75u) {
            converter.Type(static_cast<char32_t>(rng() % 128u));
            typed = true;
        } else if (roll < 85u) {
            // Any value, including surrogates and values past U+10FFFF.
            converter.Type(static_cast<char32_t>(rng() % 0x120000u));
            typed = true;
        } else if (roll < 95u) {
            converter.Backspace();
            erased = true;
        } else if (roll < 97u) {
            converter.Flush();
            EXPECT_EQ(converter.pending(), "");
        } else if (roll < 99u) {
            converter.SetKana(rng() % 2u == 0u ? Kana::Hiragana : Kana::Katakana);
        } else {
            std::string bytes;
            for (unsigned k = rng() % 8u; k > 0u; --k) bytes.push_back(static_cast<char>(rng() % 256u));
            converter.Reset(bytes);
        }

        const std::string text = converter.Text();
        ASSERT_EQ(engine::Utf8Sanitized(text), text) << "step " << step;
        ASSERT_LE(converter.pending().size(), 3u) << "step " << step << ": stuck on \"" << converter.pending() << '"';
        for (char c : converter.pending()) {
            ASSERT_TRUE((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) << "step " << step;
        }
        if (typed) {
            ASSERT_TRUE(converter.committed().starts_with(committedBefore)) << "step " << step;
        }
        if (erased) {
            ASSERT_EQ(engine::Utf8Length(text), shownBefore == 0 ? 0 : shownBefore - 1) << "step " << step;
        }
    }
}

}  // namespace
