/*
 * Ties the engine to the game at two moments. RegisterGameComponents lists the component types,
 * with the fields and methods bound to names, and passes the same registry on to the part
 * registrations. ResetProcessState clears the class-level state of the boot, data and sound
 * classes and then of the parts. A part with new class-level state has to be reached from the
 * second function too, or its values carry over into the next game in the process.
 */
#include "game/Game.h"

#include "game/Registration.h"

#include "boot/BlackOutController.h"
#include "boot/BootManager.h"
#include "boot/CanvasSizeAjust.h"
#include "boot/Initializer.h"
#include "boot/ObjectController.h"
#include "boot/SafeAreaAdjuster.h"
#include "data/UserData.h"
#include "engine/scene/Registry.h"
#include "input/ButtonAction.h"
#include "input/ClickEvent.h"
#include "screens/GalleryController.h"
#include "sound/Sound.h"

namespace game {

void RegisterGameComponents(engine::ComponentRegistry& r) {
    r.Add<BootManager>();
    r.Add<Initializer>();
    r.Add<BlackOutController>();
    r.Add<CanvasSizeAjust>();
    // A Custom reader is used here because panelRectTrans points into another object, which is
    // looked up through the context.
    r.Add<SafeAreaAdjuster>()
        .Custom("panelRectTrans",
                [](SafeAreaAdjuster& c, const nlohmann::json& v, engine::LoadContext& ctx) {
                    if (v.is_null()) {
                        c.panelRectTrans = nullptr;
                        return;
                    }
                    // The callback holds the component by reference, so the component must stay at
                    // its address until the reference is resolved. An object that is not found
                    // gives null.
                    ctx.ResolveLater(engine::ReadString(v, ctx), [&c](engine::GameObject* o) {
                        c.panelRectTrans = o != nullptr ? &o->transform() : nullptr;
                    });
                })
        .Field("isAutoScale", &SafeAreaAdjuster::isAutoScale);
    r.Add<SoundPlayer>();
    r.Add<GalleryController>()
        .Field("label", &GalleryController::label)
        .Method("OnClickButton", &GalleryController::OnClickButton);
    r.Add<OnPointerClickEvent>();
    r.Add<OnPointerEnterEvent>();
    r.Add<OnPointerExitEvent>();
    r.Add<OnPointerPressEvent>();
    r.Add<OnPointerUpEvent>();
    r.Add<ButtonAction>()
        .Field("actionType", &ButtonAction::actionType)
        .Field("scale", &ButtonAction::scale)
        .Field("buttonName", &ButtonAction::buttonName)
        .Field("buttonNumber", &ButtonAction::buttonNumber);
    // Each part of the game registers its own types (game/Registration.h).
    RegisterAds(r);
    RegisterTitleScreen(r);
    RegisterMapScreen(r);
    RegisterGameScreens(r);
    RegisterHintScreen(r);
    RegisterStoryScreens(r);
    RegisterAnimations(r);
    RegisterRoomScenes(r);
}

// Animations have a registration but no reset function in game/Registration.h.
void ResetProcessState() {
    Initializer::ResetStatics();
    BlackOutController::ResetStatics();
    ObjectController::ResetStatics();
    UserData::ResetStatics();
    Sound::ResetStatics();
    ResetAds();
    ResetTitleScreen();
    ResetMapScreen();
    ResetGameScreens();
    ResetHintScreen();
    ResetStoryScreens();
    ResetRoomScenes();
}

}  // namespace game
