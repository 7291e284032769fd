#pragma once
// One-time set-up of the run: time scale, device language, push SDK, the
// long-lived service objects and the sound service.

#include <string>

#include "engine/core/Object.h"

namespace game {

class Initializer final : public engine::Component {
    ENGINE_COMPONENT(Initializer)
public:
    enum class PlatformMode : int { Auto = 0, Editor = 1, Android = 2, iOS = 3 };

    static inline bool isInitialized = false;
    static inline std::string language;
    static inline PlatformMode _platformMode = PlatformMode::Auto;

    // This build always uses its Android links, whatever was stored.
    static PlatformMode platformMode() { return PlatformMode::Android; }
    static void SetPlatformMode(PlatformMode mode) { _platformMode = mode; }

    static void HandleNotificationOpened(const std::string& result);

    void Start() override;

    static void ResetStatics();
};

}  // namespace game
