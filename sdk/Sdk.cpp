#include "sdk/Sdk.h"

#include <stdexcept>

namespace sdk {

namespace {
Services g_services;
}

void Install(const Services& services) { g_services = services; }
const Services& Current() { return g_services; }

PushSdk& Push() {
    if (g_services.push == nullptr) throw std::logic_error("no push SDK installed");
    return *g_services.push;
}

}  // namespace sdk
