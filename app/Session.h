#pragma once
// One run of the game: the engine on a platform backend, the SDK stand-ins,
// the game's components, and the boot scene.

#include <functional>
#include <memory>
#include <string>

#include "app/Options.h"
#include "engine/core/Engine.h"
#include "engine/platform/Platform.h"
#include "runner/Runner.h"
#include "sdk/standin/AdStandIns.h"
#include "sdk/standin/StandIns.h"

namespace app {

class Session {
public:
    // Uses the headless backend unless `platform` is given.
    Session(const Options& options, engine::TraceSink* trace, engine::Platform* platform = nullptr);
    ~Session();

    engine::Engine& engine() { return *engine_; }
    sdk::AdStandIns& ads() { return *ads_; }
    // Writes the current frame as a PNG, with the window's drawing code;
    // throws std::runtime_error in a build that draws nothing (the web's
    // headless runner).
    void Shot(const std::string& file);
    // Loads the boot scene (or the scene the options name).
    void Boot();
    runner::RunnerHooks RunnerHooks();

private:
    Options options_;
    std::unique_ptr<engine::Platform> ownPlatform_;
    std::unique_ptr<engine::Engine> engine_;
    std::unique_ptr<sdk::StandInPush> push_;
    // Takes the pictures of Shot (MakeShots, app/Shots.h).
    std::function<void(const std::string&)> shot_;
    std::unique_ptr<sdk::AdStandIns> ads_;
};

}  // namespace app
