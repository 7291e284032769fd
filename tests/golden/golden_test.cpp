// Golden pictures (cases in tests/golden/cases/): every screen is shot at each screen shape and compared
// with its reference picture within a small tolerance. A failing comparison
// leaves the actual picture and a difference picture in golden-failures/ of
// the build folder. With NEKONAZO_RENEW_GOLDEN=1 the references are written
// instead (tools/renew-golden).

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "app/Headless.h"
#include "tests/golden/GoldenCases.h"
#include "tests/support/TestWorld.h"

namespace {

namespace fs = std::filesystem;

// A pixel differs when a channel is off by more than this; a picture fails
// when more than kMaxDiffering of its pixels differ.
constexpr int kChannelTolerance = 24;
constexpr double kMaxDiffering = 0.002;

using golden::Shot;

struct Surface {
    SDL_Surface* s = nullptr;
    explicit Surface(SDL_Surface* raw) {
        if (raw != nullptr) {
            s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
            SDL_FreeSurface(raw);
        }
    }
    ~Surface() {
        if (s != nullptr) SDL_FreeSurface(s);
    }
    const Uint8* Pixel(int x, int y) const { return static_cast<const Uint8*>(s->pixels) + y * s->pitch + x * 4; }
};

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
    Surface a(IMG_Load(actual.c_str()));
    Surface r(IMG_Load(reference.c_str()));
    ASSERT_NE(a.s, nullptr);
    ASSERT_NE(r.s, nullptr);
    const fs::path failures = fs::path(NEKONAZO_BUILD_DIR) / "golden-failures";
    if (a.s->w != r.s->w || a.s->h != r.s->h) {
        fs::create_directories(failures);
        fs::copy_file(actual, failures / (shot.Name() + "-actual.png"), fs::copy_options::overwrite_existing);
        FAIL() << shot.Name() << ": size " << a.s->w << "x" << a.s->h << ", reference " << r.s->w << "x" << r.s->h;
    }
    SDL_Surface* diff = SDL_CreateRGBSurfaceWithFormat(0, a.s->w, a.s->h, 32, SDL_PIXELFORMAT_RGBA32);
    long differing = 0;
    for (int y = 0; y < a.s->h; ++y) {
        for (int x = 0; x < a.s->w; ++x) {
            const Uint8* pa = a.Pixel(x, y);
            const Uint8* pr = r.Pixel(x, y);
            int worst = 0;
            for (int c = 0; c < 4; ++c) worst = std::max(worst, std::abs(pa[c] - pr[c]));
            Uint8* pd = static_cast<Uint8*>(diff->pixels) + y * diff->pitch + x * 4;
            const bool off = worst > kChannelTolerance;
            differing += off ? 1 : 0;
            // The difference picture: the reference faded, differing pixels red.
            pd[0] = off ? 255 : static_cast<Uint8>(pr[0] / 4 + 160);
            pd[1] = off ? 0 : static_cast<Uint8>(pr[1] / 4 + 160);
            pd[2] = off ? 0 : static_cast<Uint8>(pr[2] / 4 + 160);
            pd[3] = 255;
        }
    }
    const double share = static_cast<double>(differing) / (static_cast<double>(a.s->w) * a.s->h);
    if (share > kMaxDiffering) {
        fs::create_directories(failures);
        fs::copy_file(actual, failures / (shot.Name() + "-actual.png"), fs::copy_options::overwrite_existing);
        IMG_SavePNG(diff, (failures / (shot.Name() + "-diff.png")).c_str());
    }
    SDL_FreeSurface(diff);
    EXPECT_LE(share, kMaxDiffering) << shot.Name() << ": " << differing << " pixels differ; see " << failures;
}

INSTANTIATE_TEST_SUITE_P(Screens, Golden, ::testing::ValuesIn(golden::LoadCases()), golden::TestName);

}  // namespace
