/*
 * Keeps one process-wide set of service pointers and hands each out as a reference after a shared
 * null check. Install copies the pointers, not the services, so the installed objects must outlive
 * their use.
 */
#include "sdk/Sdk.h"

#include <stdexcept>

#include <nlohmann/json.hpp>

namespace sdk {

namespace {
Services g_services;

template <class T>
T& Installed(T* service, const char* what) {
    if (service == nullptr) throw std::logic_error(std::string("no ") + what + " installed");
    return *service;
}
}  // namespace

const char* NameOf(BannerSize size) {
    switch (size) {
        case BannerSize::Banner:
            return "banner";
        case BannerSize::MediumRectangle:
            return "medium-rectangle";
    }
    // Reached only by a value outside the enumerators, such as one made by a cast.
    return "banner";
}

const char* NameOf(BannerPosition position) {
    switch (position) {
        case BannerPosition::Bottom:
            return "bottom";
    }
    return "bottom";
}

void AnalyticsService::Event(const std::string& name) { Event(name, nlohmann::json::object()); }

// Replaces the whole set: a member left null here becomes null even if an earlier call had filled
// it.
void Install(const Services& services) { g_services = services; }
const Services& Current() { return g_services; }

PushSdk& Push() { return Installed(g_services.push, "push SDK"); }
BannerSdk& Banner() { return Installed(g_services.banner, "banner SDK"); }
MediationSdk& Mediation() { return Installed(g_services.mediation, "mediation SDK"); }
NetworkSdk& Network() { return Installed(g_services.network, "network SDK"); }
SharePlugin& Share() { return Installed(g_services.share, "share plug-in"); }
AnalyticsService& Analytics() { return Installed(g_services.analytics, "analytics service"); }

}  // namespace sdk
