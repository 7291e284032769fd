// How the stand-in ads look: the overlay of a rewarded video covers the
// screen with its close button, and a banner box sits at the bottom.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "app/AdOverlay.h"
#include "app/Headless.h"
#include "app/Session.h"
#include "engine/render/Painter.h"
#include "engine/render/Picture.h"
#include "engine/render/TextRaster.h"
#include "sdk/Sdk.h"
#include "tests/support/RecordingDevice.h"
#include "tests/support/TestWorld.h"

namespace {

namespace fs = std::filesystem;

struct Picture {
    engine::Picture s;
    explicit Picture(const fs::path& file) : s(engine::ReadPng(file)) {}
    int Brightness(int x, int y) const {
        const uint8_t* p = s.pixels() + static_cast<size_t>(y) * static_cast<size_t>(s.pitch()) + x * 4;
        return (p[0] + p[1] + p[2]) / 3;
    }
};

TEST(AdOverlay, VideoCoversTheScreenWithACloseButtonAndBannersSitAtTheBottom) {
    testing_support::TempDir dir;
    app::Options o = testing_support::TestWorld::DefaultOptions();
    o.screenW = 360;
    o.screenH = 640;
    o.dataDir = dir.path() / "data";
    // The gallery shows no ads of its own: only what the test asks for.
    o.scene = "gallery";
    testing_support::MemoryJournal journal;
    app::Session session(o, &journal);
    session.Boot();
    engine::Engine& e = session.engine();
    for (int i = 0; i < 5; ++i) e.RunFrame();
    const sdk::BannerView view =
        sdk::Banner().Create("test-unit", sdk::BannerSize::Banner, sdk::BannerPosition::Bottom);
    // Shown only once loaded, as a real banner view.
    sdk::Banner().Show(view);
    const fs::path unloaded = dir.path() / "unloaded.png";
    session.Shot(unloaded.string());
    sdk::Banner().Load(view, sdk::AdRequest{});
    const fs::path banner = dir.path() / "banner.png";
    session.Shot(banner.string());
    sdk::Mediation().ShowRewardedVideo();
    for (int i = 0; i < 3; ++i) e.RunFrame();
    ASSERT_TRUE(session.ads().Screen().fullScreenShowing());
    const fs::path video = dir.path() / "video.png";
    session.Shot(video.string());

    Picture u(unloaded);
    ASSERT_TRUE(u.s);
    EXPECT_GT(u.Brightness(180, 630), 235);
    Picture b(banner);
    Picture v(video);
    ASSERT_TRUE(b.s);
    ASSERT_TRUE(v.s);
    // The banner box (320 x 50 units on a 360-unit screen) is grey at the
    // bottom centre; the gallery's cream background shows above it.
    EXPECT_LT(b.Brightness(180, 630), 235);
    EXPECT_GT(b.Brightness(180, 300), 235);
    // The video darkens everything but its close button at the top right.
    EXPECT_LT(v.Brightness(180, 100), 60);
    EXPECT_GT(v.Brightness(360 - 46, 16), 200);
}

// What a text raster is asked to draw, ahead and when drawing; it draws a
// small blank picture for each text.
class AskedTexts final : public engine::TextRaster {
public:
    using Ask = std::tuple<std::string, int, bool, engine::TextAlign, int>;
    std::vector<Ask> ahead;
    std::vector<Ask> drawn;
    engine::Picture Render(std::string_view text, int pixelSize, bool bold, engine::TextAlign align,
                           int wrap) override {
        drawn.emplace_back(std::string(text), pixelSize, bold, align, wrap);
        return engine::Picture(8, 8);
    }
    int LineHeight(int pixelSize, bool) override { return pixelSize; }
    void RenderAhead(std::string_view text, int pixelSize, bool bold, engine::TextAlign align, int wrap) override {
        ahead.emplace_back(std::string(text), pixelSize, bold, align, wrap);
    }
};

TEST(AdOverlay, TheBannerLabelsDrawnAheadAreTheOnesItsDrawingAsksFor) {
    // Two banners of each size on a 1080 x 1920 screen, in viewports of
    // two widths (the labels' size follows the viewport's).
    sdk::AdScreen screen;
    screen.screenWidth = 1080;
    screen.screenHeight = 1920;
    screen.banners.push_back({"mediation", "", sdk::BannerSize::Banner, engine::Rect{60, 0, 960, 150}});
    screen.banners.push_back({"network", "spot-1", sdk::BannerSize::MediumRectangle, engine::Rect{90, 600, 900, 750}});
    for (const engine::IntRect viewport : {engine::IntRect{0, 0, 540, 960}, engine::IntRect{120, 0, 1080, 1920}}) {
        AskedTexts texts;
        testing_support::RecordingDevice device(viewport.x + viewport.w, viewport.h);
        engine::Painter painter(device, texts);
        app::AdOverlay overlay;
        overlay.RenderAhead(texts, screen, viewport);
        overlay.Draw(painter, screen, viewport);
        ASSERT_EQ(texts.ahead.size(), 2u) << viewport.w;
        EXPECT_EQ(texts.ahead, texts.drawn) << viewport.w;
    }
}

}  // namespace
