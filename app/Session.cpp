#include "app/Session.h"

#include "boot/BlackOutController.h"
#include "engine/platform/Headless.h"
#include "engine/scene/Registry.h"
#include "game/Game.h"

namespace app {

Session::Session(const Options& options, engine::TraceSink* trace, engine::Platform* platform) : options_(options) {
    if (platform == nullptr) {
        ownPlatform_ = std::make_unique<engine::HeadlessPlatform>(options.verbose);
        platform = ownPlatform_.get();
    }
    engine::EngineConfig config;
    config.assets = options.assets;
    config.dataDir = options.dataDir;
    config.seed = options.seed;
    config.device.language = options.language;
    config.device.screenWidth = options.screenW;
    config.device.screenHeight = options.screenH;
    config.device.safeArea = options.safeArea.value_or(
        engine::Rect{0.0f, 0.0f, static_cast<float>(options.screenW), static_cast<float>(options.screenH)});
    config.device.persistentDataPath = options.dataDir;
    game::ResetProcessState();
    engine_ = std::make_unique<engine::Engine>(config, *platform);
    engine_->SetTraceSink(trace);
    push_ = std::make_unique<sdk::StandInPush>(*engine_);
    sdk::Services services;
    services.push = push_.get();
    sdk::Install(services);
    game::RegisterGameComponents(engine_->registry());
}

Session::~Session() {
    engine_.reset();
    sdk::Install(sdk::Services{});
    game::ResetProcessState();
}

void Session::Boot() { engine_->LoadSceneNow(options_.scene.empty() ? game::kBootScene : options_.scene); }

runner::RunnerHooks Session::RunnerHooks() {
    runner::RunnerHooks h;
    h.fading = [] { return game::BlackOutController::isBlackOuting; };
    return h;
}

}  // namespace app
