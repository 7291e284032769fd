// How the stand-in ads look: the overlay of a rewarded video covers the
// screen with its close button, and a banner box sits at the bottom.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/Headless.h"
#include "app/Session.h"
#include "engine/render/Picture.h"
#include "sdk/Sdk.h"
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

}  // namespace
