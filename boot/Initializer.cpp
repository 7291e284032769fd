#include "boot/Initializer.h"

#include "BuildSettings.h"
#include "ads/AdController.h"
#include "ads/VideoScript.h"
#include "engine/core/Engine.h"
#include "sdk/Sdk.h"
#include "sound/Sound.h"

namespace game {

void Initializer::HandleNotificationOpened(const std::string&) {}

void Initializer::ResetStatics() {
    isInitialized = false;
    language.clear();
    _platformMode = PlatformMode::Auto;
}

void Initializer::Start() {
    if (isInitialized) return;
    engine::Engine& e = engine();
    e.SetTimeScale(1.0f);
    language = e.device().language;

    sdk::PushSdk& push = sdk::Push();
    push.StartInit(build_settings::kPushApplicationId);
    push.SetNotificationOpenedHandler(
        [](const sdk::NotificationOpenedResult& r) { HandleNotificationOpened(r.payload); });
    push.EndInit();
    // 2: a notification that arrives while the game is in front shows as a
    // system notification.
    push.SetInFocusDisplaying(2);

    // From here to the end in one call, so that the hand-over never sees the
    // flag before the service objects exist.
    isInitialized = true;
    engine::GameObject& ad = e.CreateObject("AdController");
    ad.AddComponent<AdController>();
    e.DontDestroyOnLoad(ad);
    engine::GameObject& video = e.CreateObject("VideoScript");
    video.AddComponent<VideoScript>();
    e.DontDestroyOnLoad(video);
    engine::GameObject* fader = e.Instantiate("Prefabs/BlackOut");
    if (fader != nullptr) e.DontDestroyOnLoad(*fader);
    Sound::Initialize();
    e.Destroy(gameObject());
}

}  // namespace game
