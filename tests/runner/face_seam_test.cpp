// What the faces share: where the game's screen sits on a target, the page
// a shared message goes to where the system has no share of its own, and
// the share plug-in handing its message to the platform.

#include <gtest/gtest.h>

#include "app/Letterbox.h"
#include "engine/audio/Audio.h"
#include "engine/core/Engine.h"
#include "engine/platform/Platform.h"
#include "engine/platform/ShareAddress.h"
#include "sdk/standin/StandIns.h"
#include "tests/support/TestWorld.h"

namespace {

TEST(Letterbox, KeepsThePhoneShapeAndCentresIt) {
    struct Case {
        int w, h;
        engine::IntRect screen;
        const char* what;
    };
    // The cases fix the limits at 3:4 for the widest shape and 3:7 for the narrowest. A height of
    // 1080 allows a width of 810, leaving (1920 - 810) / 2 = 555 on each side; a width of 900
    // allows a height of 2100, leaving 150 above and below.
    const Case cases[] = {
        {1080, 1920, {0, 0, 1080, 1920}, "a phone's own shape fills the target"},
        {1920, 1080, {555, 0, 810, 1080}, "a landscape target: bars left and right"},
        {600, 800, {0, 0, 600, 800}, "the widest shape kept fills it"},
        {900, 2400, {0, 150, 900, 2100}, "taller than the narrowest: bars above and below"},
        {0, 0, {0, 0, 0, 0}, "an empty target"},
    };
    for (const Case& c : cases) {
        const engine::IntRect r = app::Letterbox(c.w, c.h);
        EXPECT_EQ(r.x, c.screen.x) << c.what;
        EXPECT_EQ(r.y, c.screen.y) << c.what;
        EXPECT_EQ(r.w, c.screen.w) << c.what;
        EXPECT_EQ(r.h, c.screen.h) << c.what;
    }
}

TEST(ShareAddress, EncodesEveryByteButTheUnreservedOnes) {
    // The text is encoded as UTF-8 bytes, so 謎 becomes three escapes, and a space is %20, not a
    // plus. Escaping & and # inside the values keeps them from ending a parameter or the query.
    EXPECT_EQ(engine::ShareAddress("https://post.example/intent", "謎 1 & 2?", "https://a.example/s?x=1#y"),
              "https://post.example/intent?text=%E8%AC%8E%201%20%26%202%3F&url=https%3A%2F%2Fa.example%2Fs%3Fx%3D1%23y");
    EXPECT_EQ(engine::PercentEncode("AZaz09-_.~"), "AZaz09-_.~");
    // The explicit length keeps the leading zero byte, where a plain literal would give an empty
    // string.
    EXPECT_EQ(engine::PercentEncode(std::string("\0\xff", 2)), "%00%FF");
}

// Records calls instead of acting on them, with separate lists so a test can tell a share from an
// opened page.
class SharingPlatform final : public engine::Platform {
public:
    void Log(std::string_view) override {}
    void OpenURL(const std::string& url) override { opened.push_back(url); }
    void Share(const std::string& text, const std::string& url) override { shared.push_back(text + "|" + url); }
    engine::AudioBackend& audio() override { return audio_; }
    std::vector<std::string> opened;
    std::vector<std::string> shared;

private:
    engine::HeadlessAudio audio_;
};

TEST(ShareAddress, TheSharePlugInHandsItsMessageToThePlatform) {
    testing_support::TempDir dir;
    SharingPlatform platform;
    engine::EngineConfig config;
    config.assets = dir.path();
    // The platform is declared before the engine, so it is destroyed after it.
    engine::Engine e(config, platform);
    testing_support::MemoryJournal journal;
    e.SetTraceSink(&journal);
    sdk::StandInShare share(e);
    share.Share("12問目", "https://example.com/s", "/data/Image.png");
    // The image path is not part of what the platform receives.
    EXPECT_EQ(platform.shared, (std::vector<std::string>{"12問目|https://example.com/s"}));
    EXPECT_TRUE(platform.opened.empty());
    EXPECT_EQ(journal.Of("share").size(), 1u);
}

}  // namespace
