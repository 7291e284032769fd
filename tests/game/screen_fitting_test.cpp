// Screen fitting: the canvas blend chosen from the screen's proportions, and
// the screens' main panels fitted to the device's safe area.

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/Headless.h"
#include "boot/CanvasSizeAjust.h"
#include "boot/SafeAreaAdjuster.h"
#include "engine/ui/Ui.h"
#include "tests/game/GameTestSupport.h"

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using game::CanvasSizeAjust;
using game::SafeAreaAdjuster;
using game_test::TempDir;
using game_test::TestWorld;

constexpr float kTol = 1e-4f;

app::Options Shape(int w, int h, std::optional<engine::Rect> safe = std::nullopt) {
    app::Options o = TestWorld::DefaultOptions();
    o.screenW = w;
    o.screenH = h;
    o.safeArea = safe;
    return o;
}

engine::GameObject* RootNamed(engine::Engine& e, const std::string& name) {
    for (const auto& r : e.sceneRoots()) {
        if (r->name() == name) return r.get();
    }
    return nullptr;
}

// The screen pixels (origin bottom-left) covered by a rectangle transform.
engine::Rect ScreenRectOf(const engine::Transform& t) {
    const engine::Rect r = t.rect();
    const engine::Vec2 a = t.LocalToWorld({r.x, r.y});
    const engine::Vec2 b = t.LocalToWorld({r.x + r.w, r.y + r.h});
    return {a.x, a.y, b.x - a.x, b.y - a.y};
}

// ------------------------------------------------------------ canvas blend

struct AspectCase {
    friend void PrintTo(const AspectCase& c, std::ostream* os) { *os << c.name; }
    const char* name = "";
    int w = 0;
    int h = 0;
    float match = 0.0f;
    // The canvas in layout units and its scale to pixels.
    engine::Vec2 canvasSize;
    float scale = 1.0f;
};

class CanvasBlend : public ::testing::TestWithParam<AspectCase> {};

// The title's canvas as the scene loads on each shape: the blend, and the
// canvas that results from it, one layout unit per reference pixel of the
// kept side.
TEST_P(CanvasBlend, KeepsTheWidthOnNarrowScreensAndTheHeightOnWiderOnes) {
    const AspectCase c = GetParam();
    app::Options o = Shape(c.w, c.h);
    o.scene = "TitleScene";
    TestWorld w(o);
    w.Boot();
    engine::GameObject* canvas = RootNamed(w.engine(), "Canvas");
    ASSERT_NE(canvas, nullptr);
    const auto* fit = canvas->GetComponent<CanvasSizeAjust>();
    ASSERT_NE(fit, nullptr);
    ASSERT_EQ(fit->canvas, canvas->GetComponent<engine::CanvasScaler>());
    EXPECT_EQ(fit->canvas->matchWidthOrHeight, c.match);
    const engine::Transform& t = canvas->transform();
    EXPECT_NEAR(t.sizeDelta.x, c.canvasSize.x, 0.01f);
    EXPECT_NEAR(t.sizeDelta.y, c.canvasSize.y, 0.01f);
    EXPECT_NEAR(t.localScale.x, c.scale, kTol);
    EXPECT_NEAR(t.localScale.y, c.scale, kTol);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, CanvasBlend,
    ::testing::Values(
        // Taller than the reference (notch phone, 0.46): the width is kept.
        AspectCase{"Taller", 1080, 2340, 0.0f, {1080.0f, 2340.0f}, 1.0f},
        // 18:9 (0.5): the width is kept.
        AspectCase{"TwoToOne", 1080, 2160, 0.0f, {1080.0f, 2160.0f}, 1.0f},
        // Wider than the reference (tablet, 0.75): the height is kept.
        AspectCase{"Wider", 1536, 2048, 1.0f, {1440.0f, 1920.0f}, 2048.0f / 1920.0f},
        // Exactly the reference (0.5625): above the threshold, the height is kept.
        AspectCase{"Reference", 1080, 1920, 1.0f, {1080.0f, 1920.0f}, 1.0f},
        // 11:20 is 0.550000012 in single precision: above 0.55.
        AspectCase{"ElevenToTwenty", 1100, 2000, 1.0f, {1056.0f, 1920.0f}, 2000.0f / 1920.0f},
        // Just below and just above the threshold.
        AspectCase{"JustNarrower", 1080, 1964, 0.0f, {1080.0f, 1964.0f}, 1.0f},
        AspectCase{"JustWider", 1080, 1963, 1.0f, {1080.0f * 1920.0f / 1963.0f, 1920.0f}, 1963.0f / 1920.0f}),
    [](const ::testing::TestParamInfo<AspectCase>& i) { return std::string(i.param.name); });

TEST(CanvasBlendChoice, AScreenWithoutHeightKeepsTheHeight) {
    EXPECT_EQ(CanvasSizeAjust::MatchFor(1080, 0), 1.0f);
    EXPECT_EQ(CanvasSizeAjust::MatchFor(0, 0), 1.0f);
    EXPECT_EQ(CanvasSizeAjust::MatchFor(-1080, 1920), 1.0f);
}

// ------------------------------------------------------------ safe area through the runner

struct SafeCase {
    friend void PrintTo(const SafeCase& c, std::ostream* os) { *os << c.name; }
    const char* name = "";
    const char* screen = "";
    // Empty: the option is left out.
    const char* safeArea = "";
    engine::Vec2 anchorMin;
    engine::Vec2 anchorMax;
};

class SafeAreaPanel : public ::testing::TestWithParam<SafeCase> {};

// Every node of a dump's tree named `name`.
void Collect(const json& node, const std::string& name, std::vector<json>& out) {
    if (node.value("name", "") == name) out.push_back(node);
    for (const json& c : node.value("children", json::array())) Collect(c, name, out);
}

// The runner started as on the command line with --screen and --safe-area:
// the title's "SafeArea" panel in the dump covers the safe area as screen
// fractions and keeps its size and scale (no automatic scaling there).
TEST_P(SafeAreaPanel, TheTitlePanelTakesTheSafeAreaAsScreenFractions) {
    const SafeCase c = GetParam();
    TempDir dir;
    const fs::path script = dir.path() / "s.txt";
    const fs::path journal = dir.path() / "j.jsonl";
    std::ofstream(script) << "until-scene TitleScene\ndump\n";
    const std::string assets = TestWorld::DefaultOptions().assets.string();
    const std::string data = (dir.path() / "data").string();
    std::vector<std::string> args = {"nekonazo", "--headless", "--script", script.string(), "--journal",
                                     journal.string(), "--data-dir", data, "--assets", assets,
                                     "--language", "Japanese", "--screen", c.screen};
    if (*c.safeArea != '\0') {
        args.emplace_back("--safe-area");
        args.emplace_back(c.safeArea);
    }
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    const app::Options o = app::ParseOptions(static_cast<int>(argv.size()), argv.data());
    std::ostringstream err;
    ASSERT_EQ(app::RunHeadless(o, err), 0) << err.str();

    std::ifstream in(journal);
    std::optional<json> dump;
    for (std::string line; std::getline(in, line);) {
        json e = json::parse(line);
        if (e["ev"] == "dump") dump = std::move(e);
    }
    ASSERT_TRUE(dump.has_value());
    std::vector<json> panels;
    for (const json& root : (*dump)["tree"]) Collect(root, "SafeArea", panels);
    ASSERT_EQ(panels.size(), 1u);
    const json& p = panels[0];
    EXPECT_NEAR(p["anchorMin"][0].get<float>(), c.anchorMin.x, kTol);
    EXPECT_NEAR(p["anchorMin"][1].get<float>(), c.anchorMin.y, kTol);
    EXPECT_NEAR(p["anchorMax"][0].get<float>(), c.anchorMax.x, kTol);
    EXPECT_NEAR(p["anchorMax"][1].get<float>(), c.anchorMax.y, kTol);
    EXPECT_EQ(p["sizeDelta"], json::array({0, 0}));
    EXPECT_EQ(p["scale"], json::array({1, 1, 1}));
}

INSTANTIATE_TEST_SUITE_P(
    Devices, SafeAreaPanel,
    ::testing::Values(
        // A notch and a home bar: 130 pixels off the top, 60 off the bottom.
        SafeCase{"NotchTop", "1080x2340", "0,60,1080,2150", {0.0f, 60.0f / 2340.0f}, {1.0f, 2210.0f / 2340.0f}},
        // Rounded corners at the bottom only.
        SafeCase{"RoundedBottom", "1080x2340", "0,100,1080,2240", {0.0f, 100.0f / 2340.0f}, {1.0f, 1.0f}},
        // A wide screen with cut-outs on both sides.
        SafeCase{"LandscapeIsh", "2340x1080", "132,0,2076,1080", {132.0f / 2340.0f, 0.0f},
                 {2208.0f / 2340.0f, 1.0f}},
        // Nothing covered: the whole screen.
        SafeCase{"None", "1080x1920", "", {0.0f, 0.0f}, {1.0f, 1.0f}}),
    [](const ::testing::TestParamInfo<SafeCase>& i) { return std::string(i.param.name); });

// ------------------------------------------------------------ every screen

// The build's scenes that draw a canvas (all but the boot scene), by name.
std::vector<std::string> ScreenSceneNames() {
    std::vector<std::string> names;
    for (const auto& f : fs::directory_iterator(fs::path(NEKONAZO_TEST_ASSETS) / "Scenes")) {
        if (f.path().extension() != ".json") continue;
        std::ifstream in(f.path());
        const json file = json::parse(in);
        bool canvas = false;
        for (const json& o : file["objects"]) {
            for (const json& c : o.value("components", json::array())) canvas = canvas || c.value("type", "") == "Canvas";
        }
        if (canvas) names.push_back(file["scene"].get<std::string>());
    }
    return names;
}

// On the notch phone every screen's canvas keeps the width and its main
// panel covers exactly the safe area's pixels.
TEST(EveryScreen, FitsItsMainPanelToTheSafeArea) {
    const engine::Rect safe{0.0f, 60.0f, 1080.0f, 2150.0f};
    TestWorld w(Shape(1080, 2340, safe));
    game_test::BootToTitle(w);
    int canvases = 0;
    for (const std::string& scene : ScreenSceneNames()) {
        SCOPED_TRACE(scene);
        w.engine().LoadSceneNow(scene);
        for (const auto& root : w.engine().sceneRoots()) {
            if (root->GetComponent<engine::Canvas>() == nullptr) continue;
            SCOPED_TRACE(root->name());
            ++canvases;
            const auto* fit = root->GetComponent<CanvasSizeAjust>();
            ASSERT_NE(fit, nullptr) << "a canvas without CanvasSizeAjust";
            ASSERT_NE(fit->canvas, nullptr);
            EXPECT_EQ(fit->canvas->matchWidthOrHeight, 0.0f);
            engine::Transform* panel = root->transform().Find("SafeArea");
            ASSERT_NE(panel, nullptr) << "no SafeArea panel";
            EXPECT_NE(panel->gameObject().GetComponent<SafeAreaAdjuster>(), nullptr);
            const engine::Rect px = ScreenRectOf(*panel);
            EXPECT_NEAR(px.x, safe.x, 0.5f);
            EXPECT_NEAR(px.y, safe.y, 0.5f);
            EXPECT_NEAR(px.w, safe.w, 0.5f);
            EXPECT_NEAR(px.h, safe.h, 0.5f);
        }
    }
    EXPECT_GE(canvases, 8) << "the screens' canvases were not found";
}

// Every canvas in the scene and template files, not only those loaded as
// root canvases, carries the blend chooser.
TEST(EveryScreen, EveryCanvasInTheFilesCarriesCanvasSizeAjust) {
    std::vector<std::string> missing;
    auto walk = [&missing](const auto& self, const json& o, const std::string& where) -> void {
        bool canvas = false;
        bool fit = false;
        for (const json& c : o.value("components", json::array())) {
            canvas = canvas || c.value("type", "") == "Canvas";
            fit = fit || c.value("type", "") == "CanvasSizeAjust";
        }
        const std::string path = where + "/" + o.value("name", o.value("template", "?"));
        if (canvas && !fit) missing.push_back(path);
        for (const json& c : o.value("children", json::array())) self(self, c, path);
    };
    const fs::path assets = NEKONAZO_TEST_ASSETS;
    for (const char* folder : {"Scenes", "Prefabs"}) {
        for (const auto& f : fs::recursive_directory_iterator(assets / folder)) {
            if (f.path().extension() != ".json") continue;
            std::ifstream in(f.path());
            const json file = json::parse(in);
            for (const json& o : file["objects"]) walk(walk, o, f.path().filename().string());
        }
    }
    EXPECT_TRUE(missing.empty()) << testing::PrintToString(missing);
}

// ------------------------------------------------------------ the panel fit itself

// A canvas with an automatically scaled panel, and a fitter that fits
// another object named in the scene.
constexpr const char* kFitScene = R"({"scene": "Fit", "objects": [
  {"name": "Canvas", "rect": {},
   "components": [{"type": "Canvas"}, {"type": "CanvasScaler", "referenceResolution": [1080, 1920]},
                  {"type": "CanvasSizeAjust"}],
   "children": [
     {"name": "Scaled", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
      "components": [{"type": "SafeAreaAdjuster", "isAutoScale": true}]},
     {"name": "Fitter", "rect": {"anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5], "sizeDelta": [10, 10]},
      "components": [{"type": "SafeAreaAdjuster", "panelRectTrans": "Canvas/Target"}]},
     {"name": "Target", "rect": {"anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5], "sizeDelta": [300, 200]}}
   ]}]})";

struct ScaleCase {
    friend void PrintTo(const ScaleCase& c, std::ostream* os) { *os << c.name; }
    const char* name = "";
    int w = 0;
    int h = 0;
    engine::Rect safe;
    engine::Vec2 anchorMin;
    engine::Vec2 anchorMax;
    float rate = 1.0f;
    engine::Vec2 sizeDelta;
};

class FitScene : public ::testing::Test {
protected:
    void SetUp() override {
        game_test::WriteText(assets_.path() / "Scenes" / "Fit.json", kFitScene);
    }
    app::Options Options(const ScaleCase& c) const {
        app::Options o = Shape(c.w, c.h, c.safe);
        o.assets = assets_.path();
        o.scene = "Fit";
        return o;
    }
    TempDir assets_;
};

class AutoScale : public FitScene, public ::testing::WithParamInterface<ScaleCase> {};

TEST_P(AutoScale, ShrinksThePanelByTheSafeAreasShareOfTheHeight) {
    const ScaleCase c = GetParam();
    TestWorld w(Options(c));
    w.Boot();
    engine::GameObject* canvas = RootNamed(w.engine(), "Canvas");
    ASSERT_NE(canvas, nullptr);
    const engine::Transform& p = *canvas->transform().Find("Scaled");
    EXPECT_NEAR(p.anchorMin.x, c.anchorMin.x, kTol);
    EXPECT_NEAR(p.anchorMin.y, c.anchorMin.y, kTol);
    EXPECT_NEAR(p.anchorMax.x, c.anchorMax.x, kTol);
    EXPECT_NEAR(p.anchorMax.y, c.anchorMax.y, kTol);
    EXPECT_NEAR(p.localScale.x, c.rate, kTol);
    EXPECT_NEAR(p.localScale.y, c.rate, kTol);
    EXPECT_EQ(p.localScale.z, 1.0f);
    EXPECT_NEAR(p.sizeDelta.x, c.sizeDelta.x, 0.01f);
    EXPECT_NEAR(p.sizeDelta.y, c.sizeDelta.y, 0.01f);
}

INSTANTIATE_TEST_SUITE_P(
    Devices, AutoScale,
    ::testing::Values(
        // Nothing covered: the panel stays as it was.
        ScaleCase{"WholeScreen", 1080, 1920, {0.0f, 0.0f, 1080.0f, 1920.0f}, {0.0f, 0.0f}, {1.0f, 1.0f}, 1.0f,
                  {0.0f, 0.0f}},
        // 100 pixels off the top of a 2000-pixel screen (width kept, canvas
        // 1080 x 2000): the panel is 1080 x 1900 before, scaled by 0.95, and
        // grows by 5 % of that.
        ScaleCase{"TopOfTwoThousand", 1080, 2000, {0.0f, 0.0f, 1080.0f, 1900.0f}, {0.0f, 0.0f}, {1.0f, 0.95f},
                  0.95f, {54.0f, 95.0f}},
        // A tablet (height kept, canvas 1440 x 1920 units) with 100 pixels
        // off the top: the rate is 1948 / 2048 and the panel 1440 x 1826.25
        // units before.
        ScaleCase{"WiderWithBar", 1536, 2048, {0.0f, 0.0f, 1536.0f, 1948.0f}, {0.0f, 0.0f},
                  {1.0f, 1948.0f / 2048.0f}, 1948.0f / 2048.0f, {70.3125f, 89.17236f}}),
    [](const ::testing::TestParamInfo<ScaleCase>& i) { return std::string(i.param.name); });

TEST_F(FitScene, FitsThePanelNamedInTheSceneInsteadOfItsOwnObject) {
    const ScaleCase c{"NotchTop", 1080, 2340, {0.0f, 60.0f, 1080.0f, 2150.0f}};
    TestWorld w(Options(c));
    w.Boot();
    engine::GameObject* canvas = RootNamed(w.engine(), "Canvas");
    ASSERT_NE(canvas, nullptr);
    engine::Transform& target = *canvas->transform().Find("Target");
    engine::Transform& fitter = *canvas->transform().Find("Fitter");
    auto* adjuster = fitter.gameObject().GetComponent<SafeAreaAdjuster>();
    ASSERT_NE(adjuster, nullptr);
    EXPECT_EQ(&adjuster->PanelRectTrans(), &target);
    EXPECT_NEAR(target.anchorMin.y, 60.0f / 2340.0f, kTol);
    EXPECT_NEAR(target.anchorMax.y, 2210.0f / 2340.0f, kTol);
    // Neither the fitter's own rectangle nor the target's size or scale change.
    EXPECT_EQ(fitter.anchorMin, (engine::Vec2{0.5f, 0.5f}));
    EXPECT_EQ(fitter.anchorMax, (engine::Vec2{0.5f, 0.5f}));
    EXPECT_EQ(target.sizeDelta, (engine::Vec2{300.0f, 200.0f}));
    EXPECT_EQ(target.localScale, (engine::Vec3{1.0f, 1.0f, 1.0f}));
}

// A later change of the safe area is followed only when asked for; a device
// that reports no screen size leaves the panel as it was.
TEST_F(FitScene, RefitsOnlyWhenAskedAndNeverFromAnEmptyScreen) {
    const ScaleCase c{"Whole", 1080, 2340, {0.0f, 0.0f, 1080.0f, 2340.0f}};
    TestWorld w(Options(c));
    w.Boot();
    engine::Transform& p = *RootNamed(w.engine(), "Canvas")->transform().Find("Scaled");
    auto& adjuster = *p.gameObject().GetComponent<SafeAreaAdjuster>();
    engine::DeviceInfo& d = w.engine().mutableDevice();
    d.safeArea = {0.0f, 0.0f, 1080.0f, 2223.0f};
    w.Frames(3);
    EXPECT_EQ(p.anchorMax, (engine::Vec2{1.0f, 1.0f}));
    EXPECT_EQ(p.localScale, (engine::Vec3{1.0f, 1.0f, 1.0f}));

    adjuster.Setup();
    adjuster.Apply();
    EXPECT_NEAR(p.anchorMax.y, 0.95f, kTol);
    EXPECT_NEAR(p.localScale.x, 0.95f, kTol);

    const engine::Vec2 anchorMax = p.anchorMax;
    const engine::Vec3 scale = p.localScale;
    d.screenWidth = 0;
    d.screenHeight = 0;
    adjuster.Setup();
    adjuster.Apply();
    EXPECT_EQ(p.anchorMax, anchorMax);
    EXPECT_EQ(p.localScale, scale);
}

}  // namespace
