/*
 * Adds the ad components to the registry and clears the static state they leave behind.
 */
#include "game/Registration.h"

#include "ads/AdController.h"
#include "ads/ShareController.h"
#include "ads/VideoScript.h"
#include "engine/scene/Registry.h"

namespace game {

void RegisterAds(engine::ComponentRegistry& r) {
    r.Add<AdController>();
    r.Add<VideoScript>();
    r.Add<ShareController>()
        .Field("text", &ShareController::text)
        .Field("url", &ShareController::url)
        .Method("OnClickShare", &ShareController::OnClickShare);
}

// VideoScript and ShareController keep no changeable static state, so only AdController is reset.
void ResetAds() { AdController::ResetStatics(); }

}  // namespace game
