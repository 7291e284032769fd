/*
 * Simulates the banner, mediation and second-network ad SDKs in game time, tracing calls and
 * keeping enough state to tell what would be on screen. Requests are queued with a due frame or
 * time, and OnFrame steps the mediation SDK and then the network, which deliver callbacks and end
 * the ads that ran out. Full-screen ads of both are numbered by opening order, which lets Screen
 * list them together and CloseFullScreen pick the topmost. Screen rebuilds its snapshot from that
 * state on every call.
 */
#include "sdk/standin/AdStandIns.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <variant>

#include <nlohmann/json.hpp>

namespace sdk {

namespace {

// Game time is a sum of frame steps; a tolerance far below one frame absorbs
// the rounding of the sums, as the frame tasks' waits do.
constexpr double kTimeEpsilon = 1e-7;

// With a mark of 3.0 and steps summing to 2.99999999, the gap of 1e-8 is below the tolerance, so
// the mark counts as reached now and not one frame later.
bool Reached(double now, double at) { return now + kTimeEpsilon >= at; }

// The args key is left out when args is null, while an empty array would still be written. The
// result is passed by pointer so that a result of 0 is traced and only a missing one is left out.
void TraceAd(engine::Engine& e, const char* sdkName, const char* call, nlohmann::json args = nullptr,
             const nlohmann::json* result = nullptr) {
    nlohmann::json m = {{"sdk", sdkName}, {"call", call}};
    if (!args.is_null()) m["args"] = std::move(args);
    if (result != nullptr) m["result"] = *result;
    e.Trace("ad", m);
}

// Accepts the text only if all of it is one decimal int: "12" gives 12, while "12x" fails because
// parsing stops before the end. Empty text, a leading plus sign and a number outside the range of
// int fail too. On failure, out keeps its old value.
bool ParseInt(const std::string& text, int& out) {
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc{} || ptr != end) return false;
    out = value;
    return true;
}

}  // namespace

// ================================================================ banner SDK

BannerView StandInBanner::Create(const std::string& unitId, BannerSize size, BannerPosition position) {
    TraceAd(engine_, "banner", "create", nlohmann::json::array({unitId, NameOf(size), NameOf(position)}));
    // The view starts visible but not loaded, so its first Load is enough to put it on screen
    // unless Hide was called before.
    views_.push_back(View{unitId, size, position, false, true});
    // The id is the view's place in views_ counted from 1, which keeps 0 for the empty handle. The
    // third Create returns 3 and Find reads index 2, so taking a view out of the vector would make
    // later handles point at the wrong one.
    return BannerView{static_cast<int>(views_.size())};
}

// Returns null for an id that Create never gave out, and the callers then do nothing, not even
// trace. The pointer leads into views_, so it must not be kept across a Create, which may move the
// elements.
StandInBanner::View* StandInBanner::Find(BannerView view) {
    if (view.id < 1 || static_cast<size_t>(view.id) > views_.size()) return nullptr;
    return &views_[static_cast<size_t>(view.id) - 1];
}

void StandInBanner::TraceView(const char* call, const View& view) {
    TraceAd(engine_, "banner", call, nlohmann::json::array({view.unitId, NameOf(view.size)}));
}

void StandInBanner::Load(BannerView view, const AdRequest& /*request*/) {
    View* v = Find(view);
    if (v == nullptr) return;
    TraceView("load", *v);
    v->loaded = true;
}

void StandInBanner::Show(BannerView view) {
    View* v = Find(view);
    if (v == nullptr) return;
    TraceView("show", *v);
    v->visible = true;
}

void StandInBanner::Hide(BannerView view) {
    View* v = Find(view);
    if (v == nullptr) return;
    TraceView("hide", *v);
    v->visible = false;
}

void StandInBanner::AddToScreen(AdScreen& screen) const {
    for (const View& v : views_) {
        if (v.loaded && v.visible) screen.banners.push_back(OnScreenBanner{"banner", v.unitId, v.size});
    }
}

// ================================================================ mediation SDK

void StandInMediation::AppStarted() { TraceAd(engine_, "mediation", "appStarted"); }

void StandInMediation::SetClientSideCallbacks(bool enabled) {
    TraceAd(engine_, "mediation", "setClientSideCallbacks", nlohmann::json::array({enabled}));
}

void StandInMediation::Init(const std::string& appKey) {
    TraceAd(engine_, "mediation", "init", nlohmann::json::array({appKey}));
}

void StandInMediation::LoadInterstitial() {
    TraceAd(engine_, "mediation", "loadInterstitial");
    Schedule(Work::InterstitialReady);
}

void StandInMediation::ShowInterstitial() {
    TraceAd(engine_, "mediation", "showInterstitial");
    // The outcome is chosen at the time of the request; changing the policy before the next frame
    // does not affect a show already queued.
    Schedule(interstitialOutcome_ == InterstitialOutcome::Show ? Work::InterstitialOpens : Work::InterstitialFails);
}

void StandInMediation::ShowRewardedVideo() {
    TraceAd(engine_, "mediation", "showRewardedVideo");
    if (videoOutcome_ == VideoOutcome::Fail) {
        Schedule(Work::VideoFails);
    } else {
        Schedule(Work::VideoOpens, videoOutcome_ == VideoOutcome::Reward);
    }
}

void StandInMediation::LoadBanner(BannerSize size, BannerPosition position) {
    TraceAd(engine_, "mediation", "loadBanner", nlohmann::json::array({NameOf(size), NameOf(position)}));
    // Must come before Schedule, which stamps the work with this count. After two loads in one
    // frame, stamped 1 and 2, the count is 2, so Begin ignores the first and reports a single
    // loaded banner.
    ++bannerLoads_;
    // Kept apart from bannerSize_ so that a banner already on screen keeps its size until the new
    // load completes.
    pendingBannerSize_ = size;
    Schedule(Work::BannerLoaded);
}

void StandInMediation::DestroyBanner() {
    TraceAd(engine_, "mediation", "destroyBanner");
    // Outdates a load still in flight, which would otherwise bring the banner back a frame after
    // it was destroyed.
    ++bannerLoads_;
    bannerLoaded_ = false;
}

void StandInMediation::OnApplicationPause(bool paused) {
    TraceAd(engine_, "mediation", "onApplicationPause", nlohmann::json::array({paused}));
}

MediationSdk::ListenerId StandInMediation::AddListener(MediationEvents events) {
    const ListenerId id = nextListener_++;
    listeners_.push_back(Listener{id, std::move(events)});
    return id;
}

void StandInMediation::RemoveListener(ListenerId id) {
    std::erase_if(listeners_, [id](const Listener& l) { return l.id == id; });
}

void StandInMediation::Schedule(Work work, bool rewards) {
    // The work is due on the next frame, so its events never arrive inside the call that asked for
    // them. The banner count is stored with every kind of work but matters only for BannerLoaded.
    due_.push_back(Due{engine_.frame() + 1, work, rewards, bannerLoads_});
}

template <class Slot, class... Args>
void StandInMediation::Deliver(Slot slot, const Args&... args) {
    // The subscribers at the start of the delivery, each called only while it
    // is still subscribed; a copy of the handler runs, so that a handler may
    // remove its own subscription.
    std::vector<ListenerId> ids;
    ids.reserve(listeners_.size());
    for (const Listener& l : listeners_) ids.push_back(l.id);
    for (const ListenerId id : ids) {
        // Searched again for each id, because a handler may add or remove listeners, which moves
        // the elements and makes any iterator or index kept from before unreliable.
        const auto it = std::find_if(listeners_.begin(), listeners_.end(), [id](const Listener& l) { return l.id == id; });
        if (it == listeners_.end()) continue;
        const auto handler = it->events.*slot;
        if (handler) handler(args...);
    }
}

void StandInMediation::Step() {
    const uint64_t frame = engine_.frame();
    const double now = engine_.time();

    // What is due is taken out first: work that the handlers add waits for a
    // later frame.
    std::vector<Due> dueNow;
    for (const Due& d : due_) {
        if (d.frame <= frame) dueNow.push_back(d);
    }
    std::erase_if(due_, [frame](const Due& d) { return d.frame <= frame; });
    // Ads that have run out are collected before Begin adds new ones, so an ad that opens in this
    // step is first checked for its end in a later one.
    std::vector<Playing> ending;
    for (const Playing& p : playing_) {
        if (Reached(now, p.closesAt)) ending.push_back(p);
    }
    std::erase_if(playing_, [now](const Playing& p) { return Reached(now, p.closesAt); });

    // Openings and other due work are reported before endings of the same frame. The ending ads
    // have already left playing_, so a handler that asks what is on screen no longer finds them.
    for (const Due& d : dueNow) Begin(d);
    for (const Playing& p : ending) Finish(p, false);
}

void StandInMediation::Begin(const Due& due) {
    const double now = engine_.time();
    switch (due.work) {
        case Work::InterstitialReady:
            Deliver(&MediationEvents::interstitialAdReady);
            break;
        case Work::BannerLoaded:
            // A later load or a destroy has raised the count since this work was queued, so its
            // result is dropped without an event.
            if (due.bannerLoad != bannerLoads_) break;
            bannerLoaded_ = true;
            bannerSize_ = pendingBannerSize_;
            Deliver(&MediationEvents::bannerAdLoaded);
            break;
        case Work::VideoOpens:
            // The video is listed as playing before its events go out, so handlers already find it
            // on screen. Whether it will give a reward also decides its length.
            playing_.push_back(Playing{order_++, FullScreenKind::RewardedVideo,
                                       now + (due.rewards ? kVideoSeconds : kSkippedVideoSeconds), due.rewards});
            Deliver(&MediationEvents::rewardedVideoAdOpened);
            Deliver(&MediationEvents::rewardedVideoAdStarted);
            break;
        case Work::VideoFails:
            Deliver(&MediationEvents::rewardedVideoAdShowFailed, AdError{kShowErrorCode, kShowErrorDescription});
            break;
        case Work::InterstitialOpens:
            playing_.push_back(Playing{order_++, FullScreenKind::Interstitial, now + kInterstitialSeconds, false});
            Deliver(&MediationEvents::interstitialAdOpened);
            break;
        case Work::InterstitialFails:
            Deliver(&MediationEvents::interstitialAdShowFail, AdError{kShowErrorCode, kShowErrorDescription});
            break;
    }
}

// Reports the end of an ad that the caller has already taken out of playing_. A rewarding video
// that runs its full time delivers ended, rewarded and closed, in that order, so the reward is
// known before the close. A skipped video, or one the player closes early, delivers closed alone.
void StandInMediation::Finish(const Playing& ad, bool byPlayer) {
    if (ad.kind == FullScreenKind::Interstitial) {
        Deliver(&MediationEvents::interstitialAdClosed);
        return;
    }
    if (ad.rewards && !byPlayer) {
        Deliver(&MediationEvents::rewardedVideoAdEnded);
        Deliver(&MediationEvents::rewardedVideoAdRewarded, RewardPlacement{kRewardAmount, kRewardName});
    }
    Deliver(&MediationEvents::rewardedVideoAdClosed);
}

void StandInMediation::CloseByPlayer(uint64_t order) {
    const auto it = std::find_if(playing_.begin(), playing_.end(), [order](const Playing& p) { return p.order == order; });
    if (it == playing_.end()) return;
    // Copied because the erase destroys the element. Erasing comes before Finish so that the
    // handlers see the ad gone and may change playing_ through further calls.
    const Playing ad = *it;
    playing_.erase(it);
    Finish(ad, true);
}

void StandInMediation::AddToScreen(AdScreen& screen) const {
    if (bannerLoaded_) screen.banners.push_back(OnScreenBanner{"mediation", {}, bannerSize_});
}

// Delivers one event by name with arguments given as text, and returns an empty string on success
// or the reason nothing was delivered. Only the listeners are told: raising InterstitialAdOpened
// adds nothing to playing_, and raising BannerAdLoaded puts no banner on screen.
std::string StandInMediation::Raise(const std::string& name, const std::vector<std::string>& args) {
    using None = std::function<void()> MediationEvents::*;
    using Flag = std::function<void(bool)> MediationEvents::*;
    using Reward = std::function<void(const RewardPlacement&)> MediationEvents::*;
    using Error = std::function<void(const AdError&)> MediationEvents::*;
    struct Named {
        const char* name;
        // The variant remembers which handler signature the slot has, so the visit below selects
        // the matching argument check. A new event with another signature needs a new alternative
        // here and a new overload in Visitor.
        std::variant<None, Flag, Reward, Error> slot;
    };
    static const Named kEvents[] = {
        {"RewardedVideoAdOpened", &MediationEvents::rewardedVideoAdOpened},
        {"RewardedVideoAdClosed", &MediationEvents::rewardedVideoAdClosed},
        {"RewardedVideoAvailabilityChanged", &MediationEvents::rewardedVideoAvailabilityChanged},
        {"RewardedVideoAdStarted", &MediationEvents::rewardedVideoAdStarted},
        {"RewardedVideoAdEnded", &MediationEvents::rewardedVideoAdEnded},
        {"RewardedVideoAdRewarded", &MediationEvents::rewardedVideoAdRewarded},
        {"RewardedVideoAdShowFailed", &MediationEvents::rewardedVideoAdShowFailed},
        {"InterstitialAdReady", &MediationEvents::interstitialAdReady},
        {"InterstitialAdLoadFailed", &MediationEvents::interstitialAdLoadFailed},
        {"InterstitialAdShowSucceeded", &MediationEvents::interstitialAdShowSucceeded},
        {"InterstitialAdShowFail", &MediationEvents::interstitialAdShowFail},
        {"InterstitialAdClicked", &MediationEvents::interstitialAdClicked},
        {"InterstitialAdOpened", &MediationEvents::interstitialAdOpened},
        {"InterstitialAdClosed", &MediationEvents::interstitialAdClosed},
        {"InterstitialAdRewarded", &MediationEvents::interstitialAdRewarded},
        {"BannerAdLoaded", &MediationEvents::bannerAdLoaded},
        {"BannerAdLoadFailed", &MediationEvents::bannerAdLoadFailed},
        {"BannerAdClicked", &MediationEvents::bannerAdClicked},
        {"BannerAdScreenPresented", &MediationEvents::bannerAdScreenPresented},
        {"BannerAdScreenDismissed", &MediationEvents::bannerAdScreenDismissed},
        {"BannerAdLeftApplication", &MediationEvents::bannerAdLeftApplication},
    };
    // The name must match exactly, including upper and lower case.
    const auto it = std::find_if(std::begin(kEvents), std::end(kEvents), [&](const Named& n) { return name == n.name; });
    if (it == std::end(kEvents)) return "no such event of the mediation SDK";

    struct Visitor {
        StandInMediation& self;
        const std::vector<std::string>& args;
        std::string operator()(None slot) const {
            if (!args.empty()) return "takes no arguments";
            self.Deliver(slot);
            return "";
        }
        std::string operator()(Flag slot) const {
            if (args.size() != 1 || (args[0] != "true" && args[0] != "false")) return "takes true or false";
            self.Deliver(slot, args[0] == "true");
            return "";
        }
        std::string operator()(Reward slot) const {
            int amount = 0;
            // The arguments "5" and "coin" become a reward of amount 5 named coin; "five" is
            // refused before any listener is called.
            if (args.size() != 2 || !ParseInt(args[0], amount)) return "takes a reward record: AMOUNT NAME";
            self.Deliver(slot, RewardPlacement{amount, args[1]});
            return "";
        }
        std::string operator()(Error slot) const {
            int code = 0;
            if (args.size() != 2 || !ParseInt(args[0], code)) return "takes an error record: CODE DESCRIPTION";
            self.Deliver(slot, AdError{code, args[1]});
            return "";
        }
    };
    return std::visit(Visitor{*this, args}, it->slot);
}

// ================================================================ second network

void StandInNetwork::RegisterSpot(const std::string& publisherId, const std::string& mediaId,
                                  const std::string& spotId) {
    TraceAd(engine_, "network", "registerSpot", nlohmann::json::array({publisherId, mediaId, spotId}));
    // Registering a spot again replaces its stored ids and does not add a second entry.
    spots_[spotId] = Spot{publisherId, mediaId};
}

void StandInNetwork::StartSpot(const std::string& spotId) {
    TraceAd(engine_, "network", "startSpot", nlohmann::json::array({spotId}));
    if (!Registered(spotId)) return;
    // A repeated start replaces the earlier wait. A spot started at 1.0 and again at 2.0 is
    // reported once, kSpotReadySeconds after 2.0.
    std::erase_if(starting_, [&](const Starting& s) { return s.spotId == spotId; });
    starting_.push_back(Starting{spotId, engine_.time() + kSpotReadySeconds});
}

int StandInNetwork::ShowInline(const std::string& spotId) {
    // Stays 0 for a spot that is not registered, and that 0 is both traced and returned. Each
    // successful call makes a new view, even for a spot already shown inline.
    int id = 0;
    if (Registered(spotId)) {
        id = nextViewId_++;
        inline_.push_back(InlineView{id, spotId, true});
    }
    const nlohmann::json result = id;
    TraceAd(engine_, "network", "showInline", nlohmann::json::array({spotId}), &result);
    return id;
}

void StandInNetwork::SetVisible(int viewId, bool visible) {
    TraceAd(engine_, "network", "setVisible", nlohmann::json::array({viewId, visible}));
    for (InlineView& v : inline_) {
        if (v.id == viewId) v.visible = visible;
    }
}

void StandInNetwork::SetObserver(const std::string& objectName) {
    TraceAd(engine_, "network", "setObserver", nlohmann::json::array({objectName}));
    observer_ = objectName;
}

namespace {
// How long a full-screen spot stays before it closes by itself.
constexpr double kSpotSeconds = 3.0;
}  // namespace

void StandInNetwork::ShowFullScreen(const std::string& spotId) {
    TraceAd(engine_, "network", "showFullScreen", nlohmann::json::array({spotId}));
    if (!Registered(spotId)) return;
    // A spot already on full screen is not stacked a second time, and its closing time is not
    // extended.
    const bool shown =
        std::any_of(fullScreen_.begin(), fullScreen_.end(), [&](const ShownSpot& s) { return s.spotId == spotId; });
    if (!shown) fullScreen_.push_back(ShownSpot{order_++, spotId, engine_.time() + kSpotSeconds});
}

// Counts hidden views too, since it does not look at visible.
bool StandInNetwork::ShownInline(const std::string& spotId) const {
    return std::any_of(inline_.begin(), inline_.end(), [&](const InlineView& v) { return v.spotId == spotId; });
}

void StandInNetwork::Step() {
    const double now = engine_.time();
    // A full-screen spot closes without a callback, unlike the mediation ads.
    std::erase_if(fullScreen_, [now](const ShownSpot& s) { return Reached(now, s.closesAt); });
    // Taken out first: a spot that a callback starts again waits its full time.
    std::vector<std::string> ready;
    for (const Starting& s : starting_) {
        if (Reached(now, s.readyAt)) ready.push_back(s.spotId);
    }
    std::erase_if(starting_, [now](const Starting& s) { return Reached(now, s.readyAt); });
    for (const std::string& spotId : ready) {
        // A spot that already has an inline view is not reported, even if the view is hidden. The
        // check is made just before each callback, so a view made by an earlier callback in this
        // loop counts as well.
        if (!ShownInline(spotId)) Ready(spotId);
    }
}

// Looks the observer up at the time of delivery. If no name is set, the object is not found or it
// has no receiver, the report is lost: the spot has already left starting_ and must be started
// again.
void StandInNetwork::Ready(const std::string& spotId) {
    if (observer_.empty()) return;
    engine::GameObject* object = engine_.Find(observer_);
    if (object == nullptr) return;
    if (auto* receiver = object->GetComponent<SpotReadyReceiver>()) receiver->SpotDidReady(spotId);
}

void StandInNetwork::CloseByPlayer(uint64_t order) {
    std::erase_if(fullScreen_, [order](const ShownSpot& s) { return s.order == order; });
}

void StandInNetwork::AddToScreen(AdScreen& screen) const {
    for (const InlineView& v : inline_) {
        if (v.visible) screen.banners.push_back(OnScreenBanner{"network", v.spotId, BannerSize::Banner});
    }
}

// ================================================================ where the banners sit

void PlaceBanners(AdScreen& screen, engine::Rect safeArea) {
    const float unit = static_cast<float>(screen.screenWidth) / kScreenUnits;
    float bottom = safeArea.y;
    const auto place = [&](OnScreenBanner& b) {
        const bool rect = b.size == BannerSize::MediumRectangle;
        const float w = std::floor((rect ? 300.0f : 320.0f) * unit);
        const float h = std::floor((rect ? 250.0f : 50.0f) * unit);
        b.area = {std::floor(safeArea.x + (safeArea.w - w) * 0.5f), bottom, w, h};
        bottom += h;
    };
    // The three passes split the list without overlap, so each banner is placed once: mediation
    // banners of either size lowest, then the other plain banners, then the other rectangles.
    // Within a pass the list order decides.
    const auto lowest = [](const OnScreenBanner& b) { return b.sdk == "mediation"; };
    for (OnScreenBanner& b : screen.banners) {
        if (lowest(b)) place(b);
    }
    for (OnScreenBanner& b : screen.banners) {
        if (!lowest(b) && b.size == BannerSize::Banner) place(b);
    }
    for (OnScreenBanner& b : screen.banners) {
        if (!lowest(b) && b.size == BannerSize::MediumRectangle) place(b);
    }
}

// ================================================================ the set

AdStandIns::AdStandIns(engine::Engine& engine)
    : engine_(engine),
      banner_(engine),
      mediation_(engine, order_),
      network_(engine, order_),
      share_(engine),
      analytics_(engine) {
    // The engine keeps a pointer to this object from here until the destructor removes it, so the
    // engine must outlive the set.
    engine_.AddFrameListener(this);
}

AdStandIns::~AdStandIns() { engine_.RemoveFrameListener(this); }

// Fills every service but push, which keeps the value it had. The pointers lead to members of this
// object and are valid only as long as it lives.
void AdStandIns::AddTo(Services& services) {
    services.banner = &banner_;
    services.mediation = &mediation_;
    services.network = &network_;
    services.share = &share_;
    services.analytics = &analytics_;
}

// Returns false for an unknown kind or outcome and leaves the current policy as it was. A new
// policy applies to shows requested after it.
bool AdStandIns::SetPolicy(const std::string& kind, const std::string& outcome) {
    if (kind == "video") return SetVideoPolicy(outcome);
    if (kind == "interstitial") return SetInterstitialPolicy(outcome);
    return false;
}

bool AdStandIns::SetVideoPolicy(const std::string& outcome) {
    using Outcome = StandInMediation::VideoOutcome;
    if (outcome == "reward") {
        mediation_.SetVideoOutcome(Outcome::Reward);
    } else if (outcome == "skip") {
        mediation_.SetVideoOutcome(Outcome::Skip);
    } else if (outcome == "fail") {
        mediation_.SetVideoOutcome(Outcome::Fail);
    } else {
        return false;
    }
    return true;
}

bool AdStandIns::SetInterstitialPolicy(const std::string& outcome) {
    using Outcome = StandInMediation::InterstitialOutcome;
    if (outcome == "show") {
        mediation_.SetInterstitialOutcome(Outcome::Show);
    } else if (outcome == "fail") {
        mediation_.SetInterstitialOutcome(Outcome::Fail);
    } else {
        return false;
    }
    return true;
}

std::string AdStandIns::RaiseEvent(const std::string& name, const std::vector<std::string>& args) {
    return mediation_.Raise(name, args);
}

// Returns a reference to one reused snapshot, so the next call overwrites what an earlier caller
// still holds.
const AdScreen& AdStandIns::Screen() const {
    // Cleared, not remade: the vectors keep their room from frame to frame.
    AdScreen& screen = screen_;
    screen.banners.clear();
    screen.fullScreen.clear();
    banner_.AddToScreen(screen);
    mediation_.AddToScreen(screen);
    network_.AddToScreen(screen);
    const engine::DeviceInfo& device = engine_.device();
    // Must be set before PlaceBanners, which derives its scale from the width.
    screen.screenWidth = device.screenWidth;
    screen.screenHeight = device.screenHeight;
    PlaceBanners(screen, device.safeArea);
    entries_.clear();
    const double now = engine_.time();
    for (const auto& p : mediation_.playing()) {
        // An ad past its closing time stays listed until the next step removes it. With closesAt
        // 5.0 and a time of 5.1 the remaining time is given as 0, not as a negative number.
        entries_.push_back(Entry{p.order, OnScreenFullScreen{p.kind, {}, std::max(0.0, p.closesAt - now)}});
    }
    for (const auto& s : network_.fullScreen()) {
        entries_.push_back(
            Entry{s.order, OnScreenFullScreen{FullScreenKind::NetworkSpot, s.spotId, std::max(0.0, s.closesAt - now)}});
    }
    // Sorted by opening order across both SDKs, so the last entry is the ad on top.
    std::sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) { return a.order < b.order; });
    for (const Entry& e : entries_) screen.fullScreen.push_back(e.ad);
    return screen;
}

// Closes the full-screen ad that opened last, whichever SDK it came from: with orders 4 in
// mediation and 5 in the network, the network spot goes. Returns false when there is none. Closing
// a mediation ad runs its listeners inside this call.
bool AdStandIns::CloseFullScreen() {
    // Zero doubles as the sign that nothing was found, so the numbering of ads has to begin above
    // it.
    uint64_t top = 0;
    bool fromMediation = false;
    for (const auto& p : mediation_.playing()) {
        if (p.order > top) {
            top = p.order;
            fromMediation = true;
        }
    }
    for (const auto& s : network_.fullScreen()) {
        if (s.order > top) {
            top = s.order;
            fromMediation = false;
        }
    }
    if (top == 0) return false;
    if (fromMediation) {
        mediation_.CloseByPlayer(top);
    } else {
        network_.CloseByPlayer(top);
    }
    return true;
}

void AdStandIns::OnFrame(engine::Engine& /*engine*/) {
    // Goes first, so a spot that a mediation handler registers, starts or shows is already known
    // to the network's step in the same frame.
    mediation_.Step();
    network_.Step();
}

}  // namespace sdk
