// Every text the whole road shows, at the size and in the box it is shown
// in, drawn by the stb_truetype rasteriser and by the desktop's fonts
// (SDL_ttf): the same lines, the same picture size, each line's ink in the
// same place, about as much ink. The road is played on the default screen
// and on a small one, so that the texts are seen large and small.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "app/Session.h"
#include "engine/platform/sdl/Fonts.h"
#include "engine/render/Drawable.h"
#include "engine/render/StbText.h"
#include "runner/Runner.h"
#include "runner/Script.h"
#include "tests/road/RoadRun.h"
#include "tests/support/TestWorld.h"
#include "tests/support/TextInk.h"

namespace {

// A text as the renderer asks for its picture.
struct Shown {
    std::string text;
    int pixelSize = 0;
    int wrap = 0;
    bool bold = false;
    engine::TextAlign align = engine::TextAlign::Centre;
    auto key() const { return std::tie(text, pixelSize, wrap, bold, align); }
    bool operator<(const Shown& o) const { return key() < o.key(); }
};

engine::TextAlign AlignOf(std::string_view alignment) {
    if (alignment.find("right") != std::string_view::npos) return engine::TextAlign::Right;
    if (alignment.find("left") != std::string_view::npos) return engine::TextAlign::Left;
    return engine::TextAlign::Centre;
}

// Takes the texts of the drawn components, as the renderer would ask for them.
class TextCollector final : public engine::DrawSink {
public:
    std::set<Shown> shown;
    void DrawSprite(const engine::SpriteItem&) override {}
    void DrawText(const engine::TextItem& t) override { Add(t); }
    void DrawField(const engine::FieldItem& f) override {
        if (f.shown != nullptr) Add(*f.shown);
        if (f.placeholder != nullptr) Add(*f.placeholder);
    }
    void Walk(const engine::GameObject& o) {
        if (!o.activeInHierarchy()) return;
        for (const auto& c : o.components()) {
            if (!c->isActiveAndEnabled()) continue;
            if (const engine::Drawable* d = c->drawable(); d != nullptr) d->Emit(*this);
        }
        for (const auto& child : o.children()) Walk(*child);
    }

private:
    void Add(const engine::TextItem& t) {
        if (t.text.empty()) return;
        shown.insert({std::string(t.text), t.pixelSize, static_cast<int>(t.box.w), t.bold, AlignOf(t.alignment)});
    }
};

std::set<Shown> TextsAlongTheRoad(int w, int h) {
    testing_support::TempDir dir;
    const app::Options o = road_support::RoadOptions(dir.path() / "data", w, h);
    app::Session session(o, nullptr);
    engine::Engine& e = session.engine();
    TextCollector collector;
    runner::RunnerHooks hooks = session.RunnerHooks();
    hooks.runFrame = [&] {
        e.RunFrame();
        for (const auto& r : e.sceneRoots()) collector.Walk(*r);
        for (const auto& r : e.persistentRoots()) collector.Walk(*r);
    };
    runner::Runner run(e, hooks);
    session.Boot();
    run.Run(road_support::WholeRoadScript());
    return collector.shown;
}

std::string Describe(const Shown& s) {
    return "\"" + s.text + "\" at " + std::to_string(s.pixelSize) + " px" + (s.bold ? " bold" : "") + " in " +
           std::to_string(s.wrap) + " px";
}

TEST(TextLayoutAlongTheRoad, StbTextLaysOutEveryTextAsTheDesktopFonts) {
    const auto files = engine::FindSystemFontFiles();
    ASSERT_TRUE(files.has_value()) << "the game's fonts (fonts-noto-cjk) are not installed";
    engine::StbText stb(engine::FontSource::File(files->regular), engine::FontSource::File(files->bold));
    engine::Fonts fonts;

    std::set<Shown> texts = TextsAlongTheRoad(1080, 1920);
    const std::set<Shown> small = TextsAlongTheRoad(270, 480);
    texts.insert(small.begin(), small.end());
    // The road shows the title, the story, every riddle with its hints, the
    // map and the clear screen: a few hundred texts, Japanese and latin.
    ASSERT_GT(texts.size(), 200u);

    int wrapped = 0;
    std::vector<std::string> faults;
    for (const Shown& s : texts) {
        const int lineskip = fonts.LineHeight(s.pixelSize, s.bold);
        ASSERT_EQ(stb.LineHeight(s.pixelSize, s.bold), lineskip) << Describe(s);
        const auto ours = testing_support::CoverageOf(stb.Render(s.text, s.pixelSize, s.bold, s.align, s.wrap));
        const auto theirs = testing_support::CoverageOf(fonts.Render(s.text, s.pixelSize, s.bold, s.align, s.wrap));
        if (stb.Lines(s.text, s.pixelSize, s.bold, s.wrap).size() > 1 + static_cast<size_t>(std::count(s.text.begin(), s.text.end(), '\n'))) {
            ++wrapped;
        }
        // The layout is the same to the pixel: the picture's size, and each
        // line's ink box within what hinting moves an edge by (FreeType hints
        // the desktop's glyphs, stb_truetype does not): a pixel sideways, two
        // up or down (the riddles' hints at 38 px bold). Hinting also darkens
        // thin stems at small sizes: along the road stb's ink is 2% less on
        // average, 6.3% at worst (11 px); 8% and 2 pixels more leaves room,
        // and a glyph missing or misplaced is far beyond it.
        const std::string why = testing_support::LayoutDifference(ours, theirs, lineskip, 0, 1, 2, 0.08, 2.0);
        if (!why.empty()) faults.push_back(Describe(s) + ": " + why);
    }
    // Some texts are broken by their box, not only at their line ends.
    EXPECT_GT(wrapped, 0);
    EXPECT_TRUE(faults.empty()) << faults.size() << " of " << texts.size() << " texts differ; the first:\n"
                                << (faults.empty() ? "" : faults.front());
}

}  // namespace
