#include "game/Game.h"

#include "game/Registration.h"

#include "ads/AdController.h"
#include "ads/VideoScript.h"
#include "boot/BlackOutController.h"
#include "boot/BootManager.h"
#include "boot/Initializer.h"
#include "boot/ObjectController.h"
#include "data/UserData.h"
#include "engine/scene/Registry.h"
#include "input/ClickEvent.h"
#include "screens/GalleryController.h"
#include "sound/Sound.h"

namespace game {

void RegisterGameComponents(engine::ComponentRegistry& r) {
    r.Add<BootManager>();
    r.Add<Initializer>();
    r.Add<BlackOutController>();
    r.Add<AdController>();
    r.Add<VideoScript>();
    r.Add<SoundPlayer>();
    r.Add<GalleryController>()
        .Field("label", &GalleryController::label)
        .Method("OnClickButton", &GalleryController::OnClickButton);
    r.Add<OnPointerClickEvent>();
    r.Add<OnPointerEnterEvent>();
    r.Add<OnPointerExitEvent>();
    r.Add<OnPointerPressEvent>();
    r.Add<OnPointerUpEvent>();
    // Each part of the game registers its own types (game/Registration.h).
    // register: ads
    // register: title
    // register: map
    // register: game
    // register: hint
    // register: story
}

void ResetProcessState() {
    Initializer::ResetStatics();
    BlackOutController::ResetStatics();
    ObjectController::ResetStatics();
    UserData::ResetStatics();
    Sound::ResetStatics();
    AdController::ResetStatics();
    // reset: ads
    // reset: title
    // reset: map
    // reset: game
    // reset: hint
    // reset: story
}

}  // namespace game
