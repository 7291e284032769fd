#include "app/Session.h"

#include "app/Shots.h"

#include <stdexcept>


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
    config.trace = trace;
    // Repeated in the destructor, so a session in the same process does not start from what an
    // earlier one left.
    game::ResetProcessState();
    engine_ = std::make_unique<engine::Engine>(config, *platform);
    engine_->SetTraceSink(trace);
    push_ = std::make_unique<sdk::StandInPush>(*engine_);
    ads_ = std::make_unique<sdk::AdStandIns>(*engine_);
    sdk::Services services;
    services.push = push_.get();
    ads_->AddTo(services);
    // Services carries a raw pointer to push_, so the destructor must install an empty set before
    // push_ is freed.
    sdk::Install(services);
    game::RegisterGameComponents(engine_->registry());
    shot_ = MakeShots(*this);
}

// push_ and ownPlatform_ are freed after this body, so both outlive the engine that was built with
// them.
Session::~Session() {
    shot_ = nullptr;
    ads_.reset();
    engine_.reset();
    sdk::Install(sdk::Services{});
    game::ResetProcessState();
}

void Session::Shot(const std::string& file) {
    if (!shot_) throw std::runtime_error("this build draws no pictures: cannot write " + file);
    shot_(file);
}

void Session::Boot() { engine_->LoadSceneNow(options_.scene.empty() ? game::kBootScene : options_.scene); }


// The hooks capture this session and must not be called after it is gone.
runner::RunnerHooks Session::RunnerHooks() {
    runner::RunnerHooks h;
    h.fading = [] { return game::BlackOutController::isBlackOuting; };
    // Left unset when the build draws nothing, so the runner can tell.
    if (shot_) h.shot = [this](const std::string& file) { Shot(file); };
    h.adPolicy = [this](const std::string& kind, const std::string& outcome) { return ads_->SetPolicy(kind, outcome); };
    h.adEvent = [this](const std::string& name, const std::vector<std::string>& args) {
        return ads_->RaiseEvent(name, args);
    };
    return h;
}

}  // namespace app
