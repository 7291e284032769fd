// The whole road drawn as the window draws it without a graphics card: every
// frame repainted only where it changed, with the stand-in advertisements
// over it, and held against a drawing of the whole picture. Every screen,
// popup, fade, scroll, typed answer and advertisement of the game passes
// through here.

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/AdOverlay.h"
#include "app/Session.h"
#include "engine/platform/sdl/SdlDevice.h"
#include "engine/platform/sdl/Fonts.h"
#include "runner/Runner.h"
#include "runner/Script.h"
#include "tests/support/SoftwareTarget.h"
#include "tests/road/RoadRun.h"
#include "tests/support/TestWorld.h"

namespace {

// A small screen keeps the many whole drawings quick; the layout fits it as
// it fits a phone.
constexpr int kW = 270;
constexpr int kH = 480;
// Frames that drew nothing are held against the whole picture this often
// (a change the comparison missed would show there); frames drawn in parts
// always are.
constexpr uint64_t kUnchangedCheckEvery = 8;

using testing_support::SoftwareTarget;

// Records the frame with the advertisements over it, as the window does.
void Record(SoftwareTarget& t, app::AdOverlay& ads, app::Session& session) {
    const engine::IntRect viewport{0, 0, kW, kH};
    t.painter->Draw(session.engine(), viewport);
    ads.Draw(*t.painter, session.ads().Screen(), viewport);
}

TEST(RepaintAlongTheRoad, EveryFrameDrawnInPartsIsTheWholePicture) {
    testing_support::TempDir dir;
    const app::Options o = road_support::RoadOptions(dir.path() / "data", kW, kH);
    const std::vector<runner::Command> script = road_support::WholeRoadScript();
    ASSERT_FALSE(script.empty());

    app::Session session(o, nullptr);
    engine::Fonts fonts;
    SoftwareTarget parts(fonts, kW, kH);
    SoftwareTarget whole(fonts, kW, kH);
    app::AdOverlay partsAds;
    app::AdOverlay wholeAds;
    uint64_t frames = 0;
    uint64_t inParts = 0;
    uint64_t unchanged = 0;
    uint64_t compared = 0;
    std::string firstFault;
    runner::RunnerHooks hooks = session.RunnerHooks();
    hooks.runFrame = [&] {
        session.engine().RunFrame();
        ++frames;
        if (!firstFault.empty()) return;
        // Under the fader every frame is a new picture, drawn whole (and
        // costly): passed over, and the picture after it drawn whole.
        if (hooks.fading && hooks.fading()) {
            parts.painter->Invalidate();
            return;
        }
        Record(parts, partsAds, session);
        long long area = 0;
        for (const engine::IntRect& r : parts.painter->Finish(engine::Repaint::Changed)) area += static_cast<long long>(r.w) * r.h;
        SDL_RenderPresent(parts.soft);
        const bool partial = area > 0 && area < static_cast<long long>(kW) * kH;
        inParts += partial ? 1 : 0;
        unchanged += area == 0 ? 1 : 0;
        if (!partial && !(area == 0 && frames % kUnchangedCheckEvery == 0)) return;
        Record(whole, wholeAds, session);
        whole.painter->Invalidate();
        whole.painter->Finish(engine::Repaint::Whole);
        SDL_RenderPresent(whole.soft);
        ++compared;
        if (!parts.SamePicture(whole)) {
            firstFault = "frame " + std::to_string(session.engine().frame()) + " of " + session.engine().sceneName() +
                         (partial ? " (drawn in parts)" : " (drawn as unchanged)");
        }
    };
    runner::Runner run(session.engine(), hooks);
    session.Boot();
    run.Run(script);

    EXPECT_EQ(firstFault, "") << "the picture drawn in parts differs from the whole one";
    EXPECT_GT(frames, 5000u) << "the road was cut short";
    // The title's animations, the typing, the buttons and the popups change a
    // little of the screen; most frames between them change nothing.
    EXPECT_GT(inParts, 300u) << inParts << " of " << frames << " frames drawn in parts";
    EXPECT_GT(unchanged, frames / 3) << unchanged << " of " << frames << " frames unchanged";
    EXPECT_GT(compared, inParts + unchanged / kUnchangedCheckEvery / 2);
}

}  // namespace
