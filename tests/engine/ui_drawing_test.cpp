// What UI components draw, on scenes built by hand: a pressed button's image
// darkens (its own colour left alone) and is back once the press ends, and a
// scroll view inside another shows only what lies inside both.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <span>

#include "engine/core/Engine.h"
#include "engine/platform/Headless.h"
#include "engine/render/Painter.h"
#include "engine/ui/Ui.h"
#include "tests/support/CanvasScene.h"
#include "tests/support/RecordingDevice.h"
#include "tests/support/TestWorld.h"

namespace {

using engine::Color;
using engine::GameObject;
using engine::PointerEventKind;

class UiDrawing : public testing_support::CanvasScene {
protected:
    // Records a frame of the scene; its commands.
    std::span<const engine::DrawCommand> Record() {
        painter_->Draw(*engine_, engine::IntRect{0, 0, kSide, kSide});
        return painter_->commands();
    }

    // The colour the one image of the scene is drawn in, as the renderer
    // records it.
    std::array<int, 4> Drawn() {
        const auto commands = Record();
        painter_->Finish(engine::Repaint::Whole);
        EXPECT_EQ(commands.size(), 1u);
        if (commands.empty()) return {};
        const auto& c = commands[0].color;
        return {c.r, c.g, c.b, c.a};
    }

    static std::array<int, 4> Bytes(Color c) {
        const auto b = [](float v) { return static_cast<int>(std::lround(v * 255.0f)); };
        return {b(c.r), b(c.g), b(c.b), b(c.a)};
    }
};

TEST_F(UiDrawing, APressedButtonDrawsItsImageDarkerUntilThePressEnds) {
    const Color own{0.8f, 0.6f, 0.4f, 0.8f};
    const float k = engine::Button::kPressedShade;
    const Color darker{own.r * k, own.g * k, own.b * k, own.a};
    struct Case {
        const char* what;
        bool interactable;
        // What ends the press.
        void (*end)(GameObject&, engine::Button&);
        Color whilePressed;
    };
    const Case cases[] = {
        {"released", true, [](GameObject&, engine::Button& b) { b.OnPointer(PointerEventKind::Up, {}); }, darker},
        {"its object deactivated", true, [](GameObject& o, engine::Button&) { o.SetActive(false); }, darker},
        {"the button disabled", true, [](GameObject&, engine::Button& b) { b.SetEnabled(false); }, darker},
        {"not interactable", false, [](GameObject&, engine::Button& b) { b.OnPointer(PointerEventKind::Up, {}); },
         own},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameObject& o = Panel("Button", *canvas_, {0.0f, 0.0f}, {100.0f, 60.0f});
        auto& image = o.AddComponent<engine::Image>();
        image.color = own;
        auto& button = o.AddComponent<engine::Button>();
        button.interactable = c.interactable;
        EXPECT_EQ(Drawn(), Bytes(own));
        button.OnPointer(PointerEventKind::Down, {});
        EXPECT_EQ(Drawn(), Bytes(c.whilePressed));
        // Tweens and the game read the colour: the press does not change it.
        EXPECT_EQ(image.color, own);
        c.end(o, button);
        o.SetActive(true);
        button.SetEnabled(true);
        EXPECT_FALSE(button.pressed());
        EXPECT_EQ(Drawn(), Bytes(own));
        EXPECT_EQ(image.color, own);
        o.SetActive(false);
    }
}

TEST_F(UiDrawing, AScrollViewInsideAnotherShowsOnlyWhatLiesInsideBoth) {
    // The outer view: 100 x 100 left of the centre, target x 50 to 150, y 150 to 250.
    GameObject& outer = Panel("Outer", *canvas_, {-100.0f, 0.0f}, {100.0f, 100.0f});
    outer.AddComponent<engine::ScrollRect>();
    struct Case {
        const char* what;
        // The inner view's place from the outer's centre.
        engine::Vec2 at;
        // The target pixels that may show its picture (x, y, w, h); w 0:
        // none.
        std::array<int, 4> shown;
    };
    const Case cases[] = {
        {"overlapping", {50.0f, 30.0f}, {100, 150, 50, 70}},
        {"beside it", {200.0f, 0.0f}, {0, 0, 0, 0}},
        {"above it", {0.0f, 200.0f}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameObject& inner = Panel("Inner", outer, c.at, {100.0f, 100.0f});
        inner.AddComponent<engine::ScrollRect>();
        GameObject& picture = Panel("Picture", inner, {0.0f, 0.0f}, {100.0f, 100.0f});
        picture.AddComponent<engine::Image>().color = {0.2f, 0.4f, 0.6f, 1.0f};
        const auto commands = Record();
        if (c.shown[2] == 0) {
            EXPECT_TRUE(commands.empty()) << "drawn outside the outer view";
        } else if (commands.size() != 1u) {
            ADD_FAILURE() << commands.size() << " commands";
        } else {
            const auto& clip = commands[0].clip;
            EXPECT_EQ((std::array<int, 4>{clip.x, clip.y, clip.w, clip.h}), c.shown);
        }
        painter_->Finish(engine::Repaint::Whole);
        inner.SetActive(false);
        inner.SetParent(nullptr);
    }
}

}  // namespace
