#include "sdk/standin/StandIns.h"

#include <nlohmann/json.hpp>

namespace sdk {

namespace {
void TracePush(engine::Engine& e, const char* call, nlohmann::json args = nullptr) {
    nlohmann::json m = {{"call", call}};
    if (!args.is_null()) m["args"] = std::move(args);
    e.Trace("push", m);
}
}  // namespace

void StandInPush::StartInit(const std::string& applicationId) {
    TracePush(engine_, "startInit", nlohmann::json::array({applicationId}));
}

void StandInPush::SetNotificationOpenedHandler(OpenedHandler handler) {
    handler_ = std::move(handler);
    TracePush(engine_, "setNotificationOpenedHandler");
}

void StandInPush::EndInit() { TracePush(engine_, "endInit"); }

void StandInPush::SetInFocusDisplaying(int option) {
    TracePush(engine_, "setInFocusDisplaying", nlohmann::json::array({option}));
}

void StandInPush::OpenNotification(const std::string& payload) {
    if (handler_) handler_(NotificationOpenedResult{payload});
}

}  // namespace sdk
