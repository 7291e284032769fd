// A press that moves away from where it went down is a drag (of a scroll
// view, a list, a map), not a tap: its release clicks nothing, even where the
// object under the finger moved along with it. A press that hardly moves (a
// finger's tremble) still clicks.

#include <gtest/gtest.h>

#include "engine/ui/EventSystem.h"
#include "engine/ui/Ui.h"
#include "tests/support/CanvasScene.h"

namespace {

class Clicks final : public engine::Component {
    ENGINE_COMPONENT(Clicks)
public:
    int count = 0;
    bool HandlesPointer(engine::PointerEventKind kind) const override {
        return kind == engine::PointerEventKind::Down || kind == engine::PointerEventKind::Click;
    }
    void OnPointer(engine::PointerEventKind kind, const engine::PointerEvent&) override {
        if (kind == engine::PointerEventKind::Click) ++count;
    }
};

class PointerDrag : public testing_support::CanvasScene {
protected:
    PointerDrag() {
        // On the 400 x 400 screen: a 200 x 200 button in the middle.
        engine::GameObject& button = Panel("Button", {0.0f, 0.0f}, {200.0f, 200.0f});
        button.AddComponent<engine::Image>();
        clicks_ = &button.AddComponent<Clicks>();
        engine_->RunFrame();
    }
    Clicks* clicks_ = nullptr;
};

TEST_F(PointerDrag, APressThatMovedFarIsADragAndClicksNothing) {
    struct Case {
        float moveBy;
        int clicks;
        const char* what;
    };
    const Case cases[] = {
        {0.0f, 1, "a tap where it went down"},
        {3.0f, 1, "a tremble of 3 pixels on a 400-pixel screen"},
        {60.0f, 0, "a drag of 60 pixels, back over the button at its end"},
        {-60.0f, 0, "the same the other way"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clicks_->count = 0;
        engine::EventSystem& in = engine_->input();
        const engine::Vec2 at{200.0f, 200.0f};
        in.QueuePointerMove(at);
        in.QueuePointerDown(at);
        in.QueuePointerMove({at.x, at.y + c.moveBy / 2});
        in.QueuePointerMove({at.x, at.y + c.moveBy});
        // The release lies on the button: as if it had moved with the finger.
        in.QueuePointerUp({at.x, at.y + c.moveBy / 4});
        engine_->RunFrame();
        EXPECT_EQ(clicks_->count, c.clicks);
    }
}

}  // namespace

namespace {

TEST_F(PointerDrag, ACancelledPressClicksNothing) {
    engine::EventSystem& in = engine_->input();
    const engine::Vec2 at{200.0f, 200.0f};
    in.QueuePointerMove(at);
    in.QueuePointerDown(at);
    in.QueuePointerCancel(at);
    in.QueuePointerUp(at);
    engine_->RunFrame();
    EXPECT_EQ(clicks_->count, 0);
}

}  // namespace
