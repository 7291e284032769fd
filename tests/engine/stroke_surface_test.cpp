// The zoomable drawing surface: the zoom stays within its limits and the
// view inside the picture, screen and picture points map onto each other at
// every zoom, the pointer draws, erases, pans and double-taps, and strokes
// read back from a file are checked field by field.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/ui/EventSystem.h"
#include "engine/ui/StrokeSurface.h"
#include "engine/ui/Ui.h"
#include "tests/support/CanvasScene.h"

namespace {

using engine::Vec2;

class StrokeSurfaceTest : public testing_support::CanvasScene {
protected:
    StrokeSurfaceTest() {
        // On the 400 x 400 screen: a 200 x 200 picture in the middle, from
        // (100, 100) to (300, 300), origin bottom-left.
        engine::GameObject& o = Panel("Picture", {0.0f, 0.0f}, {200.0f, 200.0f});
        image_ = &o.AddComponent<engine::Image>();
        surface_ = &o.AddComponent<engine::StrokeSurface>();
        surface_->onChange = [this] { ++changes_; };
        engine_->RunFrame();
    }
    void Press(Vec2 at) {
        engine_->input().QueuePointerMove(at);
        engine_->input().QueuePointerDown(at);
        engine_->RunFrame();
    }
    void Move(Vec2 at) {
        engine_->input().QueuePointerMove(at);
        engine_->RunFrame();
    }
    void Release(Vec2 at) {
        engine_->input().QueuePointerUp(at);
        engine_->RunFrame();
    }
    // Screen point (origin top-left, as the pointer gives it) of a point
    // given origin bottom-left.
    static Vec2 Top(Vec2 bottomLeft) { return {bottomLeft.x, kSide - bottomLeft.y}; }

    engine::Image* image_ = nullptr;
    engine::StrokeSurface* surface_ = nullptr;
    int changes_ = 0;
};

void ExpectNear(Vec2 got, Vec2 want, const char* what) {
    EXPECT_NEAR(got.x, want.x, 1e-4f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-4f) << what;
}

TEST_F(StrokeSurfaceTest, ZoomStaysWithinItsLimitsAndTheViewInsideThePicture) {
    struct Case {
        const char* what;
        float zoom;
        Vec2 centre;
        float wantZoom;
        Vec2 wantOrigin;
    };
    const Case cases[] = {
        {"no zoom shows all", 1.0f, {0.5f, 0.5f}, 1.0f, {0.0f, 0.0f}},
        {"twice about the middle", 2.0f, {0.5f, 0.5f}, 2.0f, {0.25f, 0.25f}},
        {"twice about a corner stays inside", 2.0f, {0.0f, 0.0f}, 2.0f, {0.0f, 0.0f}},
        {"twice about the far corner stays inside", 2.0f, {1.0f, 1.0f}, 2.0f, {0.5f, 0.5f}},
        {"above the limit is the limit", 10.0f, {0.5f, 0.5f}, 4.0f, {0.375f, 0.375f}},
        {"below 1 is 1", 0.25f, {0.9f, 0.1f}, 1.0f, {0.0f, 0.0f}},
        {"not a number is no zoom", std::nanf(""), {0.5f, 0.5f}, 1.0f, {0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        surface_->SetZoom(c.zoom, c.centre);
        EXPECT_FLOAT_EQ(surface_->zoom(), c.wantZoom);
        ExpectNear(surface_->origin(), c.wantOrigin, "origin");
        // The image shows the same part.
        EXPECT_NEAR(image_->uvRect.x, c.wantOrigin.x, 1e-4f);
        EXPECT_NEAR(image_->uvRect.w, 1.0f / c.wantZoom, 1e-4f);
    }
}

TEST_F(StrokeSurfaceTest, ScreenAndPicturePointsMapOntoEachOtherThroughTheView) {
    struct Case {
        const char* what;
        float zoom;
        Vec2 centre;
        Vec2 screen;   // origin bottom-left
        Vec2 picture;  // origin top-left
    };
    const Case cases[] = {
        {"top-left corner, no zoom", 1.0f, {0.5f, 0.5f}, {100.0f, 300.0f}, {0.0f, 0.0f}},
        {"bottom-right corner, no zoom", 1.0f, {0.5f, 0.5f}, {300.0f, 100.0f}, {1.0f, 1.0f}},
        {"a quarter in, no zoom", 1.0f, {0.5f, 0.5f}, {150.0f, 250.0f}, {0.25f, 0.25f}},
        {"the middle stays the middle at 2x", 2.0f, {0.5f, 0.5f}, {200.0f, 200.0f}, {0.5f, 0.5f}},
        {"the view's top-left at 2x", 2.0f, {0.5f, 0.5f}, {100.0f, 300.0f}, {0.25f, 0.25f}},
        {"the view's bottom-right at 4x about a corner", 4.0f, {0.0f, 0.0f}, {300.0f, 100.0f}, {0.25f, 0.25f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        surface_->SetZoom(c.zoom, c.centre);
        ExpectNear(surface_->ToPicture(c.screen), c.picture, "to the picture");
        const Vec2 back = surface_->ToScreen(c.picture);
        EXPECT_NEAR(back.x, c.screen.x, 1e-2f);
        EXPECT_NEAR(back.y, c.screen.y, 1e-2f);
    }
}

TEST_F(StrokeSurfaceTest, TheWheelAndAPinchZoomAboutThePointerWithinTheLimits) {
    engine::EventSystem& in = engine_->input();
    // A point a quarter into the picture keeps its place on screen.
    const Vec2 at{150.0f, 150.0f};
    const Vec2 under = surface_->ToPicture({at.x, kSide - at.y});
    in.QueueWheel(at, -120.0f);
    engine_->RunFrame();
    EXPECT_FLOAT_EQ(surface_->zoom(), engine::EventSystem::kWheelZoomStep);
    ExpectNear(surface_->ToPicture({at.x, kSide - at.y}), under, "the point under the wheel");
    in.QueuePinch(at, 100.0f);
    engine_->RunFrame();
    EXPECT_FLOAT_EQ(surface_->zoom(), 4.0f);
    in.QueuePinch(at, 0.01f);
    engine_->RunFrame();
    EXPECT_FLOAT_EQ(surface_->zoom(), 1.0f);
    ExpectNear(surface_->origin(), {0.0f, 0.0f}, "all of it again");
    // Beside the picture nothing zooms; a drag's scrolling never zooms.
    in.QueueWheel({20.0f, 20.0f}, -120.0f);
    in.QueueScroll(at, -120.0f);
    engine_->RunFrame();
    EXPECT_FLOAT_EQ(surface_->zoom(), 1.0f);
}

TEST_F(StrokeSurfaceTest, WhileDrawingAPressDrawsAndWhileNotItPansAndDoubleTapsZoom) {
    // Not drawing: a press and a drag on an unzoomed picture do nothing.
    Press(Top({150.0f, 250.0f}));
    Move(Top({250.0f, 150.0f}));
    Release(Top({250.0f, 150.0f}));
    EXPECT_TRUE(surface_->strokes().empty());
    EXPECT_FLOAT_EQ(surface_->zoom(), 1.0f);

    // A double tap zooms in about it; another zooms back out.
    const Vec2 tap = Top({150.0f, 250.0f});
    for (float want : {2.0f, 1.0f}) {
        Press(tap);
        Release(tap);
        Press(tap);
        Release(tap);
        EXPECT_FLOAT_EQ(surface_->zoom(), want);
    }
    // Two taps further apart in time than the double-tap wait are two taps.
    Press(tap);
    Release(tap);
    for (int i = 0; i < 30; ++i) engine_->RunFrame();
    Press(tap);
    Release(tap);
    EXPECT_FLOAT_EQ(surface_->zoom(), 1.0f);

    // Zoomed, a drag pans: the picture follows the finger.
    surface_->SetZoom(2.0f, {0.5f, 0.5f});
    Press(Top({200.0f, 200.0f}));
    Move(Top({250.0f, 200.0f}));
    Release(Top({250.0f, 200.0f}));
    // 50 pixels of a 200-pixel view at 2x is an eighth of the picture.
    ExpectNear(surface_->origin(), {0.125f, 0.25f}, "panned left by an eighth");

    // Drawing: the same drag is a stroke in picture coordinates.
    surface_->drawing = true;
    changes_ = 0;
    Press(Top({100.0f, 300.0f}));
    Move(Top({200.0f, 200.0f}));
    Release(Top({200.0f, 200.0f}));
    ASSERT_EQ(surface_->strokes().size(), 1u);
    const engine::Stroke& s = surface_->strokes()[0];
    ASSERT_EQ(s.points.size(), 2u);
    ExpectNear(s.points[0], {0.125f, 0.25f}, "the view's corner");
    ExpectNear(s.points[1], {0.375f, 0.5f}, "the view's middle");
    EXPECT_EQ(changes_, 2) << "one change for the press, one for the point";
    EXPECT_FLOAT_EQ(surface_->origin().x, 0.125f) << "no pan while drawing";
}

TEST_F(StrokeSurfaceTest, EraserUndoAndClear) {
    surface_->drawing = true;
    surface_->BeginStroke({0.1f, 0.1f});
    surface_->ExtendStroke({0.9f, 0.1f});
    surface_->EndStroke();
    surface_->BeginStroke({0.1f, 0.9f});
    surface_->ExtendStroke({0.9f, 0.9f});
    surface_->EndStroke();
    const std::vector<engine::Stroke> both = surface_->strokes();
    ASSERT_EQ(both.size(), 2u);

    // The eraser takes the stroke it passes near, on its segment, and no other.
    EXPECT_FALSE(surface_->EraseAt({0.5f, 0.5f}));
    EXPECT_TRUE(surface_->EraseAt({0.5f, 0.11f}));
    ASSERT_EQ(surface_->strokes().size(), 1u);
    EXPECT_FLOAT_EQ(surface_->strokes()[0].points[0].y, 0.9f);

    surface_->Clear();
    EXPECT_TRUE(surface_->strokes().empty());
    // Undo takes back the clear, then the erasure, then the strokes.
    EXPECT_TRUE(surface_->Undo());
    EXPECT_EQ(surface_->strokes().size(), 1u);
    EXPECT_TRUE(surface_->Undo());
    EXPECT_EQ(surface_->strokes(), both);
    EXPECT_TRUE(surface_->Undo());
    EXPECT_TRUE(surface_->Undo());
    EXPECT_TRUE(surface_->strokes().empty());
    EXPECT_FALSE(surface_->Undo());

    // Points of a stroke stay in the picture.
    surface_->BeginStroke({-1.0f, 2.0f});
    ExpectNear(surface_->strokes()[0].points[0], {0.0f, 1.0f}, "clamped");
}

TEST(StrokeSurfaceJson, StrokesReadBackAsWrittenAndBadOnesAreNamed) {
    const std::vector<engine::Stroke> strokes = {
        {{1.0f, 0.0f, 0.0f, 1.0f}, {{0.25f, 0.5f}, {0.75f, 0.5f}}},
        {{0.0f, 0.5f, 1.0f, 1.0f}, {{1.0f, 1.0f}}},
    };
    std::vector<engine::Stroke> back;
    EXPECT_EQ(engine::StrokeSurface::FromJson(engine::StrokeSurface::ToJson(strokes), back), "");
    EXPECT_EQ(back, strokes);

    struct Case {
        const char* json;
        const char* why;
    };
    const Case cases[] = {
        {R"({"color":[1,0,0,1]})", "the strokes are not a list"},
        {R"([3])", "stroke 1 is not an object"},
        {R"([{"points":[[0,0]]}])", "stroke 1: \"color\" is not four numbers from 0 to 1"},
        {R"([{"color":[1,0,0],"points":[[0,0]]}])", "stroke 1: \"color\" is not four numbers from 0 to 1"},
        {R"([{"color":[1,0,0,2],"points":[[0,0]]}])", "stroke 1: \"color\" is not four numbers from 0 to 1"},
        {R"([{"color":[1,0,0,1],"points":[[0,0]]},{"color":[1,0,0,1],"points":[]}])",
         "stroke 2: \"points\" is not a list of points"},
        {R"([{"color":[1,0,0,1],"points":[[0,0],[0.5,1.5]]}])", "stroke 1: point 2 is not two numbers from 0 to 1"},
        {R"([{"color":[1,0,0,1],"points":[[0,"a"]]}])", "stroke 1: point 1 is not two numbers from 0 to 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        std::vector<engine::Stroke> out = strokes;
        EXPECT_EQ(engine::StrokeSurface::FromJson(nlohmann::json::parse(c.json), out), c.why);
        EXPECT_EQ(out, strokes) << "left as it was";
    }
}

}  // namespace

namespace {

// A press that a pinch takes over (a second finger) is cancelled: the stroke
// it began, or what it erased, goes, with no undo step left; a button it
// went down on is not clicked.
TEST_F(StrokeSurfaceTest, APressTakenOverByAPinchTakesBackWhatItDrewOrErased) {
    surface_->drawing = true;
    for (bool eraser : {false, true}) {
        SCOPED_TRACE(eraser ? "erasing" : "drawing");
        surface_->SetStrokes({});
        surface_->eraser = false;
        surface_->BeginStroke({0.1f, 0.5f});
        surface_->ExtendStroke({0.9f, 0.5f});
        surface_->EndStroke();
        const std::vector<engine::Stroke> before = surface_->strokes();
        surface_->eraser = eraser;
        // On the stroke: the picture's middle.
        Press(Top({200.0f, 200.0f}));
        Move(Top({210.0f, 200.0f}));
        EXPECT_NE(surface_->strokes(), before);
        changes_ = 0;
        engine_->input().QueuePointerCancel(Top({210.0f, 200.0f}));
        engine_->RunFrame();
        EXPECT_EQ(surface_->strokes(), before);
        EXPECT_EQ(changes_, 1);
        // The one undo step left is the first stroke's.
        ASSERT_TRUE(surface_->Undo());
        EXPECT_TRUE(surface_->strokes().empty());
        EXPECT_FALSE(surface_->Undo());
    }
}

}  // namespace
