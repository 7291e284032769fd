// A picture repainted only where it changed must be the picture drawn whole,
// pixel for pixel, frame after frame: the game's own scenes drawn by two
// renderers side by side, one repainting its kept target in parts, the other
// drawing everything every frame.

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "boot/BlackOutController.h"
#include "boot/LayoutController.h"
#include "engine/platform/sdl/SdlDevice.h"
#include "engine/platform/sdl/Fonts.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Ui.h"
#include "tests/support/SoftwareTarget.h"
#include "tests/support/TestWorld.h"

namespace {

using testing_support::TestWorld;

constexpr int kW = 540;
constexpr int kH = 960;

using Target = testing_support::SoftwareTarget;

long long Area(std::span<const engine::IntRect> rects) {
    long long a = 0;
    for (const engine::IntRect& r : rects) a += static_cast<long long>(r.w) * r.h;
    return a;
}

class RepaintTest : public ::testing::Test {
protected:
    static app::Options Options(const std::string& scene) {
        app::Options o = TestWorld::DefaultOptions();
        o.screenW = kW;
        o.screenH = kH;
        o.scene = scene;
        return o;
    }

    void Start(const std::string& scene = "") {
        world_ = std::make_unique<TestWorld>(Options(scene));
        world_->Boot();
        parts_ = std::make_unique<Target>(fonts_, kW, kH);
        whole_ = std::make_unique<Target>(fonts_, kW, kH);
    }

    // Draws the current frame with both renderers and compares the pictures.
    // Returns the area the repainting one drew.
    long long Draw() {
        const engine::IntRect viewport{0, 0, kW, kH};
        parts_->painter->Draw(world_->engine(), viewport);
        whole_->painter->Draw(world_->engine(), viewport);
        const long long drawn = Area(parts_->painter->Finish(engine::Repaint::Changed));
        // The reference draws everything, changed or not.
        whole_->painter->Invalidate();
        whole_->painter->Finish(engine::Repaint::Whole);
        SDL_RenderPresent(parts_->soft);
        SDL_RenderPresent(whole_->soft);
        ++frames_;
        if (drawn > 0 && drawn < static_cast<long long>(kW) * kH) ++partial_;
        if (drawn == 0) ++unchanged_;
        ExpectSame();
        return drawn;
    }

    void Frames(int n) {
        for (int i = 0; i < n && !HasFailure(); ++i) {
            world_->engine().RunFrame();
            Draw();
        }
    }

    void ExpectSame() {
        const uint32_t* a = parts_->Pixels();
        const uint32_t* b = whole_->Pixels();
        if (parts_->SamePicture(*whole_)) return;
        int differing = 0;
        int first = -1;
        for (int i = 0; i < kW * kH; ++i) {
            if (a[i] != b[i]) {
                if (first < 0) first = i;
                ++differing;
            }
        }
        // What is drawn there tells which drawing went wrong.
        std::ostringstream over;
        const SDL_Point p{first % kW, first / kW};
        for (const engine::DrawCommand& c : parts_->painter->commands()) {
            if (!c.bounds.Contains(p.x, p.y)) continue;
            over << "\n  " << (c.texture != engine::kNoTexture ? "picture" : "fill") << " from " << c.src.x << "," << c.src.y << " "
                 << c.src.w << "x" << c.src.h << " to " << c.dst.x << "," << c.dst.y << " " << c.dst.w << "x" << c.dst.h
                 << " turned " << c.angle << " alpha " << int{c.color.a};
        }
        ADD_FAILURE() << "frame " << world_->engine().frame() << " of " << world_->engine().sceneName() << ": "
                      << differing << " pixels differ, the first at (" << p.x << ", " << p.y << "), under:" << over.str();

    }

    engine::GameObject& Named(const std::string& name) {
        engine::GameObject* o = world_->engine().Find(name);
        if (o == nullptr) throw std::runtime_error("no active object " + name);
        return *o;
    }

    engine::Fonts fonts_;
    std::unique_ptr<TestWorld> world_;
    std::unique_ptr<Target> parts_;
    std::unique_ptr<Target> whole_;
    int frames_ = 0;
    int partial_ = 0;
    int unchanged_ = 0;
};

TEST_F(RepaintTest, TitleAnimationsAndTheWayIntoTheGameRepaintInPartsAsTheyWouldWhole) {
    Start();
    ASSERT_TRUE(world_->RunUntil([&] { return world_->engine().sceneName() == "TitleScene"; }, 1200));
    // Five seconds of the title's animations: the logo, the cat, the shine,
    // the mouse and the boss come and go.
    Frames(300);
    EXPECT_GT(partial_, 100) << "the title's frames should mostly repaint in parts";
    // The start button: the fader darkens the screen and the next scene comes.
    engine::GameObject& start = Named("ButtonStart");
    for (auto kind : {engine::PointerEventKind::Down, engine::PointerEventKind::Up, engine::PointerEventKind::Click}) {
        world_->engine().input().QueueDirect(&start, kind);
    }
    Frames(1);
    ASSERT_TRUE(world_->RunUntil(
        [&] {
            Draw();
            return world_->engine().sceneName() != "TitleScene" || HasFailure();
        },
        600));
    Frames(120);
}

TEST_F(RepaintTest, ScrollingTypingAndTheCaretRepaintInPartsAsTheyWouldWhole) {
    Start("gallery");
    Frames(2);
    engine::EventSystem& in = world_->engine().input();
    // The scroll view, dragged down and back: its rows cross its edges.
    const engine::Rect scroll = Named("ScrollView").GetComponent<engine::Image>()->ScreenRect();
    const engine::Vec2 over{scroll.x + scroll.w * 0.5f, static_cast<float>(kH) - (scroll.y + scroll.h * 0.5f)};
    for (int i = 0; i < 40 && !HasFailure(); ++i) {
        in.QueueScroll(over, i < 20 ? 37.0f : -29.0f);
        world_->engine().RunFrame();
        Draw();
    }
    // A field gets the focus and text, with a composition being typed.
    auto* field = Named("FieldEmpty").GetComponent<engine::InputField>();
    ASSERT_NE(field, nullptr);
    field->SetFocused(true);
    const char* typed[] = {"な", "なぞ", "なぞな", "なぞなぞ"};
    for (const char* t : typed) {
        field->SetTextFromTyping(t);
        field->SetComposition("ね");
        world_->engine().RunFrame();
        Draw();
        field->SetComposition("");
        world_->engine().RunFrame();
        Draw();
    }
    // The scroll view's moves and the typing repainted in parts.
    EXPECT_GT(partial_, 30);
    // The caret blinks twice a second; in between, nothing is drawn.
    unchanged_ = 0;
    Frames(90);
    EXPECT_GT(unchanged_, 80);
}

TEST_F(RepaintTest, AFadeOverAStillScreenCopiesThePictureUnderItAsItWouldDrawIt) {
    // The fader is made at boot: booted to the title, then on to the still
    // gallery.
    Start();
    ASSERT_TRUE(world_->RunUntil([&] { return world_->engine().sceneName() == "TitleScene"; }, 1200));
    world_->engine().LoadScene("gallery");
    Frames(3);
    ASSERT_EQ(world_->engine().sceneName(), "gallery");
    // The fader darkens the still gallery, the title comes and lightens.
    game::LayoutController::ChangeScene("TitleScene");
    ASSERT_TRUE(world_->RunUntil(
        [&] {
            Draw();
            return HasFailure() || (world_->engine().sceneName() == "TitleScene" && !game::BlackOutController::isBlackOuting);
        },
        600));
    EXPECT_GT(parts_->device->drawnOverBase(), 5u) << "the fade over the gallery copied nothing";
}

TEST_F(RepaintTest, AnUnchangedFrameDrawsNothingAndALostPictureIsDrawnWhole) {
    Start("gallery");
    Frames(3);
    const engine::IntRect viewport{0, 0, kW, kH};
    for (engine::Repaint mode : {engine::Repaint::Changed, engine::Repaint::Whole}) {
        SCOPED_TRACE(mode == engine::Repaint::Changed ? "changed" : "whole");
        // The same frame again: nothing to draw.
        parts_->painter->Draw(world_->engine(), viewport);
        EXPECT_TRUE(parts_->painter->Finish(mode).empty());
        // The target lost its picture: all of it, letterbox included.
        parts_->painter->Invalidate();
        parts_->painter->Draw(world_->engine(), viewport);
        const std::span<const engine::IntRect> drawn = parts_->painter->Finish(mode);
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_EQ(drawn[0].w, kW);
        EXPECT_EQ(drawn[0].h, kH);
    }
    // A smaller viewport in the same target (a letterboxed window) is a new
    // picture: drawn whole.
    parts_->painter->Draw(world_->engine(), engine::IntRect{0, 60, kW, kH - 120});
    EXPECT_EQ(Area(parts_->painter->Finish(engine::Repaint::Changed)), static_cast<long long>(kW) * kH);
}

// A picture turned about y shows narrower as it turns and mirrored once it
// has turned past a quarter; drawn in parts, as drawn whole.
TEST_F(RepaintTest, APictureTurnedAboutYForeshortensAndMirrors) {
    Start("gallery");
    Frames(2);
    engine::GameObject& cat = Named("CatOpaque");
    auto command = [&]() -> engine::DrawCommand {
        // The cat's picture: the one command that changed from the last frame.
        const std::vector<engine::DrawCommand> before(parts_->painter->commands().begin(),
                                                      parts_->painter->commands().end());
        world_->engine().RunFrame();
        Draw();
        const std::span<const engine::DrawCommand> now = parts_->painter->commands();
        for (size_t i = 0; i < now.size() && i < before.size(); ++i) {
            if (!(now[i] == before[i])) return now[i];
        }
        ADD_FAILURE() << "no command changed";
        return {};
    };
    cat.transform().localEulerAngles = {0.0f, 0.0f, 0.0f};
    Frames(1);
    cat.transform().localEulerAngles = {0.0f, 1.0f, 0.0f};
    const float width = command().dst.w;
    struct Case {
        float turn;
        float widthPart;
        engine::Flip flip;
    };
    const Case cases[] = {{60.0f, 0.5f, engine::Flip::None}, {180.0f, 1.0f, engine::Flip::Horizontal},
                          {240.0f, 0.5f, engine::Flip::Horizontal}, {0.0f, 1.0f, engine::Flip::None}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "turned " << c.turn);
        cat.transform().localEulerAngles = {0.0f, c.turn, 0.0f};
        const engine::DrawCommand drawn = command();
        // 1 degree made the first width a hair narrower than the whole.
        EXPECT_NEAR(drawn.dst.w, width / std::cos(1.0f * 3.14159265f / 180.0f) * c.widthPart, 0.05f);
        EXPECT_EQ(drawn.flip, c.flip);
    }
}

}  // namespace
