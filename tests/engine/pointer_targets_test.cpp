// What a face asks of the pointer's targets while an event is still its own:
// where an object is hit on screen (the browser's tests tap there, the
// page's text entry lies over a field there), and which field a press would
// focus, as the press delivered in the next frame does.

#include <gtest/gtest.h>

#include "engine/ui/EventSystem.h"
#include "engine/ui/Ui.h"
#include "tests/support/CanvasScene.h"

namespace {

using engine::GameObject;

class PointerTargets : public testing_support::CanvasScene {
protected:
    PointerTargets() {
        // On the 400 x 400 screen, positions from its centre.
        field_ = &Panel("Field", {0.0f, 100.0f}, {200.0f, 50.0f});
        field_->AddComponent<engine::Image>();
        input_ = &field_->AddComponent<engine::InputField>();
        GameObject& shown = Panel("FieldText", *field_, {0.0f, 0.0f}, {180.0f, 40.0f});
        shown.AddComponent<engine::Text>();
        GameObject& caption = Panel("Caption", {-100.0f, -100.0f}, {100.0f, 40.0f});
        caption.AddComponent<engine::Text>();
        // Outside the canvas: 1920 world units are the screen's height.
        GameObject& cat = engine_->CreateObject("Cat");
        cat.transform().localPosition = {480.0f, -480.0f, 0.0f};
        cat.AddComponent<engine::BoxCollider>().size = {480.0f, 960.0f};
        engine_->RunFrame();
    }

    static void ExpectRect(engine::Rect r, engine::Rect want) {
        EXPECT_FLOAT_EQ(r.x, want.x);
        EXPECT_FLOAT_EQ(r.y, want.y);
        EXPECT_FLOAT_EQ(r.w, want.w);
        EXPECT_FLOAT_EQ(r.h, want.h);
    }

    GameObject* field_ = nullptr;
    engine::InputField* input_ = nullptr;
};

TEST_F(PointerTargets, AnObjectIsHitWhereItsRaycastTargetLiesOrElseOnItsOwnRectangle) {
    struct Case {
        const char* name;
        engine::Rect topLeft;
        const char* what;
    };
    const Case cases[] = {
        {"Field", {100.0f, 75.0f, 200.0f, 50.0f}, "an image: its rectangle, the origin at the top"},
        {"Caption", {50.0f, 280.0f, 100.0f, 40.0f}, "a text, no raycast target: its own rectangle"},
        {"Cat", {250.0f, 200.0f, 100.0f, 200.0f}, "a collider in world space: its box through the camera"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const GameObject* o = engine_->Find(c.name);
        ASSERT_NE(o, nullptr);
        ExpectRect(engine::ScreenRectOf(*engine_, *o), c.topLeft);
    }
    // The centre is where the runner taps.
    const engine::Rect r = engine::ScreenRectOf(*engine_, *field_);
    const engine::Vec2 tap = engine::ScreenPointOf(*engine_, *field_);
    EXPECT_FLOAT_EQ(r.x + r.w / 2, tap.x);
    EXPECT_FLOAT_EQ(r.y + r.h / 2, tap.y);
}

TEST_F(PointerTargets, TheFieldAPressWouldFocusIsTheOneItFocuses) {
    struct Case {
        engine::Vec2 at;
        bool field;
        const char* what;
    };
    const Case cases[] = {
        {{200.0f, 100.0f}, true, "on the field's text, which takes no hits: the field"},
        {{110.0f, 80.0f}, true, "the field's corner"},
        {{200.0f, 130.0f}, false, "just below it"},
        {{20.0f, 20.0f}, false, "nothing there"},
    };
    engine::EventSystem& in = engine_->input();
    auto press = [&](engine::Vec2 at) {
        in.Focus(nullptr);
        in.QueuePointerDown(at);
        in.QueuePointerUp(at);
        engine_->RunFrame();
        return in.focused();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const engine::InputField* predicted = in.FieldAt(c.at);
        EXPECT_EQ(predicted, c.field ? input_ : nullptr);
        EXPECT_EQ(press(c.at), predicted);
    }
    // A field switched off, and one under a button, are not focused.
    input_->SetEnabled(false);
    EXPECT_EQ(in.FieldAt({200.0f, 100.0f}), nullptr);
    EXPECT_EQ(press({200.0f, 100.0f}), nullptr);
    input_->SetEnabled(true);
    GameObject& cover = Panel("Cover", {0.0f, 100.0f}, {60.0f, 60.0f});
    cover.AddComponent<engine::Image>();
    cover.AddComponent<engine::Button>();
    engine_->RunFrame();
    EXPECT_EQ(in.FieldAt({200.0f, 100.0f}), nullptr);
    EXPECT_EQ(press({200.0f, 100.0f}), nullptr);
    EXPECT_EQ(in.FieldAt({110.0f, 80.0f}), input_);
}

}  // namespace
