#pragma once
// The seam for the platform SDKs the game calls: push notifications (and,
// with the advertising code, the ad networks, the share plug-in and
// analytics). The game reaches them only through these interfaces; the
// stand-ins in sdk/standin answer as the real ones would and trace each call.

#include <functional>
#include <string>

namespace sdk {

struct NotificationOpenedResult {
    std::string payload;
};

class PushSdk {
public:
    using OpenedHandler = std::function<void(const NotificationOpenedResult&)>;
    virtual ~PushSdk() = default;
    // Starts initialisation with the application identifier and no sender number.
    virtual void StartInit(const std::string& applicationId) = 0;
    virtual void SetNotificationOpenedHandler(OpenedHandler handler) = 0;
    virtual void EndInit() = 0;
    // 0 none, 1 in-app alert, 2 notification.
    virtual void SetInFocusDisplaying(int option) = 0;
};

// The SDKs of this process.
struct Services {
    PushSdk* push = nullptr;
};

// Installed by the application before the game starts; null members are a
// programming error caught at first use.
void Install(const Services& services);
const Services& Current();
PushSdk& Push();

}  // namespace sdk
