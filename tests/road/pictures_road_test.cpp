// The pictures held along the whole road, drawn as the window draws them:
// at the first frame of every scene, each decoded sheet page is one that an
// object of that scene (or one kept over scene loads) refers to, so nothing
// piles up from scene to scene; a riddle screen holds its own riddle's
// picture and no other.

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "app/Session.h"
#include "engine/platform/sdl/SdlDevice.h"
#include "engine/platform/sdl/Fonts.h"
#include "engine/ui/Ui.h"
#include "runner/Runner.h"
#include "runner/Script.h"
#include "tests/support/SoftwareTarget.h"
#include "tests/road/RoadRun.h"
#include "tests/support/TestWorld.h"

namespace {

constexpr int kW = 270;
constexpr int kH = 480;

std::string PageName(const engine::Sprite& s) { return s.sheet->path + "#" + std::to_string(s.page); }

// The pages the objects refer to, active or not.
void Referred(const engine::GameObject& o, std::set<std::string>& out) {
    for (const auto& c : o.components()) {
        const engine::Sprite* s = nullptr;
        if (const auto* img = dynamic_cast<const engine::Image*>(c.get())) s = img->sprite;
        if (const auto* sr = dynamic_cast<const engine::SpriteRenderer*>(c.get())) s = sr->sprite;
        if (s != nullptr && s->sheet != nullptr) out.insert(PageName(*s));
    }
    for (const auto& child : o.children()) Referred(*child, out);
}

TEST(PicturesAlongTheRoad, EachSceneHoldsOnlyThePagesItRefersTo) {
    testing_support::TempDir dir;
    const app::Options o = road_support::RoadOptions(dir.path() / "data", kW, kH);
    const std::vector<runner::Command> script = road_support::WholeRoadScript();
    ASSERT_FALSE(script.empty());

    app::Session session(o, nullptr);
    engine::Engine& e = session.engine();
    engine::Fonts fonts;
    testing_support::SoftwareTarget target(fonts, kW, kH);
    int scenes = 0;
    int riddles = 0;
    std::set<std::string> riddlePages;
    std::string firstFault;
    runner::RunnerHooks hooks = session.RunnerHooks();
    hooks.runFrame = [&] {
        const uint64_t loads = e.sceneLoads();
        e.RunFrame();
        // As in the window: a scene loaded at the end of a frame is drawn
        // from its own first frame on. Frames under the fader, each a new
        // picture drawn whole, are passed over: the scene's first frame is
        // then the first one after its fade.
        if (e.sceneLoads() != loads || (hooks.fading && hooks.fading())) return;
        target.painter->Draw(e, engine::IntRect{0, 0, kW, kH});
        target.painter->Finish(engine::Repaint::Changed);
        SDL_RenderPresent(target.soft);
        if (!target.painter->sceneStarted() || !firstFault.empty()) return;
        ++scenes;
        std::set<std::string> referred;
        for (const auto& r : e.sceneRoots()) Referred(*r, referred);
        for (const auto& r : e.persistentRoots()) Referred(*r, referred);
        std::set<std::string> quests;
        for (const auto& p : target.painter->decodedPages()) {
            const std::string name = p.sheet + "#" + std::to_string(p.page);
            if (referred.count(name) == 0) {
                firstFault = e.sceneName() + " holds " + name + ", which nothing of it refers to";
                return;
            }
            if (p.sheet.find("/Quest") != std::string::npos) quests.insert(name);
        }
        if (e.sceneName() != "GameScene") return;
        ++riddles;
        const engine::GameObject* picture = e.Find("Image");
        const auto* image = picture != nullptr ? picture->GetComponent<engine::Image>() : nullptr;
        if (image == nullptr || image->sprite == nullptr) {
            firstFault = "a riddle screen without its picture";
            return;
        }
        if (quests != std::set<std::string>{PageName(*image->sprite)}) {
            firstFault = "the riddle screen of " + image->sprite->name + " holds " + std::to_string(quests.size()) +
                         " riddle pages";
            return;
        }
        riddlePages.insert(PageName(*image->sprite));
    };
    runner::Runner run(e, hooks);
    session.Boot();
    run.Run(script);

    EXPECT_EQ(firstFault, "");
    // The road passes the title, the story, the map, the hints and the clear
    // screen, and every riddle, each with a picture of its own.
    EXPECT_GT(scenes, 100);
    EXPECT_GT(riddles, 50);
    EXPECT_EQ(riddlePages.size(), 50u);
}

}  // namespace
