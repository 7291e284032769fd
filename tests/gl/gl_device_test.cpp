// The OpenGL ES 2 drawing device against the SDL software device: the same
// painter records the same frames of the game for both, and the pictures
// must agree within a small tolerance. Run in a window with a GLES 2 context
// on a virtual display (tests/window/gl_test.sh starts it).

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/platform/gl/GlDevice.h"
#include "engine/platform/sdl/Fonts.h"
#include "engine/platform/sdl/RendererChoice.h"
#include "engine/platform/sdl/SdlDevice.h"
#include "engine/render/Painter.h"
#include "engine/ui/Ui.h"
#include "tests/support/SoftwareTarget.h"
#include "tests/support/TestWorld.h"

namespace {

using testing_support::TestWorld;

constexpr int kW = 540;
constexpr int kH = 960;

// A window with an OpenGL ES 2 context and the GL device on it, shared by
// every test of the file (a context costs a few milliseconds to make).
struct GlWindow {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    std::unique_ptr<engine::GlDevice> device;
    std::string error;

    GlWindow() {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            error = std::string("no video: ") + SDL_GetError();
            return;
        }
        const Uint32 flags = engine::PrepareWindow(engine::RendererWish::Gl);
        window = SDL_CreateWindow("gl device test", 0, 0, kW, kH, flags);
        if (window == nullptr) {
            error = std::string("no window: ") + SDL_GetError();
            return;
        }
        const engine::OpenedRenderer opened = engine::OpenRenderer(window, engine::RendererWish::Gl);
        context = opened.gl;
        if (context == nullptr) {
            error = std::string("no OpenGL ES 2 context: ") + SDL_GetError();
            return;
        }
        SDL_Window* w = window;
        device = std::make_unique<engine::GlDevice>(
            [](const char* name) { return SDL_GL_GetProcAddress(name); }, [w] { SDL_GL_SwapWindow(w); },
            [w](int& dw, int& dh) { SDL_GL_GetDrawableSize(w, &dw, &dh); });
    }
    ~GlWindow() {
        device.reset();
        if (context != nullptr) SDL_GL_DeleteContext(context);
        if (window != nullptr) SDL_DestroyWindow(window);
    }
};

GlWindow& Gl() {
    static GlWindow gl;
    return gl;
}

engine::Fonts& SharedFonts() {
    static engine::Fonts fonts;
    return fonts;
}

// How far two pictures (RGBA rows from the top, the same size) are apart.
struct Difference {
    // Pixels with a channel off by more than the tolerance.
    long long beyond = 0;
    long long pixels = 0;
    int worst = 0;
    double mean = 0.0;
    double share() const { return pixels > 0 ? static_cast<double>(beyond) / static_cast<double>(pixels) : 1.0; }
};

Difference Compare(const uint8_t* a, const uint8_t* b, int w, int h, int tolerance) {
    Difference d;
    d.pixels = static_cast<long long>(w) * h;
    double sum = 0.0;
    for (long long i = 0; i < d.pixels; ++i) {
        int off = 0;
        for (int c = 0; c < 4; ++c) off = std::max(off, std::abs(a[i * 4 + c] - b[i * 4 + c]));
        sum += off;
        d.worst = std::max(d.worst, off);
        if (off > tolerance) ++d.beyond;
    }
    d.mean = sum / static_cast<double>(d.pixels);
    return d;
}

// Draw calls the device should make for a whole frame: one for each run of
// commands that share a texture and a clip (fills share the white texel).
int Runs(std::span<const engine::DrawCommand> commands, engine::IntRect viewport) {
    int runs = 0;
    bool any = false;
    engine::TextureId texture = 0;
    engine::IntRect clip{};
    for (const engine::DrawCommand& c : commands) {
        const engine::IntRect k = engine::Intersection(c.clip, viewport);
        if (k.empty() || !engine::Overlap(c.bounds, viewport)) continue;
        if (!any || c.texture != texture || k != clip) ++runs;
        any = true;
        texture = c.texture;
        clip = k;
    }
    return runs;
}

// Channels may be this far apart anywhere: both devices blend straight
// alpha in 8 bits, SDL with integer arithmetic that cuts (x * a / 255), GL
// rounding in floating point, a unit at each of the few layers a pixel of
// the game has, and linear filtering takes its samples at positions a
// little apart (SDL steps through the source in 16.16 fixed point).
constexpr int kTolerance = 8;

struct SceneCase {
    const char* name;
    // Sets the frame up in a world booted to the title.
    std::function<void(TestWorld&)> setUp;
    // Draws over the scene (the platform's layers), or nothing.
    std::function<void(engine::Painter&, TestWorld&)> overlay;
    // Share of pixels past kTolerance that may remain: edges of pictures
    // scaled with linear filtering, where the sample positions differ most,
    // and of turned pictures, which SDL turns on the processor (a turned
    // copy of its own, sampled its own way, then scaled), so that the edges
    // of their lines fall up to a pixel apart.
    double share;
    // The mean of the largest channel difference of every pixel: a unit of
    // rounding for each layer blended over most of the screen (a translucent
    // fill over the whole screen gives about one), more for turned pictures.
    double mean;
};

engine::GameObject& Named(TestWorld& w, const std::string& name) {
    engine::GameObject* o = w.engine().Find(name);
    if (o == nullptr) throw std::runtime_error("no active object " + name);
    return *o;
}

void LoadScene(TestWorld& w, const std::string& scene) {
    w.engine().LoadScene(scene);
    ASSERT_TRUE(w.RunUntil([&] { return w.engine().sceneName() == scene; }, 60));
    w.Frames(90);
}

// A picture of four texels, each its own colour, drawn large with nearest
// sampling: where each lands tells how a command was turned and mirrored.
engine::Picture Quadrants() {
    engine::Picture p(2, 2);
    const uint8_t texels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    std::memcpy(p.pixels(), texels, sizeof texels);
    return p;
}

// The target's pixel at (x, y) as RGBA.
std::array<uint8_t, 4> At(const std::vector<uint8_t>& rgba, int w, int x, int y) {
    const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
}

std::vector<uint8_t> SoftPixels(const testing_support::SoftwareTarget& t) {
    const auto* p = static_cast<const uint8_t*>(t.surface->pixels);
    return {p, p + t.PixelCount() * 4};
}

class GlDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!Gl().error.empty()) FAIL() << Gl().error;
    }
};

TEST_F(GlDeviceTest, TurnsMirrorsAndUpdatesTexturesAsTheSoftwareDeviceDoes) {
    using Q = std::array<uint8_t, 4>;
    const Q red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255}, white{255, 255, 255, 255};
    struct Case {
        const char* name;
        engine::Flip flip;
        double angle;
        // What shows at the top-left, top-right, bottom-left and bottom-right.
        std::array<Q, 4> seen;
    };
    const Case cases[] = {
        {"as it is", engine::Flip::None, 0.0, {red, green, blue, white}},
        {"mirrored left to right", engine::Flip::Horizontal, 0.0, {green, red, white, blue}},
        {"mirrored top to bottom", engine::Flip::Vertical, 0.0, {blue, white, red, green}},
        {"a quarter turn clockwise", engine::Flip::None, 90.0, {blue, red, white, green}},
        {"mirrored and turned back a quarter", engine::Flip::Horizontal, -90.0, {red, blue, green, white}},
    };
    GlWindow& gl = Gl();
    testing_support::SoftwareTarget soft(SharedFonts(), kW, kH);
    for (engine::DrawDevice* device : {static_cast<engine::DrawDevice*>(gl.device.get()),
                                       static_cast<engine::DrawDevice*>(soft.device.get())}) {
        const bool isGl = device == gl.device.get();
        SCOPED_TRACE(isGl ? "GL" : "SDL");
        const engine::TextureId id = device->CreateTexture(Quadrants(), engine::TextureFilter::Nearest, nullptr);
        ASSERT_NE(id, engine::kNoTexture);
        auto paint = [&](engine::Flip flip, double angle) {
            engine::DrawCommand c;
            c.texture = id;
            c.src = {0, 0, 2, 2};
            c.dst = {100.0f, 100.0f, 100.0f, 100.0f};
            c.angle = angle;
            c.flip = flip;
            c.color = {255, 255, 255, 255};
            c.clip = {0, 0, kW, kH};
            c.bounds = engine::Intersection(engine::Covered(c.dst, angle, flip), c.clip);
            engine::FramePaint frame;
            frame.commands = std::span<const engine::DrawCommand>(&c, 1);
            frame.viewport = {0, 0, kW, kH};
            device->Paint(frame);
            if (!isGl) SDL_RenderPresent(soft.soft);
            return isGl ? gl.device->ReadPixels() : SoftPixels(soft);
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            const std::vector<uint8_t> px = paint(c.flip, c.angle);
            EXPECT_EQ(At(px, kW, 125, 125), c.seen[0]);
            EXPECT_EQ(At(px, kW, 175, 125), c.seen[1]);
            EXPECT_EQ(At(px, kW, 125, 175), c.seen[2]);
            EXPECT_EQ(At(px, kW, 175, 175), c.seen[3]);
            // Outside the picture: the white ground.
            EXPECT_EQ(At(px, kW, 90, 150), white);
        }
        // New pixels in the same texture are drawn from then on.
        engine::Picture yellow(2, 2);
        for (size_t i = 0; i < 4; ++i) std::memcpy(yellow.pixels() + i * 4, Q{255, 255, 0, 255}.data(), 4);
        ASSERT_TRUE(device->UpdateTexture(id, yellow));
        EXPECT_EQ(At(paint(engine::Flip::None, 0.0), kW, 125, 125), (Q{255, 255, 0, 255}));
        // Not of another size.
        EXPECT_FALSE(device->UpdateTexture(id, engine::Picture(3, 2)));
        device->DestroyTexture(id);
    }
}

// The texture memory a page reports: four bytes a texel of what is alive,
// the peak kept when textures go; a refused picture and a texture destroyed
// twice change nothing.
TEST_F(GlDeviceTest, CountsTheBytesOfTheTexturesAlive) {
    engine::GlDevice& d = *Gl().device;
    const size_t before = d.textureBytes();
    const size_t peakBefore = d.textureBytesPeak();
    EXPECT_GE(peakBefore, before);
    const engine::TextureId small = d.CreateTexture(engine::Picture(2, 2), engine::TextureFilter::Nearest, nullptr);
    const engine::TextureId large = d.CreateTexture(engine::Picture(30, 50), engine::TextureFilter::Linear, nullptr);
    ASSERT_NE(small, engine::kNoTexture);
    ASSERT_NE(large, engine::kNoTexture);
    EXPECT_EQ(d.textureBytes(), before + 16 + 6000);
    std::string why;
    EXPECT_EQ(d.CreateTexture(engine::Picture(), engine::TextureFilter::Nearest, &why), engine::kNoTexture);
    EXPECT_EQ(d.textureBytes(), before + 6016) << why;
    // One texel wider or taller than GL takes is refused, saying why.
    const int most = d.maxTextureSize();
    EXPECT_GE(most, 64);
    for (const auto& [w, h] : {std::pair{most + 1, 1}, std::pair{1, most + 1}}) {
        why.clear();
        EXPECT_EQ(d.CreateTexture(engine::Picture(w, h), engine::TextureFilter::Linear, &why), engine::kNoTexture);
        EXPECT_NE(why.find("at most " + std::to_string(most)), std::string::npos) << why;
    }
    EXPECT_EQ(d.textureBytes(), before + 6016);
    // Updating the pixels keeps the size.
    ASSERT_TRUE(d.UpdateTexture(small, Quadrants()));
    EXPECT_EQ(d.textureBytes(), before + 6016);
    d.DestroyTexture(large);
    d.DestroyTexture(large);
    EXPECT_EQ(d.textureBytes(), before + 16);
    EXPECT_EQ(d.textureBytesPeak(), std::max(peakBefore, before + 6016));
    d.DestroyTexture(small);
    EXPECT_EQ(d.textureBytes(), before);
}

TEST_F(GlDeviceTest, DrawsTheGameAsTheSoftwareDeviceDoes) {
    const std::vector<SceneCase> cases = {
        {"title", [](TestWorld& w) { w.Frames(120); }, nullptr, 0.005, 0.3},
        {"riddle", [](TestWorld& w) { LoadScene(w, "GameScene"); }, nullptr, 0.005, 0.3},
        {"turned and mirrored sprite",
         [](TestWorld& w) {
             w.Frames(120);
             engine::Transform& logo = Named(w, "Logo").transform();
             logo.localEulerAngles = {0.0f, 0.0f, 30.0f};
             logo.localScale = {-1.2f, 1.0f, 1.0f};
             engine::Transform& cat = Named(w, "TitleCat").transform();
             cat.localEulerAngles = {0.0f, 0.0f, -75.0f};
             cat.localScale = {1.0f, -1.0f, 1.0f};
         },
         nullptr, 0.05, 2.5},
        {"clipped scroll view",
         [](TestWorld& w) {
             LoadScene(w, "MapScene");
             // Scrolled part way, so that the view cuts its content at both ends.
             auto* scroll = Named(w, "ScrollView").GetComponent<engine::ScrollRect>();
             ASSERT_NE(scroll, nullptr);
             scroll->SetVerticalNormalizedPosition(0.4f);
             w.Frames(2);
         },
         nullptr, 0.005, 0.3},
        {"texts",
         [](TestWorld& w) { LoadScene(w, "GameScene"); },
         [](engine::Painter& p, TestWorld&) {
             p.DrawLabel("ねこ謎 答えはひらがなで\nLatin text, 0123456789", 28, {20, 300, 500, 120},
                         {0.1f, 0.2f, 0.6f, 1.0f}, true);
             p.DrawLabel("漢字かなカナ ABC abc", 18, {20, 440, 500, 40}, {0.0f, 0.0f, 0.0f, 1.0f});
         },
         0.005, 0.3},
        {"semi-transparent overlay",
         [](TestWorld& w) { w.Frames(120); },
         [](engine::Painter& p, TestWorld& w) {
             p.FillRect({0, 0, kW, kH}, {0.08f, 0.08f, 0.1f, 0.6f});
             p.FillRect({60, 500, 300, 200}, {1.0f, 0.5f, 0.0f, 0.35f});
             p.DrawLabel("あと 3 秒", 24, {0, 420, kW, 60}, {1.0f, 1.0f, 1.0f, 0.8f});
             (void)w;
         },
         0.005, 2.0},
    };
    GlWindow& gl = Gl();
    for (const SceneCase& c : cases) {
        SCOPED_TRACE(c.name);
        app::Options o = TestWorld::DefaultOptions();
        o.screenW = kW;
        o.screenH = kH;
        TestWorld world(o);
        world.Boot();
        ASSERT_TRUE(world.RunUntil([&] { return world.engine().sceneName() == "TitleScene"; }, 1200));
        c.setUp(world);
        if (HasFatalFailure()) return;

        const engine::IntRect target = gl.device->target();
        ASSERT_EQ(target, (engine::IntRect{0, 0, kW, kH})) << "the window is not the size asked for";
        const engine::IntRect viewport{0, 0, kW, kH};
        testing_support::SoftwareTarget soft(SharedFonts(), kW, kH);
        engine::Painter painter(*gl.device, SharedFonts());
        for (engine::Painter* p : {soft.painter.get(), &painter}) {
            p->Draw(world.engine(), viewport);
            if (c.overlay) c.overlay(*p, world);
        }
        soft.painter->Finish(engine::Repaint::Whole);
        SDL_RenderPresent(soft.soft);
        ASSERT_FALSE(painter.Finish(engine::Repaint::Whole).empty());
        const std::vector<uint8_t> drawn = gl.device->ReadPixels();
        // Batched: a draw call for each change of texture or clip, no more.
        EXPECT_EQ(gl.device->drawCalls(), Runs(painter.commands(), viewport));
        EXPECT_LT(gl.device->drawCalls(), static_cast<int>(painter.commands().size()));

        const Difference d =
            Compare(drawn.data(), static_cast<const uint8_t*>(soft.surface->pixels), kW, kH, kTolerance);
        EXPECT_LE(d.share(), c.share) << d.beyond << " pixels differ by more than " << kTolerance << " (worst "
                                      << d.worst << ", mean " << d.mean << ")";
        EXPECT_LE(d.mean, c.mean) << "worst " << d.worst;
        if (std::getenv("NEKONAZO_GL_TEST_PICTURES") != nullptr) {
            const std::string base = std::string(std::getenv("NEKONAZO_GL_TEST_PICTURES")) + "/" + c.name;
            engine::WritePng(base + "-gl.png", kW, kH, drawn.data(), kW * 4);
            engine::WritePng(base + "-sdl.png", kW, kH, static_cast<const uint8_t*>(soft.surface->pixels), kW * 4);
        }
        std::printf("%s: %lld beyond %d (%.4f%%), worst %d, mean %.3f, %d draw calls for %zu commands\n", c.name,
                    d.beyond, kTolerance, d.share() * 100.0, d.worst, d.mean, gl.device->drawCalls(),
                    painter.commands().size());
    }
}

}  // namespace
