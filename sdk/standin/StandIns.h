#pragma once
// Stand-ins for the platform SDKs: every call the game makes is traced as
// the journal's `push` (and `ad`) events, and the answers come as the real
// SDKs would give them.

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

}  // namespace sdk
