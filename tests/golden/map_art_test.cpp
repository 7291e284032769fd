// The stage map's art on the screen shapes of the golden cases: at every
// position the map opens at (one per chapter), each chapter sign is either
// wholly inside the scrolling view or wholly out of it, never cut by the
// header or the bottom edge; and on every screen from the narrowest to the
// widest the window keeps, the houses, shops, trees and signs stay on the
// screen.

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

#include "engine/ui/Ui.h"
#include "screens/MapManager.h"
#include "tests/golden/GoldenCases.h"

namespace {

// A session on the map of a game whose progress is at stage 12.
golden::Shot MapShot(int w, int h, std::optional<engine::Rect> safeArea) {
    golden::Shot s;
    s.caseName = "map";
    s.shape = std::to_string(w) + "x" + std::to_string(h);
    s.w = w;
    s.h = h;
    s.safeArea = safeArea;
    s.script = "until-scene TitleScene\npref-set OpenStage 12\npref-set MaxStage 50\nload-scene MapScene\nframes 3\n";
    return s;
}

std::vector<golden::Shot> GoldenShapes() {
    std::vector<golden::Shot> out;
    std::set<std::string> seen;
    for (const golden::Shot& s : golden::LoadCases()) {
        if (seen.insert(s.shape).second) {
            golden::Shot m = MapShot(s.w, s.h, s.safeArea);
            m.shape = s.shape;
            out.push_back(m);
        }
    }
    return out;
}

engine::GameObject& Named(engine::Engine& e, const std::string& name) {
    engine::GameObject* o = e.Find(name);
    if (o == nullptr) throw std::runtime_error("no object " + name);
    return *o;
}

class MapSigns : public ::testing::TestWithParam<golden::Shot> {};

TEST_P(MapSigns, NoChapterSignIsCutByTheEdgesOfTheViewWhereTheMapOpens) {
    const golden::Shot& shot = GetParam();
    golden::Played played(shot);
    engine::Engine& e = played.engine();
    auto* scroll = Named(e, "ScrollView").GetComponent<game::ScrollController>();
    ASSERT_NE(scroll, nullptr);
    const engine::Rect view = Named(e, "ScrollView").GetComponent<engine::Image>()->ScreenRect();
    int inside = 0;
    // The map opens at one position per chapter: stages 1 to 4, 5 to 9, ...
    for (int stage = 1; stage <= 50; stage = (stage / 5 + 1) * 5) {
        scroll->ScrollPosition(stage);
        e.RunFrame();
        for (int chapter = 1; chapter <= 10; ++chapter) {
            const std::string name = "ChapterPlate" + std::to_string(chapter);
            const engine::Rect r = Named(e, name).GetComponent<engine::Image>()->ScreenRect();
            const float top = r.y + r.h;
            const bool in = r.y >= view.y - 0.5f && top <= view.y + view.h + 0.5f;
            const bool out = top <= view.y + 0.5f || r.y >= view.y + view.h - 0.5f;
            inside += in ? 1 : 0;
            EXPECT_TRUE(in || out) << shot.shape << ", opened at stage " << stage << ": " << name << " (y " << r.y << " to "
                                   << top << ") is cut by the view (y " << view.y << " to " << view.y + view.h << ")";
        }
    }
    // Each opening but the last (the goal) shows the sign of its chapter.
    EXPECT_GE(inside, 10) << shot.shape;
}

INSTANTIATE_TEST_SUITE_P(Shapes, MapSigns, ::testing::ValuesIn(GoldenShapes()),
                         [](const ::testing::TestParamInfo<golden::Shot>& info) { return info.param.shape; });

class MapSides : public ::testing::TestWithParam<golden::Shot> {};

TEST_P(MapSides, TheSideArtStaysOnTheScreen) {
    const golden::Shot& shot = GetParam();
    golden::Played played(shot);
    engine::Engine& e = played.engine();
    const engine::GameObject& content = Named(e, "Content");
    int checked = 0;
    for (const auto& child : content.children()) {
        const engine::GameObject& o = *child;
        const std::string& n = o.name();
        const bool side = n.rfind("House", 0) == 0 || n.rfind("Tree", 0) == 0 || n.rfind("ChapterPlate", 0) == 0 ||
                          n.rfind("Mole", 0) == 0 || n.rfind("Tool", 0) == 0 || n.rfind("Stage", 0) == 0;
        if (!side) continue;
        const auto* img = o.GetComponent<engine::Image>();
        if (img == nullptr) continue;
        const engine::Rect r = img->ScreenRect();
        ++checked;
        EXPECT_TRUE(r.x >= -0.5f && r.x + r.w <= shot.w + 0.5f)
            << shot.shape << ": " << n << " spans x " << r.x << " to " << r.x + r.w << " of a screen " << shot.w << " wide";
    }
    EXPECT_GT(checked, 100) << "the houses, trees, signs and stage points of ten chapters";
}

// From the narrowest screen the window keeps (9:21) to the widest (3:4),
// with the shapes on either side of the width-or-height rule (0.55) and the
// layout's own 9:16.
INSTANTIATE_TEST_SUITE_P(Shapes, MapSides,
                         ::testing::Values(MapShot(900, 2100, std::nullopt), MapShot(1080, 2340, std::nullopt),
                                           MapShot(1078, 1960, std::nullopt), MapShot(1100, 1999, std::nullopt),
                                           MapShot(1080, 1920, std::nullopt), MapShot(1440, 1920, std::nullopt)),
                         [](const ::testing::TestParamInfo<golden::Shot>& info) { return info.param.shape; });

}  // namespace
