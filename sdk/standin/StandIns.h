#pragma once
// Stand-ins for the platform SDKs without timing of their own: push, the
// share plug-in and analytics. Every call the game makes is traced as the
// journal's `push`, `share` and `analytics` events. The advertisement SDKs
// are in AdStandIns.h.

#include <functional>

#include "engine/core/Engine.h"
#include "sdk/Sdk.h"

namespace sdk {

class StandInPush final : public PushSdk {
public:
    explicit StandInPush(engine::Engine& engine) : engine_(engine) {}
    void StartInit(const std::string& applicationId) override;
    void SetNotificationOpenedHandler(OpenedHandler handler) override;
    void EndInit() override;
    void SetInFocusDisplaying(int option) override;
    // Simulates the player opening a notification.
    void OpenNotification(const std::string& payload);

private:
    engine::Engine& engine_;
    OpenedHandler handler_;
};

class StandInShare final : public SharePlugin {
public:
    explicit StandInShare(engine::Engine& engine) : engine_(engine) {}
    // Traced, then handed to the system's sharing (Platform::Share).
    void Share(const std::string& text, const std::string& url, const std::string& imagePath) override;

private:
    engine::Engine& engine_;
};

class StandInAnalytics final : public AnalyticsService {
public:
    explicit StandInAnalytics(engine::Engine& engine) : engine_(engine) {}
    using AnalyticsService::Event;
    // Throws std::invalid_argument when `params` is neither null nor an object.
    void Event(const std::string& name, const nlohmann::json& params) override;

private:
    engine::Engine& engine_;
};

}  // namespace sdk
