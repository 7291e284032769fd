// Every text of the golden screens is readable against what lies behind it:
// WCAG AA contrast (4.5:1, 3:1 for large text) measured on the drawn
// picture, on every shape. A small screen of known colours shows that the
// measurement finds what it must.

#include <gtest/gtest.h>

#include <iomanip>
#include <map>
#include <sstream>

#include "tests/golden/Contrast.h"
#include "tests/golden/GoldenCases.h"

namespace {

std::string Report(const std::vector<golden::TextContrast>& texts) {
    std::ostringstream s;
    s << std::fixed << std::setprecision(2);
    for (const auto& t : texts) {
        s << "  " << t.object << " \"" << t.text << "\" " << t.pixelSize << " px" << (t.bold ? " bold" : "") << ": ";
        if (!t.shows()) {
            s << "not shown\n";
            continue;
        }
        s << t.ratio << ":1 (median " << t.median << ", " << t.glyphPixels << " glyph pixels), ";
        if (t.dimmed) {
            s << "behind a popup's dimmer\n";
        } else {
            s << "needs " << t.required() << (t.passes() ? "" : "  <-- too faint") << "\n";
        }
    }
    return s.str();
}

engine::Fonts& SharedFonts() {
    static engine::Fonts fonts;
    return fonts;
}

class Contrast : public ::testing::TestWithParam<golden::Shot> {};

TEST_P(Contrast, EveryTextStandsOutFromWhatIsBehindIt) {
    const golden::Shot& shot = GetParam();
    golden::Played played(shot);
    const std::vector<golden::TextContrast> texts = golden::MeasureTexts(played.session(), SharedFonts());
    const std::string report = Report(texts);
    int shown = 0;
    for (const auto& t : texts) {
        shown += t.shows() ? 1 : 0;
        EXPECT_TRUE(t.passes()) << shot.Name() << ": " << t.object << " \"" << t.text << "\" reaches " << t.ratio
                                << ":1, needs " << t.required() << ":1\n" << report;
    }
    // How many texts each screen shows: a measurement that lost its texts
    // would pass on nothing. The title, result, clear and later manga
    // screens have their words in the pictures, not in texts.
    static const std::map<std::string, int> kShown = {
        {"clear-notch", 0},          {"clear-phone", 0},          {"gallery-notch", 8},
        {"gallery-phone", 8},        {"game-notch", 3},           {"game-phone", 3},
        {"game-memo-notch", 3},      {"game-memo-phone", 3},      {"game-zoom-notch", 3},
        {"game-zoom-phone", 3},
        {"hint-notch", 5},           {"hint-phone", 5},           {"hint-offer-notch", 3},
        {"hint-offer-phone", 2},     {"hint-open-notch", 4},      {"hint-open-phone", 4},
        {"manga-chapter-notch", 0},  {"manga-chapter-phone", 0},  {"manga-ending-notch", 0},
        {"manga-ending-phone", 0},   {"manga-opening-notch", 1},  {"manga-opening-phone", 1},
        {"map-notch", 11},           {"map-phone", 10},           {"result-correct-notch", 0},
        {"result-correct-phone", 0}, {"result-incorrect-notch", 0}, {"result-incorrect-phone", 0},
        {"retry-notch", 10},         {"retry-phone", 9},          {"review-notch", 1},
        {"review-phone", 1},         {"title-notch", 0},          {"title-phone", 0},
    };
    const auto known = kShown.find(shot.Name());
    ASSERT_NE(known, kShown.end()) << shot.Name() << " is a new screen: add how many texts it shows\n" << report;
    EXPECT_EQ(shown, known->second) << shot.Name() << "\n" << report;
}

// The measurement on a screen of known colours: what is too faint is found,
// with the figure the colours give, and what is hidden is not measured.
TEST(ContrastMeasurement, FindsTheFaintTextsOfAKnownScreen) {
    testing_support::TempDir dir;
    app::Options o = testing_support::TestWorld::DefaultOptions();
    o.assets = NEKONAZO_TEST_FIXTURES;
    o.scene = "contrast";
    o.screenW = 1080;
    o.screenH = 1920;
    o.dataDir = dir.path() / "data";
    testing_support::MemoryJournal journal;
    app::Session session(o, &journal);
    session.Boot();
    session.engine().RunFrame();
    const std::vector<golden::TextContrast> texts = golden::MeasureTexts(session, SharedFonts());
    std::map<std::string, golden::TextContrast> by;
    for (const auto& t : texts) by[t.object] = t;
    const std::string report = Report(texts);
    ASSERT_EQ(by.size(), 6u) << report;

    // White on #9FD3E8: (1 + 0.05) / (0.598 + 0.05).
    const golden::TextContrast& blue = by["WhiteOnLightBlue"];
    EXPECT_FALSE(blue.passes()) << report;
    EXPECT_NEAR(blue.ratio, 1.62, 0.05) << report;
    EXPECT_FALSE(blue.large) << "50 px bold on a 1080-pixel screen is 16.7 units";
    // #B49A84 on #FFFDF7, 26 px.
    const golden::TextContrast& pale = by["PaleNumber"];
    EXPECT_FALSE(pale.passes()) << report;
    EXPECT_NEAR(pale.ratio, 2.60, 0.1) << report;
    // Brown ink on the page.
    const golden::TextContrast& ink = by["Ink"];
    EXPECT_TRUE(ink.passes()) << report;
    EXPECT_NEAR(ink.ratio, 9.5, 0.3) << report;
    // White on brown reads well where no stripe is: the median; the stripe
    // under the upper letters pulls the figure down.
    const golden::TextContrast& striped = by["WhiteOverStripe"];
    EXPECT_GT(striped.median, 7.0) << report;
    EXPECT_LT(striped.ratio, 1.5) << report;
    EXPECT_FALSE(striped.passes()) << report;
    EXPECT_TRUE(striped.large) << "60 px bold is 20 units";
    // Under the panel nothing of it shows.
    EXPECT_FALSE(by["Hidden"].shows()) << report;
    // Behind the dimmer: measured, held to nothing.
    const golden::TextContrast& dimmed = by["BehindTheDimmer"];
    EXPECT_TRUE(dimmed.shows()) << report;
    EXPECT_TRUE(dimmed.dimmed) << report;
    EXPECT_TRUE(dimmed.passes()) << report;
    EXPECT_FALSE(blue.dimmed || pale.dimmed || ink.dimmed || striped.dimmed) << "drawn over the dimmer";
}

INSTANTIATE_TEST_SUITE_P(Screens, Contrast, ::testing::ValuesIn(golden::LoadCases()), golden::TestName);

}  // namespace
