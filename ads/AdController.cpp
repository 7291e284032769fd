/*
 * Drives three ad SDKs: the mediation SDK for interstitials and rewarded videos, the banner SDK
 * for the bottom and rectangle views, and the second network for an inline and a full-screen spot.
 * Start sets them up and leaves the banner SDK's views and the inline spot hidden. The static show
 * and hide calls then work on handles in static fields and do nothing while a handle is empty.
 * Other threads pass work in through Enqueue, and Update runs it. Resumes feed a stored count,
 * which ShowInterstitial puts back to 0.
 */
#include "ads/AdController.h"

#include <utility>

#include "BuildSettings.h"
#include "data/UserData.h"
#include "engine/core/Engine.h"

namespace game {

namespace {
// VideoScript writes this key and PausedCount as plain literals, so a changed spelling has to be
// changed there too.
constexpr const char* kPauseKey = "pause";
constexpr const char* kTwitterKey = "Twetter";
constexpr const char* kPausedCountKey = "PausedCount";
}  // namespace

AdController::AdController() : mediationAppKey(build_settings::kMediationAppKey) {}

// Clears only the static fields and makes no SDK call: the show and hide methods return early
// afterwards, until Start fills the handles again. The action queue belongs to the instance and is
// left alone.
void AdController::ResetStatics() {
    watchMovie = false;
    adViewId = 0;
    bannerView = sdk::BannerView{};
    rectangleBannerView = sdk::BannerView{};
}

// ------------------------------------------------------------ start-up

void AdController::Start() {
    CompanyAdInit();
    RequestBottomBanner();
    RequestRectangleBanner();
    sdk::MediationSdk& mediation = sdk::Mediation();
    mediation.AppStarted();
    // The reward events come from the SDK on the device.
    mediation.SetClientSideCallbacks(true);
    mediation.Init(mediationAppKey);
    // Only the first interstitial is loaded here; VideoScript loads the next one when an
    // interstitial closes.
    mediation.LoadInterstitial();
    mediation.LoadBanner(sdk::BannerSize::Banner, sdk::BannerPosition::Bottom);
    HideBottomBanner();
}

void AdController::CompanyAdInit() {
    sdk::NetworkSdk& network = sdk::Network();
    network.RegisterSpot(build_settings::kCompanyPublisherId, build_settings::kCompanyMediaId,
                         build_settings::kCompanyInlineSpotId);
    network.StartSpot(build_settings::kCompanyInlineSpotId);
    // The id has to be in adViewId before the hide below, which acts on that field and skips 0.
    adViewId = network.ShowInline(build_settings::kCompanyInlineSpotId);
    // Invisible until a screen shows it.
    HideCompanyBanner();
    network.RegisterSpot(build_settings::kCompanyPublisherId, build_settings::kCompanyMediaId,
                         build_settings::kCompanyFullScreenSpotId);
    // The network reaches its receiver by object name, so the observer is set before the spot
    // starts and can report ready.
    network.SetObserver(gameObject().name());
    network.StartSpot(build_settings::kCompanyFullScreenSpotId);
}

void AdController::RequestBottomBanner() {
    bannerView = sdk::Banner().Create(build_settings::kBottomBannerUnitId, sdk::BannerSize::Banner,
                                      sdk::BannerPosition::Bottom);
    request = sdk::AdRequest{};
    sdk::Banner().Load(bannerView, request);
    HideAdXBottomBanner();
}

void AdController::RequestRectangleBanner() {
    rectangleBannerView = sdk::Banner().Create(build_settings::kRectangleBannerUnitId,
                                               sdk::BannerSize::MediumRectangle, sdk::BannerPosition::Bottom);
    requestRectangle = sdk::AdRequest{};
    sdk::Banner().Load(rectangleBannerView, requestRectangle);
    HideRectangleBanner();
}

// ------------------------------------------------------------ banners

void AdController::ShowBottomBanner() { ShowAdXBottomBanner(); }

void AdController::HideBottomBanner() { HideAdXBottomBanner(); }

// Before the start-up sequence there is no view: nothing to show or hide.
void AdController::ShowAdXBottomBanner() {
    if (!bannerView) return;
    sdk::Banner().Hide(bannerView);
    sdk::Banner().Show(bannerView);
}

void AdController::HideAdXBottomBanner() {
    if (!bannerView) return;
    sdk::Banner().Hide(bannerView);
}

void AdController::ShowRectangleBanner() {
    if (!rectangleBannerView) return;
    sdk::Banner().Show(rectangleBannerView);
}

void AdController::HideRectangleBanner() {
    if (!rectangleBannerView) return;
    sdk::Banner().Hide(rectangleBannerView);
}

// A view id of 0 is the network's "no view" (the spot could not be shown).
void AdController::ShowCompanyBanner() {
    if (adViewId == 0) return;
    sdk::Network().SetVisible(adViewId, true);
}

void AdController::HideCompanyBanner() {
    if (adViewId == 0) return;
    sdk::Network().SetVisible(adViewId, false);
}

// ------------------------------------------------------------ full-screen ads

void AdController::ShowCompanyAd() { ShowSpot(build_settings::kCompanyFullScreenSpotId); }

void AdController::SpotDidReady(const std::string& spotId) { ShowSpot(spotId); }

// ShowCompanyAd always passes this test; it matters for SpotDidReady, where the id comes from the
// network.
void AdController::ShowSpot(const std::string& spotId) {
    if (spotId != build_settings::kCompanyFullScreenSpotId) return;
    sdk::Network().ShowFullScreen(spotId);
}

void AdController::ShowMovieAd() { sdk::Mediation().ShowRewardedVideo(); }

void AdController::ShowInterstitial() {
    sdk::Mediation().ShowInterstitial();
    // The count restarts on the request itself, with no look at whether an ad appeared, so the
    // next counted resume stores 1.
    UserData::SetInt(kPausedCountKey, 0);
}

// ------------------------------------------------------------ main-thread queue

void AdController::Enqueue(std::function<void()> action) {
    // An empty function would throw std::bad_function_call when Update calls it, so it never
    // enters the queue.
    if (!action) return;
    const std::lock_guard<std::mutex> lock(_mainQueueLock);
    _mainQueue.push(std::move(action));
}

// Takes one action per pass and returns only on an empty queue, so an action that always adds
// another would hold up the frame.
void AdController::Update() {
    for (;;) {
        std::function<void()> action;
        {
            // The emptiness test is under the lock as well: another thread
            // may be adding while this one looks.
            const std::lock_guard<std::mutex> lock(_mainQueueLock);
            if (_mainQueue.empty()) return;
            action = std::move(_mainQueue.front());
            _mainQueue.pop();
        }
        // Outside the lock, so that an action may add to the queue.
        action();
    }
}

// ------------------------------------------------------------ pause and resume

void AdController::OnApplicationPause(bool isPaused) {
    // Stands before the early returns, so the SDK hears of every change.
    sdk::Mediation().OnApplicationPause(isPaused);
    engine::Engine& e = engine::Engine::Current();
    if (isPaused) {
        UserData::SetFlag(kPauseKey, true);
        e.Log(kPauseLog);
        return;
    }
    // Coming back from the share to the Twitter app is not counted.
    if (UserData::GetFlag(kTwitterKey)) {
        // The flag excuses a single resume: once lowered here, the next one counts again unless
        // the flag is raised anew.
        UserData::SetFlag(kTwitterKey, false);
        return;
    }
    const int count = UserData::GetInt(kPausedCountKey) + 1;
    UserData::SetInt(kPausedCountKey, count);
    e.Log(std::string(kResumeLog) + std::to_string(count));
}

}  // namespace game
