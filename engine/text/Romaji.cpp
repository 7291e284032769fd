#include "engine/text/Romaji.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "engine/text/Utf8.h"

namespace engine {

namespace {

struct Syllable {
    std::string_view romaji;
    std::u32string_view kana;
};

// Every spelling that makes kana, given in hiragana. No spelling is the start
// of a longer one, so a match is final the moment its last letter is typed.
// The lone n, doubled consonants and "tch" are handled outside the table.
constexpr Syllable kSyllables[] = {
    {"a", U"あ"}, {"i", U"い"}, {"u", U"う"}, {"e", U"え"}, {"o", U"お"},

    {"ka", U"か"}, {"ki", U"き"}, {"ku", U"く"}, {"ke", U"け"}, {"ko", U"こ"},
    {"kya", U"きゃ"}, {"kyi", U"きぃ"}, {"kyu", U"きゅ"}, {"kye", U"きぇ"}, {"kyo", U"きょ"},
    {"ga", U"が"}, {"gi", U"ぎ"}, {"gu", U"ぐ"}, {"ge", U"げ"}, {"go", U"ご"},
    {"gya", U"ぎゃ"}, {"gyi", U"ぎぃ"}, {"gyu", U"ぎゅ"}, {"gye", U"ぎぇ"}, {"gyo", U"ぎょ"},

    {"sa", U"さ"}, {"si", U"し"}, {"su", U"す"}, {"se", U"せ"}, {"so", U"そ"},
    {"sya", U"しゃ"}, {"syi", U"しぃ"}, {"syu", U"しゅ"}, {"sye", U"しぇ"}, {"syo", U"しょ"},
    {"sha", U"しゃ"}, {"shi", U"し"}, {"shu", U"しゅ"}, {"she", U"しぇ"}, {"sho", U"しょ"},
    {"za", U"ざ"}, {"zi", U"じ"}, {"zu", U"ず"}, {"ze", U"ぜ"}, {"zo", U"ぞ"},
    {"zya", U"じゃ"}, {"zyi", U"じぃ"}, {"zyu", U"じゅ"}, {"zye", U"じぇ"}, {"zyo", U"じょ"},
    {"ja", U"じゃ"}, {"ji", U"じ"}, {"ju", U"じゅ"}, {"je", U"じぇ"}, {"jo", U"じょ"},
    {"jya", U"じゃ"}, {"jyi", U"じぃ"}, {"jyu", U"じゅ"}, {"jye", U"じぇ"}, {"jyo", U"じょ"},

    {"ta", U"た"}, {"ti", U"ち"}, {"tu", U"つ"}, {"te", U"て"}, {"to", U"と"},
    {"tya", U"ちゃ"}, {"tyi", U"ちぃ"}, {"tyu", U"ちゅ"}, {"tye", U"ちぇ"}, {"tyo", U"ちょ"},
    {"cha", U"ちゃ"}, {"chi", U"ち"}, {"chu", U"ちゅ"}, {"che", U"ちぇ"}, {"cho", U"ちょ"},
    {"cya", U"ちゃ"}, {"cyi", U"ちぃ"}, {"cyu", U"ちゅ"}, {"cye", U"ちぇ"}, {"cyo", U"ちょ"},
    {"tsa", U"つぁ"}, {"tsi", U"つぃ"}, {"tsu", U"つ"}, {"tse", U"つぇ"}, {"tso", U"つぉ"},
    {"tha", U"てゃ"}, {"thi", U"てぃ"}, {"thu", U"てゅ"}, {"the", U"てぇ"}, {"tho", U"てょ"},
    {"twu", U"とぅ"},
    {"da", U"だ"}, {"di", U"ぢ"}, {"du", U"づ"}, {"de", U"で"}, {"do", U"ど"},
    {"dya", U"ぢゃ"}, {"dyi", U"ぢぃ"}, {"dyu", U"ぢゅ"}, {"dye", U"ぢぇ"}, {"dyo", U"ぢょ"},
    {"dha", U"でゃ"}, {"dhi", U"でぃ"}, {"dhu", U"でゅ"}, {"dhe", U"でぇ"}, {"dho", U"でょ"},
    {"dwu", U"どぅ"},

    // c before a, u, o sounds as k and before i, e as s.
    {"ca", U"か"}, {"ci", U"し"}, {"cu", U"く"}, {"ce", U"せ"}, {"co", U"こ"},

    {"na", U"な"}, {"ni", U"に"}, {"nu", U"ぬ"}, {"ne", U"ね"}, {"no", U"の"},
    {"nya", U"にゃ"}, {"nyi", U"にぃ"}, {"nyu", U"にゅ"}, {"nye", U"にぇ"}, {"nyo", U"にょ"},

    {"ha", U"は"}, {"hi", U"ひ"}, {"hu", U"ふ"}, {"he", U"へ"}, {"ho", U"ほ"},
    {"hya", U"ひゃ"}, {"hyi", U"ひぃ"}, {"hyu", U"ひゅ"}, {"hye", U"ひぇ"}, {"hyo", U"ひょ"},
    {"fa", U"ふぁ"}, {"fi", U"ふぃ"}, {"fu", U"ふ"}, {"fe", U"ふぇ"}, {"fo", U"ふぉ"},
    {"fya", U"ふゃ"}, {"fyu", U"ふゅ"}, {"fyo", U"ふょ"},
    {"ba", U"ば"}, {"bi", U"び"}, {"bu", U"ぶ"}, {"be", U"べ"}, {"bo", U"ぼ"},
    {"bya", U"びゃ"}, {"byi", U"びぃ"}, {"byu", U"びゅ"}, {"bye", U"びぇ"}, {"byo", U"びょ"},
    {"pa", U"ぱ"}, {"pi", U"ぴ"}, {"pu", U"ぷ"}, {"pe", U"ぺ"}, {"po", U"ぽ"},
    {"pya", U"ぴゃ"}, {"pyi", U"ぴぃ"}, {"pyu", U"ぴゅ"}, {"pye", U"ぴぇ"}, {"pyo", U"ぴょ"},
    {"va", U"ゔぁ"}, {"vi", U"ゔぃ"}, {"vu", U"ゔ"}, {"ve", U"ゔぇ"}, {"vo", U"ゔぉ"},
    {"vya", U"ゔゃ"}, {"vyu", U"ゔゅ"}, {"vyo", U"ゔょ"},

    {"ma", U"ま"}, {"mi", U"み"}, {"mu", U"む"}, {"me", U"め"}, {"mo", U"も"},
    {"mya", U"みゃ"}, {"myi", U"みぃ"}, {"myu", U"みゅ"}, {"mye", U"みぇ"}, {"myo", U"みょ"},

    {"ya", U"や"}, {"yi", U"い"}, {"yu", U"ゆ"}, {"ye", U"いぇ"}, {"yo", U"よ"},

    {"ra", U"ら"}, {"ri", U"り"}, {"ru", U"る"}, {"re", U"れ"}, {"ro", U"ろ"},
    {"rya", U"りゃ"}, {"ryi", U"りぃ"}, {"ryu", U"りゅ"}, {"rye", U"りぇ"}, {"ryo", U"りょ"},

    {"wa", U"わ"}, {"wi", U"うぃ"}, {"wu", U"う"}, {"we", U"うぇ"}, {"wo", U"を"},

    // Small kana, behind l or x alike.
    {"la", U"ぁ"}, {"li", U"ぃ"}, {"lu", U"ぅ"}, {"le", U"ぇ"}, {"lo", U"ぉ"},
    {"lya", U"ゃ"}, {"lyi", U"ぃ"}, {"lyu", U"ゅ"}, {"lye", U"ぇ"}, {"lyo", U"ょ"},
    {"ltu", U"っ"}, {"ltsu", U"っ"}, {"lwa", U"ゎ"}, {"lka", U"ゕ"}, {"lke", U"ゖ"},
    {"xa", U"ぁ"}, {"xi", U"ぃ"}, {"xu", U"ぅ"}, {"xe", U"ぇ"}, {"xo", U"ぉ"},
    {"xya", U"ゃ"}, {"xyi", U"ぃ"}, {"xyu", U"ゅ"}, {"xye", U"ぇ"}, {"xyo", U"ょ"},
    {"xtu", U"っ"}, {"xtsu", U"っ"}, {"xwa", U"ゎ"}, {"xka", U"ゕ"}, {"xke", U"ゖ"},
};

// kSyllables ordered by spelling, for the binary search in Lookup.
const std::vector<Syllable>& SortedSyllables() {
    static const std::vector<Syllable> sorted = [] {
        std::vector<Syllable> v(std::begin(kSyllables), std::end(kSyllables));
        std::sort(v.begin(), v.end(), [](const Syllable& a, const Syllable& b) { return a.romaji < b.romaji; });
        return v;
    }();
    return sorted;
}

enum class Match { None, Prefix, Whole };

// How a lower-case tail relates to the table; `kana` is set on a whole match.
Match Lookup(std::string_view tail, std::u32string_view& kana) {
    const std::vector<Syllable>& table = SortedSyllables();
    const auto it = std::lower_bound(table.begin(), table.end(), tail,
                                     [](const Syllable& s, std::string_view t) { return s.romaji < t; });
    if (it == table.end() || !it->romaji.starts_with(tail)) return Match::None;
    if (it->romaji.size() != tail.size()) return Match::Prefix;
    kana = it->kana;
    return Match::Whole;
}

bool IsLatinLetter(char32_t c) { return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z'); }

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = Lower(c);
    return out;
}

bool IsVowel(char c) { return c == 'a' || c == 'i' || c == 'u' || c == 'e' || c == 'o'; }

// Lower-case letters only.
bool IsConsonant(char c) { return c >= 'a' && c <= 'z' && !IsVowel(c); }

bool IsLoneN(std::string_view pending) { return pending.size() == 1 && Lower(pending[0]) == 'n'; }

}  // namespace

RomajiConverter::RomajiConverter(Kana kana) : kana_(kana) {}

void RomajiConverter::SetKana(Kana kana) { kana_ = kana; }

void RomajiConverter::Type(char32_t c) {
    if (IsLatinLetter(c)) {
        const char letter = static_cast<char>(c);
        const char lower = Lower(letter);
        if (heldN_ != 0 && (IsVowel(lower) || lower == 'y')) pending_.push_back(heldN_);
        heldN_ = 0;
        pending_.push_back(letter);
        Resolve();
        return;
    }
    if (c == U'\'' && (heldN_ != 0 || IsLoneN(pending_))) {
        // The apostrophe only closes the n; after "nn" the ん is already there.
        if (heldN_ == 0) Commit(U"ん");
        heldN_ = 0;
        pending_.clear();
        return;
    }
    Flush();
    if (c == U'-') {
        Commit(U"ー");
    } else {
        const char32_t one[1] = {c};
        committed_ += Utf8Encode(std::u32string_view(one, 1));
    }
}

void RomajiConverter::Resolve() {
    while (!pending_.empty()) {
        const std::string tail = Lower(pending_);
        std::u32string_view kana{};
        const Match match = Lookup(tail, kana);
        if (match == Match::Whole) {
            Commit(kana);
            pending_.clear();
            return;
        }
        if (match == Match::Prefix) return;

        // The tail can no longer become a syllable: settle its first letter
        // and try the rest again.
        const char first = tail[0];
        const char second = tail.size() > 1 ? tail[1] : '\0';
        if (first == 'n' && second == 'n') {
            // Only a lone n precedes a second n, so nothing else is pending.
            Commit(U"ん");
            heldN_ = pending_[1];
            pending_.clear();
        } else if (first == 'n') {
            Commit(U"ん");
            pending_.erase(0, 1);
        } else if ((first == second && IsConsonant(first)) || (first == 't' && second == 'c')) {
            Commit(U"っ");
            pending_.erase(0, 1);
        } else {
            committed_.push_back(pending_[0]);
            pending_.erase(0, 1);
        }
    }
}

void RomajiConverter::Backspace() {
    // A held n is not shown, so the ん it follows is what goes.
    heldN_ = 0;
    if (!pending_.empty()) {
        pending_.pop_back();
        return;
    }
    if (committed_.empty()) return;
    // committed_ is valid UTF-8: step back over continuation bytes to the
    // start of the last character.
    size_t start = committed_.size() - 1;
    while (start > 0 && (static_cast<unsigned char>(committed_[start]) & 0xC0u) == 0x80u) --start;
    committed_.erase(start);
}

void RomajiConverter::Flush() {
    heldN_ = 0;
    if (IsLoneN(pending_)) {
        Commit(U"ん");
    } else {
        committed_ += pending_;
    }
    pending_.clear();
}

std::string RomajiConverter::Text() const { return committed_ + pending_; }

void RomajiConverter::Reset(std::string_view committedText) {
    committed_ = Utf8Sanitized(committedText);
    pending_.clear();
    heldN_ = 0;
}

void RomajiConverter::Commit(std::u32string_view hiragana) {
    if (kana_ == Kana::Hiragana) {
        committed_ += Utf8Encode(hiragana);
        return;
    }
    std::u32string katakana(hiragana);
    // ぁ..ゖ and ァ..ヶ lie 0x60 apart; ー and anything else stay.
    for (char32_t& c : katakana) {
        if (c >= U'ぁ' && c <= U'ゖ') c += 0x60;
    }
    committed_ += Utf8Encode(katakana);
}

std::string ToKana(std::string_view romaji, RomajiConverter::Kana kana) {
    RomajiConverter converter(kana);
    for (char32_t c : Utf8Decode(romaji)) converter.Type(c);
    converter.Flush();
    return converter.committed();
}

}  // namespace engine
