// The painter on a device that only keeps what it is asked: which textures
// it makes, renews and gives back, and what it has drawn again after each
// frame. No pixels, so these run wherever the engine does.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <span>
#include <string>

#include "engine/core/Engine.h"
#include "engine/platform/Headless.h"
#include "engine/render/Painter.h"
#include "engine/ui/Ui.h"
#include "tests/support/CanvasScene.h"
#include "tests/support/RecordingDevice.h"
#include "tests/support/TestWorld.h"

namespace {

using engine::GameObject;
using testing_support::BlankText;
using testing_support::RecordingDevice;

class PainterTest : public testing_support::CanvasScene {
protected:
    std::span<const engine::IntRect> Frame(engine::Repaint mode = engine::Repaint::Changed) {
        painter_->Draw(*engine_, {0, 0, kSide, kSide});
        return painter_->Finish(mode);
    }
};

TEST_F(PainterTest, ATextsPictureIsMadeOnceAndRenewedInItsTextureWhileItKeepsItsSize) {
    auto& label = Panel("Label", {0.0f, 0.0f}, {300.0f, 60.0f}).AddComponent<engine::Text>();
    label.fontSize = 20;
    struct Step {
        const char* text;
        int renders;
        int created;
        int updated;
        // Textures alive after the step, the painter's white one included.
        size_t live;
    };
    const Step steps[] = {
        {"abc", 1, 1, 0, 2},
        // Unchanged: the picture made before.
        {"abc", 0, 0, 0, 2},
        // Another text of the same size: into the same texture.
        {"xyz", 1, 0, 1, 2},
        // Another size: a new texture, the old one given back.
        {"a longer text", 1, 1, 0, 2},
        // Nothing shown: the picture is kept for a while.
        {"", 0, 0, 0, 2},
    };
    uint64_t serial = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.text);
        const int renders = text_.renders;
        const int created = device_.created;
        const int updated = device_.updated;
        label.text = s.text;
        Frame();
        EXPECT_EQ(text_.renders - renders, s.renders);
        EXPECT_EQ(device_.created - created, s.created);
        EXPECT_EQ(device_.updated - updated, s.updated);
        EXPECT_EQ(device_.sizes.size(), s.live);
        const auto commands = painter_->commands();
        if (*s.text == '\0') {
            EXPECT_TRUE(commands.empty());
            continue;
        }
        ASSERT_EQ(commands.size(), 1u);
        // A picture renewed is a different drawing, even in the same texture:
        // the frame is drawn again where it lies.
        if (s.renders > 0) {
            EXPECT_NE(commands[0].serial, serial);
            EXPECT_FALSE(device_.painted.empty());
        }
        serial = commands[0].serial;
    }
    // Not drawn for long, it is given back.
    for (int i = 0; i < 1200; ++i) Frame();
    EXPECT_EQ(device_.sizes.size(), 1u);
    EXPECT_EQ(device_.unknownDestroyed, 0);
}

TEST_F(PainterTest, FinishHasTheDeviceDrawOnlyWhatChanged) {
    Panel("Back", {0.0f, 0.0f}, {400.0f, 400.0f}).AddComponent<engine::Image>().color = {1.0f, 1.0f, 1.0f, 1.0f};
    auto& spot = Panel("Spot", {100.0f, 100.0f}, {40.0f, 40.0f}).AddComponent<engine::Image>();
    spot.color = {1.0f, 0.0f, 0.0f, 1.0f};
    const engine::IntRect whole{0, 0, kSide, kSide};

    // The first frame: whole, over nothing kept.
    std::span<const engine::IntRect> drawn = Frame();
    ASSERT_EQ(device_.painted.size(), 1u);
    EXPECT_TRUE(device_.painted.back().whole);
    EXPECT_FALSE(device_.painted.back().kept);
    EXPECT_EQ(device_.painted.back().commands, 2u);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0], whole);

    // The same picture: the device is not asked at all.
    EXPECT_TRUE(Frame().empty());
    EXPECT_EQ(device_.painted.size(), 1u);

    // The spot changes colour: only around it, over the kept picture, the
    // background unchanged before it.
    spot.color = {0.0f, 0.0f, 1.0f, 1.0f};
    drawn = Frame();
    ASSERT_EQ(device_.painted.size(), 2u);
    const RecordingDevice::Painted& p = device_.painted.back();
    EXPECT_FALSE(p.whole);
    EXPECT_TRUE(p.kept);
    EXPECT_EQ(p.unchanged, 1u);
    ASSERT_EQ(p.areas.size(), 1u);
    EXPECT_EQ(std::vector<engine::IntRect>(drawn.begin(), drawn.end()), p.areas);
    // The spot's 40 x 40 from the centre's right and up, a pixel more around.
    EXPECT_EQ(p.areas[0], (engine::IntRect{279, 79, 42, 42}));

    // A target that lost its picture, and one that keeps none: whole.
    painter_->Invalidate();
    drawn = Frame();
    EXPECT_TRUE(device_.painted.back().whole);
    EXPECT_FALSE(device_.painted.back().kept);
    spot.color = {0.0f, 1.0f, 0.0f, 1.0f};
    drawn = Frame(engine::Repaint::Whole);
    EXPECT_TRUE(device_.painted.back().whole);
    EXPECT_FALSE(device_.painted.back().kept);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0], whole);
}

// The game's own scenes, on a small screen.
class PainterPictures : public ::testing::Test {
protected:
    static app::Options Small() {
        app::Options o = testing_support::TestWorld::DefaultOptions();
        o.screenW = 270;
        o.screenH = 480;
        return o;
    }
    PainterPictures() { world.Boot(); }

    const app::Options o = Small();
    testing_support::TestWorld world{o};
    RecordingDevice device{o.screenW, o.screenH};
    BlankText text;
};

TEST_F(PainterPictures, EveryTextureMadeOverTheScenesIsGivenBackOnce) {
    {
        engine::Painter painter(device, text);
        auto frame = [&] {
            world.engine().RunFrame();
            painter.Draw(world.engine(), {0, 0, o.screenW, o.screenH});
            painter.Finish(engine::Repaint::Whole);
        };
        for (const char* scene : {"TitleScene", "GameScene", "MapScene"}) {
            SCOPED_TRACE(scene);
            if (world.engine().sceneName() != scene) world.engine().LoadScene(scene);
            for (int i = 0; i < 1200 && world.engine().sceneName() != scene; ++i) frame();
            ASSERT_EQ(world.engine().sceneName(), scene);
            for (int i = 0; i < 30; ++i) frame();
            // The pages the scene shows are textures of the device, and the
            // pages of the scenes before are given back.
            ASSERT_FALSE(painter.decodedPages().empty());
            EXPECT_GE(device.sizes.size(), painter.decodedPages().size() + 1);
            for (const engine::Painter::DecodedPage& p : painter.decodedPages()) {
                EXPECT_EQ(std::string(p.sheet).find("Title"), scene == std::string("TitleScene") ? 7u : std::string::npos)
                    << p.sheet;
            }
        }
        EXPECT_GT(device.created, 3);
    }
    EXPECT_TRUE(device.sizes.empty()) << device.sizes.size() << " textures left";
    EXPECT_EQ(device.unknownDestroyed, 0);
}

// An opaque sprite (the title's background) is said to be drawn at full
// strength, which lets a device copy it without blending; turned (its
// corners then show what lies under it) or made translucent, it is not.
TEST_F(PainterPictures, OnlyAnUnturnedFullStrengthOpaqueSpriteIsDrawnOpaque) {
    engine::Painter painter(device, text);
    for (int i = 0; i < 1200 && world.engine().sceneName() != "TitleScene"; ++i) world.engine().RunFrame();
    ASSERT_EQ(world.engine().sceneName(), "TitleScene");
    engine::GameObject* back = world.engine().Find("Background");
    ASSERT_NE(back, nullptr);
    auto* image = back->GetComponent<engine::Image>();
    ASSERT_NE(image, nullptr);
    ASSERT_TRUE(image->sprite != nullptr && image->sprite->opaque);
    struct Case {
        const char* what;
        float turn;
        float alpha;
        bool opaque;
    };
    for (const Case& c : {Case{"as it is", 0.0f, 1.0f, true}, Case{"turned", 10.0f, 1.0f, false},
                          Case{"translucent", 0.0f, 0.5f, false}}) {
        back->transform().localEulerAngles.z = c.turn;
        image->color.a = c.alpha;
        painter.Draw(world.engine(), {0, 0, o.screenW, o.screenH});
        painter.Finish(engine::Repaint::Whole);
        // The background is the first picture drawn.
        const auto commands = painter.commands();
        const auto first = std::find_if(commands.begin(), commands.end(),
                                        [](const engine::DrawCommand& d) { return d.texture != engine::kNoTexture; });
        ASSERT_NE(first, commands.end()) << c.what;
        EXPECT_EQ(first->src.w, image->sprite->w) << c.what;
        EXPECT_EQ(first->opaque, c.opaque) << c.what;
    }
}

}  // namespace
