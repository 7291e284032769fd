// The web build's faces (tools/font-subset, cut from the desktop's Noto Sans
// CJK JP): every character of the game's texts and every character a player
// may type has a glyph of its own in both, and what they draw is what the
// whole faces draw.

#include <gtest/gtest.h>
#include <iconv.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "data/HintSetting.h"
#include "data/QuestSetting.h"
#include "engine/render/StbText.h"
#include "engine/text/Utf8.h"

namespace {

namespace fs = std::filesystem;

const fs::path kFonts = NEKONAZO_WEB_FONTS;

engine::StbText Subset() {
    return engine::StbText(engine::FontSource::File(kFonts / "NotoSansJP-Regular.otf"),
                           engine::FontSource::File(kFonts / "NotoSansJP-Bold.otf"));
}

void Strings(const nlohmann::json& j, std::set<char32_t>& out) {
    if (j.is_string()) {
        for (char32_t c : engine::Utf8Decode(j.get<std::string>())) out.insert(c);
    } else if (j.is_array() || j.is_object()) {
        for (const auto& v : j) Strings(v, out);
    }
}

void Add(const std::string& s, std::set<char32_t>& out) {
    for (char32_t c : engine::Utf8Decode(s)) out.insert(c);
}

// The characters of the scenes, templates and tables the game shows.
std::set<char32_t> GameCharacters() {
    std::set<char32_t> out;
    for (const char* dir : {"Scenes", "Prefabs"}) {
        for (const auto& e : fs::recursive_directory_iterator(fs::path(NEKONAZO_TEST_ASSETS) / dir)) {
            if (e.path().extension() != ".json") continue;
            std::ifstream in(e.path());
            Strings(nlohmann::json::parse(in), out);
        }
    }
    const game::QuestSetting quests;
    for (const auto& [id, row] : quests.questSetting) {
        for (const std::string* s : {&row.questText, &row.hint1Text, &row.hint2Text, &row.placeholderText}) Add(*s, out);
        for (const std::string& a : *row.answer) Add(a, out);
    }
    for (const auto& [id, row] : game::HintSetting::hintSetting()) {
        Add(row.hintFirst, out);
        Add(row.hintSecond, out);
    }
    for (char32_t c : {U'\n', U'\r', U'\t'}) out.erase(c);
    return out;
}

// What a player may type: ASCII, the kana, the full-width forms, and every
// two-byte code of JIS X 0208 as the C library's EUC-JP decodes it.
std::set<char32_t> TypedCharacters() {
    std::set<char32_t> out;
    for (char32_t c = 0x20; c < 0x7F; ++c) out.insert(c);
    for (char32_t c = 0x3041; c <= 0x3096; ++c) out.insert(c);
    for (char32_t c = 0x30A1; c <= 0x30FC; ++c) out.insert(c);
    for (char32_t c = 0xFF01; c <= 0xFF5E; ++c) out.insert(c);
    iconv_t cd = iconv_open("UTF-8", "EUC-JP");
    EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1)) << "no EUC-JP decoder";
    if (cd == reinterpret_cast<iconv_t>(-1)) return out;
    int codes = 0;
    for (int row = 0xA1; row <= 0xFE; ++row) {
        for (int cell = 0xA1; cell <= 0xFE; ++cell) {
            char in[2] = {static_cast<char>(row), static_cast<char>(cell)};
            char decoded[8];
            char* src = in;
            char* dst = decoded;
            size_t left = 2;
            size_t room = sizeof decoded;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            if (iconv(cd, &src, &left, &dst, &room) == static_cast<size_t>(-1) || left != 0) continue;
            const std::u32string cp = engine::Utf8Decode(std::string_view(decoded, static_cast<size_t>(dst - decoded)));
            if (cp.size() == 1 && cp[0] != 0xFFFD) {
                out.insert(cp[0]);
                ++codes;
            }
        }
    }
    iconv_close(cd);
    // JIS X 0208 has 6879 characters.
    EXPECT_GE(codes, 6879);
    return out;
}

std::string Named(char32_t c) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "U+%04X ", static_cast<unsigned>(c));
    return hex + engine::Utf8Encode(std::u32string(1, c));
}

TEST(WebFonts, EveryCharacterOfTheGameAndOfTypingHasItsGlyph) {
    const auto files = engine::FindSystemFontFiles();
    ASSERT_TRUE(files.has_value()) << "the game's fonts (fonts-noto-cjk) are not installed";
    engine::StbText whole(engine::FontSource::File(files->regular), engine::FontSource::File(files->bold));
    engine::StbText fonts = Subset();
    const std::set<char32_t> game = GameCharacters();
    ASSERT_GT(game.size(), 300u);
    // What a player may type, and what the cutting tool was told to keep
    // (the game's code's own strings among them): as far as the whole face
    // has them (it lacks a few symbols of JIS X 0208).
    std::set<char32_t> typed = TypedCharacters();
    std::ifstream listed(kFonts / "characters.txt");
    std::string line;
    while (std::getline(listed, line)) typed.insert(static_cast<char32_t>(std::stoul(line, nullptr, 16)));
    std::vector<std::string> missing;
    for (bool bold : {false, true}) {
        for (char32_t c : game) {
            if (c != U' ' && c != U'\u3000' && !fonts.HasGlyph(c, bold)) missing.push_back(Named(c) + (bold ? " bold" : ""));
        }
        for (char32_t c : typed) {
            if (c != U' ' && c != U'\u3000' && whole.HasGlyph(c, bold) && !fonts.HasGlyph(c, bold)) {
                missing.push_back(Named(c) + (bold ? " bold" : ""));
            }
        }
    }
    EXPECT_TRUE(missing.empty()) << missing.size() << " characters lack a glyph, the first " << missing.front();
    // The spaces are there too, with their widths.
    EXPECT_TRUE(fonts.HasGlyph(U' ', false));
    EXPECT_TRUE(fonts.HasGlyph(U'\u3000', true));
}

TEST(WebFonts, TheSubsetDrawsAsTheWholeFace) {
    const auto files = engine::FindSystemFontFiles();
    ASSERT_TRUE(files.has_value()) << "the game's fonts (fonts-noto-cjk) are not installed";
    engine::StbText whole(engine::FontSource::File(files->regular), engine::FontSource::File(files->bold));
    engine::StbText subset = Subset();
    std::vector<std::string> texts = {"AVATAR To Wavy; Type 1/50", "ヒントを選んでください\nPlease choose a hint",
                                      "ざんねん！もういちど挑戦しますか？", "ｱｲｳｴｵ　ＡＢＣ（）～ゔゕゖ"};
    const game::QuestSetting quests;
    for (const auto& [id, row] : quests.questSetting) texts.push_back(row.hint2Text);
    for (const std::string& t : texts) {
        for (bool bold : {false, true}) {
            EXPECT_EQ(subset.LineHeight(40, bold), whole.LineHeight(40, bold));
            const engine::Picture a = subset.Render(t, 40, bold, engine::TextAlign::Centre, 600);
            const engine::Picture b = whole.Render(t, 40, bold, engine::TextAlign::Centre, 600);
            ASSERT_EQ(a.width(), b.width()) << t;
            ASSERT_EQ(a.height(), b.height()) << t;
            EXPECT_EQ(std::vector<uint8_t>(a.pixels(), a.pixels() + a.bytes()),
                      std::vector<uint8_t>(b.pixels(), b.pixels() + b.bytes()))
                << t << (bold ? " bold" : "");
        }
    }
}

}  // namespace
