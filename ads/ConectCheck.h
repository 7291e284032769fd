#pragma once
// Writes how the network can be reached to the debug log.

#include <cstdint>
#include <string>

namespace game {

class ConectCheck {
public:
    enum class Reachability : uint8_t { NotReachable, ViaCarrierDataNetwork, ViaLocalAreaNetwork };

    // Asks the engine and logs the answer.
    static void Check();
    // The engine knows only whether the network is reachable; a desktop
    // reaches it by cable.
    static Reachability Current();
    static std::string Describe(Reachability reachability);
};

// Asks the store for a review in an iOS build; nothing here.
class iOSReviewRequest {
public:
    static void Request();
};

}  // namespace game
