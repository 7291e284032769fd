/*
 * Turns the engine's reachable-or-not flag into a Reachability value and logs a Japanese sentence
 * for it.
 */
#include "ads/ConectCheck.h"

#include "engine/core/Engine.h"

namespace game {

ConectCheck::Reachability ConectCheck::Current() {
    // ViaCarrierDataNetwork is never the result here; Describe has a text for it all the same.
    return engine::Engine::Current().device().networkReachable ? Reachability::ViaLocalAreaNetwork
                                                               : Reachability::NotReachable;
}

std::string ConectCheck::Describe(Reachability reachability) {
    switch (reachability) {
        case Reachability::NotReachable:
            return "ネットワークには到達不可";
        case Reachability::ViaCarrierDataNetwork:
            return "キャリアデータネットワーク経由で到達可能";
        case Reachability::ViaLocalAreaNetwork:
            return "Wifiまたはケーブル経由で到達可能";
    }
    // Reached only by a value outside the enum, which is described as not reachable.
    return "ネットワークには到達不可";
}

void ConectCheck::Check() { engine::Engine::Current().Log(Describe(Current())); }

void iOSReviewRequest::Request() {}

}  // namespace game
