// Golden pictures (cases in tests/golden/cases/): every screen is shot at each screen shape and compared
// with its reference picture within a small tolerance. A failing comparison
// leaves the actual picture and a difference picture in golden-failures/ of
// the build folder. With NEKONAZO_RENEW_GOLDEN=1 the references are written
// instead (tools/renew-golden).

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "app/Headless.h"
#include "engine/render/Picture.h"
#include "tests/golden/GoldenCases.h"
#include "tests/support/TestWorld.h"

namespace {

namespace fs = std::filesystem;

// A pixel differs when a channel is off by more than this; a picture fails
// when more than kMaxDiffering of its pixels differ.
constexpr int kChannelTolerance = 24;
constexpr double kMaxDiffering = 0.002;

using golden::Shot;

const uint8_t* Pixel(const engine::Picture& p, int x, int y) {
    return p.pixels() + static_cast<size_t>(y) * static_cast<size_t>(p.pitch()) + static_cast<size_t>(x) * 4u;
}

class Golden : public ::testing::TestWithParam<Shot> {};

TEST_P(Golden, MatchesItsReference) {
    const Shot& shot = GetParam();
    testing_support::TempDir dir;
    const fs::path actual = dir.path() / (shot.Name() + ".png");
    app::Options o = testing_support::TestWorld::DefaultOptions();
    o.screenW = shot.w;
    o.screenH = shot.h;
    o.safeArea = shot.safeArea;
    o.scene = shot.scene;
    o.dataDir = dir.path() / "data";
    o.script = (dir.path() / "script.txt").string();
    o.journal = (dir.path() / "journal.jsonl").string();
    std::ofstream(o.script) << shot.script << "shot \"" << actual.string() << "\"\n";
    std::ostringstream err;
    ASSERT_EQ(app::RunHeadless(o, err), 0) << err.str();

    // NEKONAZO_SHOTS_DIR collects every picture taken (the contact sheet).
    if (const char* shots = std::getenv("NEKONAZO_SHOTS_DIR"); shots != nullptr && shots[0] != '\0') {
        fs::create_directories(shots);
        fs::copy_file(actual, fs::path(shots) / (shot.Name() + ".png"), fs::copy_options::overwrite_existing);
    }
    const fs::path reference = fs::path(NEKONAZO_GOLDEN_DIR) / "ref" / (shot.Name() + ".png");
    if (const char* renew = std::getenv("NEKONAZO_RENEW_GOLDEN"); renew != nullptr && std::string(renew) == "1") {
        fs::copy_file(actual, reference, fs::copy_options::overwrite_existing);
        GTEST_SKIP() << "renewed " << reference;
    }
    ASSERT_TRUE(fs::exists(reference)) << "no reference picture " << reference << " (run tools/renew-golden)";
    std::string why;
    const engine::Picture a = engine::ReadPng(actual, &why);
    ASSERT_TRUE(a) << actual << ": " << why;
    const engine::Picture r = engine::ReadPng(reference, &why);
    ASSERT_TRUE(r) << reference << ": " << why;
    const fs::path failures = fs::path(NEKONAZO_BUILD_DIR) / "golden-failures";
    if (a.width() != r.width() || a.height() != r.height()) {
        fs::create_directories(failures);
        fs::copy_file(actual, failures / (shot.Name() + "-actual.png"), fs::copy_options::overwrite_existing);
        FAIL() << shot.Name() << ": size " << a.width() << "x" << a.height() << ", reference " << r.width() << "x"
               << r.height();
    }
    engine::Picture diff(a.width(), a.height());
    long differing = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const uint8_t* pa = Pixel(a, x, y);
            const uint8_t* pr = Pixel(r, x, y);
            int worst = 0;
            for (int c = 0; c < 4; ++c) worst = std::max(worst, std::abs(pa[c] - pr[c]));
            uint8_t* pd = diff.pixels() + static_cast<size_t>(y) * static_cast<size_t>(diff.pitch()) + x * 4;
            const bool off = worst > kChannelTolerance;
            differing += off ? 1 : 0;
            // The difference picture: the reference faded, differing pixels red.
            pd[0] = off ? 255 : static_cast<uint8_t>(pr[0] / 4 + 160);
            pd[1] = off ? 0 : static_cast<uint8_t>(pr[1] / 4 + 160);
            pd[2] = off ? 0 : static_cast<uint8_t>(pr[2] / 4 + 160);
            pd[3] = 255;
        }
    }
    const double share = static_cast<double>(differing) / (static_cast<double>(a.width()) * a.height());
    if (share > kMaxDiffering) {
        fs::create_directories(failures);
        fs::copy_file(actual, failures / (shot.Name() + "-actual.png"), fs::copy_options::overwrite_existing);
        engine::WritePng(failures / (shot.Name() + "-diff.png"), diff.width(), diff.height(), diff.pixels(),
                         diff.pitch());
    }
    EXPECT_LE(share, kMaxDiffering) << shot.Name() << ": " << differing << " pixels differ; see " << failures;
}

INSTANTIATE_TEST_SUITE_P(Screens, Golden, ::testing::ValuesIn(golden::LoadCases()), golden::TestName);

}  // namespace
