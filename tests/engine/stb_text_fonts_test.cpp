// The stb_truetype rasteriser against the desktop's fonts (SDL_ttf) on the
// game's long texts, the riddles' instructions and hints, in boxes of every
// width from narrow to wide: where the road shows them in one box only, here
// they break at many places, and each break must fall where SDL_ttf puts it.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "data/HintSetting.h"
#include "data/QuestSetting.h"
#include "engine/platform/sdl/Fonts.h"
#include "engine/render/StbText.h"
#include "tests/support/TextInk.h"

namespace {

std::vector<std::string> LongTexts() {
    std::set<std::string> texts;
    const game::QuestSetting quests;
    for (const auto& [id, row] : quests.questSetting) {
        for (const std::string* s : {&row.questText, &row.hint1Text, &row.hint2Text}) {
            if (!s->empty()) texts.insert(*s);
        }
    }
    for (const auto& [id, row] : game::HintSetting::hintSetting()) {
        if (!row.hintFirst.empty()) texts.insert(row.hintFirst);
        if (!row.hintSecond.empty()) texts.insert(row.hintSecond);
    }
    // Latin, broken at spaces, with a word longer than a narrow line.
    texts.insert("Please choose a hint; the second one opens after the first.");
    texts.insert("English text wraps\ninside its box and\nkeeps right alignment.");
    return {texts.begin(), texts.end()};
}

TEST(StbTextAgainstDesktopFonts, TheGameTextsBreakAtTheSamePlacesInEveryWidth) {
    const auto files = engine::FindSystemFontFiles();
    ASSERT_TRUE(files.has_value()) << "the game's fonts (fonts-noto-cjk) are not installed";
    engine::StbText stb(engine::FontSource::File(files->regular), engine::FontSource::File(files->bold));
    engine::Fonts fonts;
    const std::vector<std::string> texts = LongTexts();
    ASSERT_GT(texts.size(), 100u);

    struct Style {
        int size;
        bool bold;
        engine::TextAlign align;
    } styles[] = {{52, false, engine::TextAlign::Left}, {38, true, engine::TextAlign::Centre},
                  {23, false, engine::TextAlign::Right}};
    int cases = 0;
    int broken = 0;
    std::vector<std::string> faults;
    for (const Style& st : styles) {
        const int lineskip = fonts.LineHeight(st.size, st.bold);
        for (const std::string& text : texts) {
            // From a few characters a line to the whole text on one.
            for (int wrap = st.size * 3; wrap <= st.size * 24; wrap += st.size * 3 + 7) {
                ++cases;
                const auto ours = testing_support::CoverageOf(stb.Render(text, st.size, st.bold, st.align, wrap));
                const auto theirs =
                    testing_support::CoverageOf(fonts.Render(text, st.size, st.bold, st.align, wrap));
                if (ours.h > lineskip * 3 / 2) ++broken;
                // The tolerances of the road's test (text_layout_road_test.cpp).
                const std::string why = testing_support::LayoutDifference(ours, theirs, lineskip, 0, 1, 2, 0.08, 2.0);
                if (!why.empty()) {
                    faults.push_back("\"" + text + "\" at " + std::to_string(st.size) + " px in " +
                                     std::to_string(wrap) + ": " + why);
                }
            }
        }
    }
    EXPECT_GT(broken, cases / 2);
    EXPECT_TRUE(faults.empty()) << faults.size() << " of " << cases << " differ; the first:\n"
                                << (faults.empty() ? "" : faults.front());
}

}  // namespace
