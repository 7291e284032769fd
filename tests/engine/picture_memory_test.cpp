// The pixel memory the renderer holds: a sheet page is decoded when a sprite
// of it is drawn where it shows, released at the first frame of a scene that
// no longer refers to it, and draws the same pixels when decoded again; the
// fonts keep one face a weight whatever the sizes asked for.

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/platform/sdl/SdlDevice.h"
#include "engine/platform/sdl/Fonts.h"
#include "tests/support/SoftwareTarget.h"
#include "tests/support/TestWorld.h"

namespace {

using testing_support::SoftwareTarget;
using testing_support::TestWorld;

constexpr int kW = 270;
constexpr int kH = 480;

// "SHEET#PAGE" of every page the renderer holds decoded.
std::set<std::string> Decoded(const engine::Painter& r) {
    std::set<std::string> out;
    for (const auto& p : r.decodedPages()) out.insert(p.sheet + "#" + std::to_string(p.page));
    return out;
}

class PictureMemory : public ::testing::Test {
protected:
    void SetUp() override {
        app::Options o = TestWorld::DefaultOptions();
        o.screenW = kW;
        o.screenH = kH;
        world_ = std::make_unique<TestWorld>(o);
        world_->Boot();
        ASSERT_TRUE(world_->RunUntil([&] { return world_->engine().sceneName() == "TitleScene"; }, 1200));
    }

    // Loads the scene and runs frames into it, as the window does before it
    // draws the scene's first frame.
    void Enter(const std::string& scene, int frames = 3) {
        world_->engine().LoadScene(scene);
        world_->Frames(frames);
        ASSERT_EQ(world_->engine().sceneName(), scene);
    }

    void DrawWhole(SoftwareTarget& t) {
        t.painter->Draw(world_->engine(), engine::IntRect{0, 0, kW, kH});
        t.painter->Invalidate();
        t.painter->Finish(engine::Repaint::Whole);
        SDL_RenderPresent(t.soft);
    }

    static std::vector<uint32_t> Pixels(const SoftwareTarget& t) { return {t.Pixels(), t.Pixels() + t.PixelCount()}; }

    engine::Fonts fonts_;
    std::unique_ptr<TestWorld> world_;
};

TEST_F(PictureMemory, APageReleasedAtASceneLoadIsDecodedAgainWithTheSamePixels) {
    SoftwareTarget target(fonts_, kW, kH);
    Enter("gallery");
    DrawWhole(target);
    EXPECT_TRUE(target.painter->sceneStarted());
    EXPECT_EQ(Decoded(*target.painter), (std::set<std::string>{"Images/Gallery_Texture#0"}));
    const std::vector<uint32_t> first = Pixels(target);
    const uint64_t decodings = target.painter->pagesDecoded();
    // A second frame of the same scene releases nothing and decodes nothing.
    world_->Frames(1);
    DrawWhole(target);
    EXPECT_FALSE(target.painter->sceneStarted());
    EXPECT_EQ(target.painter->pagesDecoded(), decodings);

    // The title refers to none of the gallery's pictures: its page goes.
    Enter("TitleScene");
    DrawWhole(target);
    const std::set<std::string> title = Decoded(*target.painter);
    EXPECT_EQ(title.count("Images/Gallery_Texture#0"), 0u);
    EXPECT_EQ(title.count("Images/Title_Texture#0"), 1u);
    const uint64_t atTitle = target.painter->pagesDecoded();

    // Back in the gallery its page is decoded again and draws what it drew.
    Enter("gallery");
    DrawWhole(target);
    EXPECT_EQ(Decoded(*target.painter), (std::set<std::string>{"Images/Gallery_Texture#0"}));
    EXPECT_EQ(target.painter->pagesDecoded(), atTitle + 1);
    EXPECT_TRUE(Pixels(target) == first) << "the gallery drawn from its page decoded again differs";
}

TEST_F(PictureMemory, OnlyWhatShowsIsDecoded) {
    // The opening story holds five pages side by side, one in sight.
    SoftwareTarget target(fonts_, kW, kH);
    Enter("MangaScene");
    DrawWhole(target);
    EXPECT_EQ(Decoded(*target.painter),
              (std::set<std::string>{"Images/Manga3_Texture#0", "Images/Manga3_Texture#1"}));
    const auto line = target.painter->DecodedPicturesLine("MangaScene");
    EXPECT_EQ(line.rfind("decoded pictures after MangaScene: ", 0), 0u) << line;
}

TEST_F(PictureMemory, TheLogLineAddsUpItsEntries) {
    SoftwareTarget target(fonts_, kW, kH);
    Enter("TitleScene", 30);
    DrawWhole(target);
    const std::string line = target.painter->DecodedPicturesLine("TitleScene");
    // "decoded pictures after TitleScene: TOTAL KiB (NAME#P N KiB, ..., scaled copies N KiB)"
    const std::string head = "decoded pictures after TitleScene: ";
    ASSERT_EQ(line.rfind(head, 0), 0u) << line;
    size_t at = head.size();
    const long total = std::stol(line.substr(at));
    at = line.find(" KiB (", at);
    ASSERT_NE(at, std::string::npos) << line;
    at += 6;
    long sum = 0;
    std::vector<std::string> names;
    while (at < line.size()) {
        const size_t end = line.find(" KiB", at);
        ASSERT_NE(end, std::string::npos) << line;
        const size_t space = line.rfind(' ', end - 1);
        names.push_back(line.substr(at, space - at));
        sum += std::stol(line.substr(space + 1, end - space - 1));
        at = end + 4;
        if (line.compare(at, 2, ", ") == 0) at += 2;
        if (line.compare(at, 1, ")") == 0) break;
    }
    EXPECT_EQ(sum, total) << line;
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.back(), "scaled copies") << line;
    EXPECT_EQ(names.front(), "Images/Title_Texture#0") << line;
    // The title's page, 4 bytes a pixel, rounded up to whole KiB.
    size_t bytes = 0;
    for (const auto& p : target.painter->decodedPages()) bytes += p.bytes;
    EXPECT_GE(static_cast<size_t>(sum) * 1024, bytes);
    EXPECT_LT(static_cast<size_t>(sum) * 1024, bytes + 1024 * names.size() + target.painter->scaledBytes());
}

TEST(Fonts, OneFaceAWeightWhateverTheSizes) {
    auto same = [](const engine::Picture& a, const engine::Picture& b) {
        return a && b && a.width() == b.width() && a.height() == b.height() &&
               std::memcmp(a.pixels(), b.pixels(), a.bytes()) == 0;
    };
    engine::Fonts fonts;
    // A text scaled by a tween asks for a new size every frame.
    for (int size = 20; size < 200; ++size) fonts.Render("謎", size, size % 2 == 0, engine::TextAlign::Centre, 1000);
    EXPECT_EQ(fonts.facesOpened(), 2);
    // The face set to a size draws as one opened at that size, and each
    // weight draws as itself.
    engine::Fonts fresh;
    EXPECT_EQ(fonts.LineHeight(40, false), fresh.LineHeight(40, false));
    for (bool bold : {false, true}) {
        const engine::Picture a = fonts.Render("謎なぞ", 40, bold, engine::TextAlign::Left, 1000);
        const engine::Picture b = fresh.Render("謎なぞ", 40, bold, engine::TextAlign::Left, 1000);
        ASSERT_TRUE(a);
        EXPECT_TRUE(same(a, b)) << bold;
    }
    const engine::Picture regular = fonts.Render("謎なぞ", 40, false, engine::TextAlign::Left, 1000);
    const engine::Picture bold = fonts.Render("謎なぞ", 40, true, engine::TextAlign::Left, 1000);
    EXPECT_FALSE(same(regular, bold));
}

TEST(Fonts, ATextDrawnAheadIsHandedOutOnceForTheSameArgumentsOnly) {
    auto same = [](const engine::Picture& a, const engine::Picture& b) {
        return a && b && a.width() == b.width() && a.height() == b.height() &&
               std::memcmp(a.pixels(), b.pixels(), a.bytes()) == 0;
    };
    const std::string text = "広告枠 AD  320×50 mediation";
    engine::Fonts fonts;
    engine::Fonts fresh;
    // Drawn ahead on another thread, as the window's boot does while the
    // window opens; the text is then asked for here.
    std::thread ahead([&] { fonts.RenderAhead(text, 13, false, engine::TextAlign::Centre, 300); });
    ahead.join();
    // Another size, weight, alignment or width is another picture: drawn now.
    struct Ask {
        int size;
        bool bold;
        engine::TextAlign align;
        int wrap;
    };
    for (const Ask& a : {Ask{14, false, engine::TextAlign::Centre, 300}, Ask{13, true, engine::TextAlign::Centre, 300},
                         Ask{13, false, engine::TextAlign::Left, 300}, Ask{13, false, engine::TextAlign::Centre, 120}}) {
        EXPECT_TRUE(same(fonts.Render(text, a.size, a.bold, a.align, a.wrap),
                         fresh.Render(text, a.size, a.bold, a.align, a.wrap)));
    }
    EXPECT_EQ(fonts.aheadTaken(), 0);
    // The very arguments: the picture drawn ahead, the same as one drawn now.
    const engine::Picture expected = fresh.Render(text, 13, false, engine::TextAlign::Centre, 300);
    EXPECT_TRUE(same(fonts.Render(text, 13, false, engine::TextAlign::Centre, 300), expected));
    EXPECT_EQ(fonts.aheadTaken(), 1);
    // Once: the next time it is drawn again, alike.
    EXPECT_TRUE(same(fonts.Render(text, 13, false, engine::TextAlign::Centre, 300), expected));
    EXPECT_EQ(fonts.aheadTaken(), 1);
}

TEST(ScaledCopies, OneLargerThanTheirBudgetStillRepaintsAsTheWholeDrawing) {
    // The riddle's picture scaled to cover the screen and more, and the
    // riddle's number moved over it: scaled whole for the parts repainted
    // around the number, the picture is larger than what the scaled copies
    // may keep (24 MiB).
    constexpr int w = 1080;
    constexpr int h = 1920;
    app::Options o = TestWorld::DefaultOptions();
    o.screenW = w;
    o.screenH = h;
    TestWorld world(o);
    world.Boot();
    ASSERT_TRUE(world.RunUntil([&] { return world.engine().sceneName() == "TitleScene"; }, 1200));
    world.engine().LoadScene("GameScene");
    world.Frames(3);
    engine::GameObject* picture = world.engine().Find("Image");
    engine::GameObject* number = world.engine().Find("QuestNumber");
    ASSERT_NE(picture, nullptr);
    ASSERT_NE(number, nullptr);
    picture->transform().localScale = engine::Vec3{3.77f, 3.77f, 1.0f};
    world.Frames(1);
    engine::Fonts fonts;
    SoftwareTarget parts(fonts, w, h);
    SoftwareTarget whole(fonts, w, h);
    const engine::IntRect viewport{0, 0, w, h};
    int inParts = 0;
    for (int i = 0; i < 6 && !::testing::Test::HasFailure(); ++i) {
        number->transform().localPosition.x += 37.0f;
        number->transform().localPosition.y -= 171.0f;
        world.Frames(1);
        parts.painter->Draw(world.engine(), viewport);
        long long area = 0;
        for (const engine::IntRect& r : parts.painter->Finish(engine::Repaint::Changed)) area += static_cast<long long>(r.w) * r.h;
        inParts += area > 0 && area < static_cast<long long>(w) * h ? 1 : 0;
        whole.painter->Draw(world.engine(), viewport);
        whole.painter->Invalidate();
        whole.painter->Finish(engine::Repaint::Whole);
        SDL_RenderPresent(parts.soft);
        SDL_RenderPresent(whole.soft);
        EXPECT_TRUE(parts.SamePicture(whole)) << "frame " << i << " repainted in parts differs from the whole drawing";
    }
    EXPECT_GE(inParts, 4);
    EXPECT_LE(parts.painter->scaledBytes(), size_t{24} << 20);
}

}  // namespace
