#include "app/Session.h"

#include "boot/BlackOutController.h"
#include "engine/platform/Headless.h"
#include "engine/render/Renderer.h"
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
    fonts_.reset();
    engine_.reset();
    sdk::Install(sdk::Services{});
    game::ResetProcessState();
}

void Session::Shot(const std::string& file) {
    if (!fonts_) fonts_ = std::make_unique<engine::Fonts>();
    engine::SavePicture(*engine_, *fonts_, file);
}

void Session::Boot() { engine_->LoadSceneNow(options_.scene.empty() ? game::kBootScene : options_.scene); }

namespace {
// The mediation SDK's events by handler name (without "Event") and the
// arguments each takes: none, a flag, a reward record or an error record.
enum class AdArgs { None, Flag, Reward, Error };

AdArgs ArgsOf(const std::string& name, bool& known) {
    static const std::pair<const char*, AdArgs> kEvents[] = {
        {"RewardedVideoAdOpened", AdArgs::None},        {"RewardedVideoAdClosed", AdArgs::None},
        {"RewardedVideoAvailabilityChanged", AdArgs::Flag}, {"RewardedVideoAdStarted", AdArgs::None},
        {"RewardedVideoAdEnded", AdArgs::None},         {"RewardedVideoAdRewarded", AdArgs::Reward},
        {"RewardedVideoAdShowFailed", AdArgs::Error},   {"InterstitialAdReady", AdArgs::None},
        {"InterstitialAdLoadFailed", AdArgs::Error},    {"InterstitialAdShowSucceeded", AdArgs::None},
        {"InterstitialAdShowFail", AdArgs::Error},      {"InterstitialAdClicked", AdArgs::None},
        {"InterstitialAdOpened", AdArgs::None},         {"InterstitialAdClosed", AdArgs::None},
        {"InterstitialAdRewarded", AdArgs::None},       {"BannerAdLoaded", AdArgs::None},
        {"BannerAdLoadFailed", AdArgs::Error},          {"BannerAdClicked", AdArgs::None},
        {"BannerAdScreenPresented", AdArgs::None},      {"BannerAdScreenDismissed", AdArgs::None},
        {"BannerAdLeftApplication", AdArgs::None},
    };
    for (const auto& [n, a] : kEvents) {
        if (name == n) {
            known = true;
            return a;
        }
    }
    known = false;
    return AdArgs::None;
}

bool IsInt(const std::string& s) {
    if (s.empty()) return false;
    size_t i = (s[0] == '-') ? 1 : 0;
    if (i == s.size()) return false;
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
    }
    return s.size() < 11;
}
}  // namespace

runner::RunnerHooks Session::RunnerHooks() {
    runner::RunnerHooks h;
    h.fading = [] { return game::BlackOutController::isBlackOuting; };
    h.shot = [this](const std::string& file) { Shot(file); };
    h.adPolicy = [this](const std::string& kind, const std::string& outcome) {
        if (kind == "video" && (outcome == "reward" || outcome == "skip" || outcome == "fail")) {
            videoPolicy_ = outcome;
            return true;
        }
        if (kind == "interstitial" && (outcome == "show" || outcome == "fail")) {
            interstitialPolicy_ = outcome;
            return true;
        }
        return false;
    };
    h.adEvent = [](const std::string& name, const std::vector<std::string>& args) -> std::string {
        bool known = false;
        const AdArgs want = ArgsOf(name, known);
        if (!known) return "no such event of the mediation SDK";
        switch (want) {
            case AdArgs::None:
                if (!args.empty()) return "takes no arguments";
                break;
            case AdArgs::Flag:
                if (args.size() != 1 || (args[0] != "true" && args[0] != "false")) return "takes true or false";
                break;
            case AdArgs::Reward:
                if (args.size() != 2 || !IsInt(args[0])) return "takes a reward record: AMOUNT NAME";
                break;
            case AdArgs::Error:
                if (args.size() != 2 || !IsInt(args[0])) return "takes an error record: CODE DESCRIPTION";
                break;
        }
        // Nothing in this build listens to the mediation SDK yet.
        return "";
    };
    return h;
}

}  // namespace app
