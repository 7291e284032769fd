/*
 * Push, share and analytics calls become journal events here, sent through the engine's Trace.
 * Push also keeps the last handler it was given, which OpenNotification later calls; a share goes
 * on to the platform after its trace.
 */
#include "sdk/standin/StandIns.h"

#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/platform/Platform.h"

namespace sdk {

namespace {
// A null `args` leaves the key out, so endInit traces just {"call": "endInit"}.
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
    // With no handler set, the opening is dropped: nothing is kept for a handler that comes later.
    if (handler_) handler_(NotificationOpenedResult{payload});
}

void StandInShare::Share(const std::string& text, const std::string& url, const std::string& imagePath) {
    engine_.Trace("share", {{"text", text}, {"url", url}, {"image", imagePath}});
    engine_.platform().Share(text, url);
}

void StandInAnalytics::Event(const std::string& name, const nlohmann::json& params) {
    // Null passes and is traced as {}, so `params` in the journal is an object in every case.
    if (!params.is_null() && !params.is_object()) {
        throw std::invalid_argument("analytics event " + name + ": the values must be a JSON object");
    }
    engine_.Trace("analytics", {{"event", name}, {"params", params.is_null() ? nlohmann::json::object() : params}});
}

}  // namespace sdk
