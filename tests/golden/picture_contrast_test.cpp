// Every word painted into the pictures (the <text> elements of the SVG
// sources of every sprite sheet) is readable against what lies behind it:
// WCAG AA contrast (4.5:1, 3:1 for large text), measured on the pictures as
// the build renders them. A picture of known words shows that the
// measurement judges them rightly.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/golden/PictureContrast.h"
#include "tests/support/TestWorld.h"

// The stb decoder's implementation lives here; it is third-party code, so its
// warnings are not ours to fix.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wconversion"
#pragma GCC diagnostic ignored "-Wsign-conversion"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wdouble-promotion"
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace fs = std::filesystem;

golden::Picture golden::ReadPngPicture(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.empty()) throw std::runtime_error(file.string() + ": cannot be read");
    int w = 0;
    int h = 0;
    int channels = 0;
    stbi_uc* pixels = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &channels, 4);
    if (pixels == nullptr) throw std::runtime_error(file.string() + ": is not a readable PNG picture");
    Picture p;
    p.w = w;
    p.h = h;
    p.px.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
    std::memcpy(p.px.data(), pixels, p.px.size() * 4);
    stbi_image_free(pixels);
    return p;
}

namespace {

const fs::path kArt = NEKONAZO_ART_DIR;

std::string Describe(const golden::PictureWord& w) {
    std::ostringstream s;
    s << std::fixed << std::setprecision(2);
    s << "\"" << w.words << "\" " << std::setprecision(1) << w.pixelSize << " px (" << w.units << " units"
      << (w.bold ? " bold" : "") << (w.halo() ? ", in a halo" : w.outlineReach > 0 ? ", hairline outline" : "") << "): ";
    s << std::setprecision(2);
    if (!w.drawn) return s.str() + "never drawn";
    if (!w.shows()) return s.str() + "does not show";
    s << w.ratio << ":1 (median " << w.median << ", " << w.glyphPixels << " glyph pixels";
    if (w.onScreenGround > 0) s << ", " << std::setprecision(0) << w.onScreenGround * 100 << "% on the screen's ground";
    s << std::setprecision(2) << "), needs " << w.required() << (w.passes() ? "" : "  <-- too faint");
    return s.str();
}

std::string Report(const std::vector<golden::PictureReport>& reports) {
    std::string out;
    for (const auto& r : reports) {
        out += fs::path(r.file).lexically_relative(kArt).string() + "\n";
        for (const auto& w : r.words) out += "  " + Describe(w) + "\n";
    }
    return out;
}

// The <text> start tags of a source, counted as plainly as can be, against
// which the reader's count is held.
int PlainTextTags(const std::string& source) {
    int n = 0;
    for (size_t at = source.find("<text"); at != std::string::npos; at = source.find("<text", at + 1)) {
        const char next = at + 5 < source.size() ? source[at + 5] : '\0';
        n += next == ' ' || next == '>' || next == '\n' || next == '\t' || next == '\r' ? 1 : 0;
    }
    return n;
}

std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Every folder of pictures, named as the build names its sheet.
std::vector<std::string> Sheets() {
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(kArt)) {
        if (e.is_regular_file() && e.path().extension() == ".svg") {
            out.push_back(e.path().parent_path().lexically_relative(kArt).generic_string());
        }
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

std::string SheetName(const ::testing::TestParamInfo<std::string>& info) {
    std::string n = info.param;
    for (char& c : n) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    }
    return n;
}

class PictureWords : public ::testing::TestWithParam<std::string> {};

TEST_P(PictureWords, EveryWordStandsOutFromWhatIsBehindIt) {
    const fs::path folder = kArt / GetParam();
    std::vector<fs::path> files;
    int tags = 0;
    for (const auto& e : fs::directory_iterator(folder)) {
        if (e.path().extension() != ".svg") continue;
        files.push_back(e.path());
        tags += PlainTextTags(ReadAll(e.path()));
    }
    std::sort(files.begin(), files.end());
    testing_support::TempDir dir;
    const std::vector<golden::PictureReport> reports = golden::MeasurePictures(NEKONAZO_RSVG_CONVERT, files, dir.path());
    const std::string report = Report(reports);
    std::cout << report;

    int found = 0;
    int measured = 0;
    for (const auto& r : reports) {
        const std::string file = fs::path(r.file).lexically_relative(kArt).string();
        for (const auto& w : r.words) {
            ++found;
            measured += w.shows() ? 1 : 0;
            // A word in the art that does not show is dead art or lost by
            // the measurement; either is a fault.
            EXPECT_TRUE(w.shows()) << file << ": " << Describe(w);
            if (w.shows()) {
                EXPECT_TRUE(w.passes()) << file << ": " << Describe(w);
            }
        }
    }
    // The reader finds every word, and a sheet that has words has them
    // measured: no pass on nothing.
    EXPECT_EQ(found, tags) << report;
    if (tags > 0) {
        EXPECT_GT(measured, 0) << report;
    }
}

INSTANTIATE_TEST_SUITE_P(Sheets, PictureWords, ::testing::ValuesIn(Sheets()), SheetName);

// The measurement on a picture of known words: what is too faint is found,
// with the figure its colours give, and what reads well passes.
TEST(PictureWordMeasurement, JudgesTheWordsOfAKnownPictureRightly) {
    testing_support::TempDir dir;
    const fs::path file = fs::path(NEKONAZO_TEST_FIXTURES) / "art" / "Words.svg";
    const std::vector<golden::PictureReport> reports = golden::MeasurePictures(NEKONAZO_RSVG_CONVERT, {file}, dir.path());
    ASSERT_EQ(reports.size(), 1u);
    std::map<std::string, golden::PictureWord> by;
    for (const auto& w : reports[0].words) by[w.words] = w;
    std::string report;
    for (const auto& w : reports[0].words) report += "  " + Describe(w) + "\n";
    ASSERT_EQ(by.size(), 12u) << report;

    struct Case {
        const char* words;
        bool passes;
        // The figure the colours give: (L1 + 0.05) / (L2 + 0.05); where
        // `atMost`, a ceiling (soft outline pixels pull it lower).
        double ratio;
        bool atMost;
        bool large;
        double pixels;
        const char* why;
    };
    const Case cases[] = {
        {"よわい", false, 1.83, false, true, 56, "white on #F6B26B without an outline"},
        {"ふち", true, 9.73, false, true, 56, "white in a brown halo, read against the halo"},
        {"ほそい", false, 1.83, true, true, 56, "a hairline outline is part of the letters, not their ground"},
        {"すみ", true, 8.99, false, false, 40, "brown ink on cream, regular weight"},
        {"あか", false, 4.44, false, false, 50, "red on cream is too faint at 50 px bold (16.7 units), scaled by its group"},
        {"おおきい", true, 4.44, false, true, 60, "the same red passes as large text, 60 px bold"},
        {"●", true, 5.32, false, true, 200, "a brown mark on light orange"},
        {"うえ", true, 9.73, false, false, 30, "white on the brown mark it lies on, not on the orange around it"},
        {"太", true, 9.73, false, true, 160, "white in a brown halo also inside strokes thicker than the halo reaches"},
        {"そら", false, 2.16, false, false, 40, "brown ink where the picture is transparent: on a black screen it fades"},
        {"ロゴ", true, 4.41, false, true, 80, "orange drawn from its definition over a brown drawing of itself: read against that"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.words) + ": " + c.why);
        ASSERT_EQ(by.count(c.words), 1u) << report;
        const golden::PictureWord& w = by[c.words];
        EXPECT_TRUE(w.shows()) << report;
        EXPECT_EQ(w.passes(), c.passes) << report;
        if (c.atMost) {
            EXPECT_LE(w.ratio, c.ratio * 1.05) << report;
        } else {
            EXPECT_NEAR(w.ratio, c.ratio, 0.05 * c.ratio) << report;
        }
        EXPECT_EQ(w.large, c.large) << report;
        EXPECT_NEAR(w.pixelSize, c.pixels, 0.01) << report;
    }
    // Under the panel nothing of it shows.
    EXPECT_FALSE(by["かくれ"].shows()) << report;
    EXPECT_TRUE(by["かくれ"].drawn) << report;
}

// The reader of the sources: the font size a word is drawn at through its
// picture's view box and transforms, and its outline, also where it is drawn
// from a definition; what is never drawn is told apart.
TEST(PictureWordMeasurement, ReadsSizesAndOutlinesThroughTransformsAndUses) {
    const golden::SvgDocument doc = golden::ParseSvg(R"svg(<?xml version="1.0"?>
<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="300" height="300" viewBox="0 0 600 600">
  <!-- <text>not a word</text> -->
  <defs>
    <g id="pair" font-size="40" font-weight="700"><text id="a">A &amp; B</text></g>
    <text id="unused">never</text>
  </defs>
  <g transform="rotate(30) scale(3 3)" stroke="#000" stroke-width="4"><text font-size="20" style="font-weight: bold">C</text></g>
  <use xlink:href="#pair" transform="translate(10 10)" stroke="#000" stroke-width="2"/>
  <use href="#pair" transform="scale(0.5)"/>
  <clipPath id="c"><text>clip</text></clipPath>
</svg>)svg");
    const std::vector<golden::PictureWord> words = golden::FindWords(doc);
    ASSERT_EQ(words.size(), 4u);
    EXPECT_EQ(words[0].words, "A & B");
    // Drawn at 40 x 0.5 (view box) and at 40 x 0.5 x 0.5: the smaller counts.
    EXPECT_NEAR(words[0].pixelSize, 10.0, 1e-9);
    EXPECT_TRUE(words[0].bold);
    EXPECT_NEAR(words[0].outlineReach, 0.5, 1e-9);
    EXPECT_FALSE(words[1].drawn);
    EXPECT_EQ(words[2].words, "C");
    EXPECT_NEAR(words[2].pixelSize, 30.0, 1e-9);
    EXPECT_TRUE(words[2].bold);
    EXPECT_NEAR(words[2].outlineReach, 3.0, 1e-9);
    EXPECT_TRUE(words[2].halo());
    EXPECT_FALSE(words[3].drawn);

    // Restyling puts the style last on the element, after its own.
    const std::string restyled = golden::Restyled(doc, {{words[2].element, "fill:none"}, {words[0].element, "fill:#FFF"}});
    EXPECT_NE(restyled.find(R"(<text font-size="20" style="font-weight: bold;fill:none">C</text>)"), std::string::npos) << restyled;
    EXPECT_NE(restyled.find(R"(<text id="a" style="fill:#FFF">A &amp; B</text>)"), std::string::npos) << restyled;

    EXPECT_THROW(golden::ParseSvg("<svg><g></svg>"), std::runtime_error);
    EXPECT_THROW(golden::ParseSvg("<svg><text x=1>a</text></svg>"), std::runtime_error);
}

}  // namespace
