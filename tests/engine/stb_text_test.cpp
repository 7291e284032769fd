// The stb_truetype text rasteriser on its own: faces that cannot be read are
// refused with their name, and the layout rules a text picture follows
// (lines, widths, alignment, colour). Built for the web build as well, where
// it is the only rasteriser; its agreement with the desktop's fonts is
// tested where those are (stb_text_fonts_test.cpp, the road).

#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/render/StbText.h"
#include "engine/text/Utf8.h"
#include "tests/support/TestWorld.h"

namespace {

using engine::FontSource;
using engine::StbText;
using engine::TextAlign;

std::vector<uint8_t> ReadAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void Write(const std::filesystem::path& p, const std::vector<uint8_t>& bytes) {
    std::ofstream out(p, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// What Render says of a face, or "" when it draws.
std::string RenderError(StbText& t, bool bold = false) {
    try {
        t.Render("謎", 40, bold, TextAlign::Left, 400);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "";
}

class StbTextFaces : public ::testing::Test {
protected:
    void SetUp() override {
        const auto files = engine::FindSystemFontFiles();
        ASSERT_TRUE(files.has_value()) << "the game's fonts (fonts-noto-cjk) are not installed";
        files_ = *files;
    }
    StbText System() { return StbText(FontSource::File(files_.regular), FontSource::File(files_.bold)); }
    engine::SystemFontFiles files_;
};

TEST_F(StbTextFaces, AFaceThatIsNotAFontIsRefusedWithItsNameAndWhy) {
    testing_support::TempDir dir;
    const std::vector<uint8_t> real = ReadAll(files_.regular);
    ASSERT_GT(real.size(), 100000u);
    // A font cut after its table directory: its tables lie outside the file.
    const std::vector<uint8_t> cut(real.begin(), real.begin() + 4096);
    // A directory whose table claims to end past 4 GB.
    std::vector<uint8_t> wild(real.begin(), real.begin() + 4096);
    const size_t face = (size_t{wild[12]} << 24) | (size_t{wild[13]} << 16) | (size_t{wild[14]} << 8) | wild[15];
    for (int i = 0; i < 4; ++i) wild[face + 12 + 12 + static_cast<size_t>(i)] = 0xFF;
    const std::string png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* why;
    } cases[] = {
        {"empty.ttf", {}, "too short"},
        {"picture.ttf", std::vector<uint8_t>(png.begin(), png.end()), "not a TrueType or OpenType font"},
        {"cut.ttc", cut, "lies outside the file"},
        {"wild.ttc", wild, "lies outside the file"},
    };
    for (const Case& c : cases) {
        const auto path = dir.path() / c.name;
        Write(path, c.bytes);
        StbText t(FontSource::File(path), FontSource::File(files_.bold));
        const std::string said = RenderError(t);
        EXPECT_NE(said.find("cannot open the font " + path.string()), std::string::npos) << c.name << ": " << said;
        EXPECT_NE(said.find(c.why), std::string::npos) << c.name << ": " << said;
        EXPECT_EQ(t.LineHeight(40, false), 0) << c.name;
        // The other face is not held back by it.
        EXPECT_EQ(RenderError(t, true), "") << c.name;
    }
    // A file that is not there, and a face in memory, named as it was given.
    StbText gone(FontSource::File(dir.path() / "gone.ttf"), FontSource::Memory({1, 2, 3}, "bold face of the test"));
    EXPECT_NE(RenderError(gone).find((dir.path() / "gone.ttf").string()), std::string::npos);
    EXPECT_NE(RenderError(gone, true).find("cannot open the font bold face of the test: too short"), std::string::npos);
}

TEST_F(StbTextFaces, AFaceInMemoryDrawsAsTheSameFile) {
    StbText file = System();
    StbText memory(FontSource::Memory(ReadAll(files_.regular), "regular"), FontSource::File(files_.bold));
    const engine::Picture a = file.Render("にゃんこ Neko", 36, false, TextAlign::Left, 1000);
    const engine::Picture b = memory.Render("にゃんこ Neko", 36, false, TextAlign::Left, 1000);
    ASSERT_TRUE(a);
    ASSERT_EQ(a.width(), b.width());
    ASSERT_EQ(a.height(), b.height());
    EXPECT_EQ(std::vector<uint8_t>(a.pixels(), a.pixels() + a.bytes()), std::vector<uint8_t>(b.pixels(), b.pixels() + b.bytes()));
}

// Lines as texts, for readable failures.
std::vector<std::u32string> LinesOf(StbText& t, const std::u32string& text, int size, int wrap) {
    std::vector<std::u32string> out;
    for (const StbText::Line& l : t.Lines(engine::Utf8Encode(text), size, false, wrap)) {
        out.push_back(text.substr(l.begin, l.end - l.begin));
    }
    return out;
}

TEST_F(StbTextFaces, LinesBreakAtLineEndsAtSpacesAndWithinJapanese) {
    StbText t = System();
    // At 40 px a kana is 40 px wide, a latin letter about 20.
    using L = std::vector<std::u32string>;
    struct Case {
        std::u32string text;
        int wrap;
        L lines;
    } cases[] = {
        {U"ねこ\nいぬ", 1000, L{U"ねこ", U"いぬ"}},
        // A line end at the end adds no line; two in a row leave an empty one.
        {U"ねこ\n", 1000, L{U"ねこ"}},
        {U"ねこ\n\nいぬ", 1000, L{U"ねこ", U"", U"いぬ"}},
        // Japanese breaks after the last character that fits: 5 x 40 <= 200.
        {U"あいうえおかきくけこさ", 200, L{U"あいうえお", U"かきくけこ", U"さ"}},
        {U"あいうえおかきくけこさ", 199, L{U"あいうえ", U"おかきく", U"けこさ"}},
        // Latin breaks after the last space that fits, the space kept on its line.
        {U"cat dog bird", 190, L{U"cat dog ", U"bird"}},
        {U"cat dog bird", 120, L{U"cat ", U"dog ", U"bird"}},
        // Back to the last space when the line stops fitting after it.
        {U"ab ねこいぬさる", 100, L{U"ab ", U"ねこ", U"いぬ", U"さる"}},
        // Whatever the width, a line holds a character.
        {U"ねこ", 1, L{U"ね", U"こ"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LinesOf(t, c.text, 40, c.wrap), c.lines) << engine::Utf8Encode(c.text) << " in " << c.wrap;
    }
}

// The columns holding ink in rows [top, bottom).
std::pair<int, int> InkColumns(const engine::Picture& p, int top, int bottom) {
    int x0 = p.width(), x1 = 0;
    for (int y = top; y < bottom; ++y) {
        for (int x = 0; x < p.width(); ++x) {
            if (p.pixels()[(static_cast<size_t>(y) * static_cast<size_t>(p.width()) + static_cast<size_t>(x)) * 4 + 3] != 0) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x + 1);
            }
        }
    }
    return {x0, x1};
}

TEST_F(StbTextFaces, PicturesAreAsWideAsTheBoxButALeftLineAndEachLineIsAligned) {
    StbText t = System();
    const int lineskip = t.LineHeight(40, false);
    // Noto Sans CJK: 1.448 em a line.
    EXPECT_EQ(lineskip, 58);
    EXPECT_EQ(t.LineHeight(52, true), 76);

    EXPECT_FALSE(t.Render("", 40, false, TextAlign::Centre, 500));
    // One left-aligned line: as wide as its two kana, at most the box.
    EXPECT_EQ(t.Render("ねこ", 40, false, TextAlign::Left, 500).width(), 80);
    EXPECT_EQ(t.Render("ねこ", 40, false, TextAlign::Left, 60).width(), 60);
    const engine::Picture centred = t.Render("ねこ\nいぬねこ", 40, false, TextAlign::Centre, 500);
    const engine::Picture right = t.Render("ねこ\nいぬねこ", 40, false, TextAlign::Right, 500);
    const engine::Picture left = t.Render("ねこ\nいぬねこ", 40, false, TextAlign::Left, 500);
    for (const engine::Picture* p : {&centred, &right, &left}) {
        EXPECT_EQ(p->width(), 500);
        EXPECT_EQ(p->height(), 2 * lineskip);
    }
    // Each line placed on its own: its ink is within the cell its advances
    // span (a kana's ink sits inside its 40 px).
    const auto within = [](std::pair<int, int> ink, int from, int to) { return ink.first >= from && ink.second <= to; };
    EXPECT_TRUE(within(InkColumns(left, 0, lineskip), 0, 80));
    EXPECT_TRUE(within(InkColumns(left, lineskip, 2 * lineskip), 0, 160));
    EXPECT_TRUE(within(InkColumns(right, 0, lineskip), 420, 500));
    EXPECT_TRUE(within(InkColumns(right, lineskip, 2 * lineskip), 340, 500));
    EXPECT_TRUE(within(InkColumns(centred, 0, lineskip), 210, 290));
    EXPECT_TRUE(within(InkColumns(centred, lineskip, 2 * lineskip), 170, 330));
    EXPECT_GT(InkColumns(right, 0, lineskip).first, 400);

    // White, the ink in the alpha.
    int inked = 0;
    for (size_t i = 0; i < left.bytes(); i += 4) {
        ASSERT_EQ(left.pixels()[i] & left.pixels()[i + 1] & left.pixels()[i + 2], 255);
        inked += left.pixels()[i + 3] == 255;
    }
    EXPECT_GT(inked, 200);
}

TEST_F(StbTextFaces, ACharacterTheFaceLacksAndBrokenUtf8DrawTheNotdefBox) {
    StbText t = System();
    EXPECT_TRUE(t.HasGlyph(U'謎', false));
    EXPECT_TRUE(t.HasGlyph(U'謎', true));
    EXPECT_FALSE(t.HasGlyph(U'\uFFFD', false));
    // An invalid byte is one character, drawn as .notdef: a full em.
    const engine::Picture p = t.Render("a\xff", 40, false, TextAlign::Left, 1000);
    const engine::Picture a = t.Render("a", 40, false, TextAlign::Left, 1000);
    EXPECT_EQ(p.width(), a.width() + 40);
}

}  // namespace

namespace {

TEST_F(StbTextFaces, ATextOfMoreGlyphsThanTheFaceKeepsDrawsThemAll) {
    StbText t = System();
    // Over 8,192 different kanji (the glyphs a face keeps before it starts
    // afresh), in one text: the store empties while the text is laid out.
    std::u32string many;
    for (char32_t c = 0x4E00; many.size() < 9000 && c < 0x9FA0; ++c) {
        if (t.HasGlyph(c, false)) many.push_back(c);
    }
    ASSERT_EQ(many.size(), 9000u);
    const std::string text = engine::Utf8Encode(many);
    const engine::Picture p = t.Render(text, 8, false, TextAlign::Left, 4000);
    ASSERT_TRUE(p);
    // 8 px a kanji: 500 to a line, 18 lines, each as wide as the box.
    EXPECT_EQ(t.Lines(text, 8, false, 4000).size(), 18u);
    EXPECT_EQ(p.width(), 4000);
    EXPECT_EQ(p.height(), 17 * t.LineHeight(8, false) + t.LineHeight(8, false));
    const int lineskip = t.LineHeight(8, false);
    for (int line = 0; line < 18; ++line) {
        const auto ink = InkColumns(p, line * lineskip, (line + 1) * lineskip);
        EXPECT_LE(ink.first, 1) << "line " << line + 1;
        EXPECT_GE(ink.second, 3990) << "line " << line + 1;
    }
}

}  // namespace
