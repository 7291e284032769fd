// The decorative animations' types. They keep no class-level state.

#include "anim/CharactorAnimationController.h"
#include "anim/LoopAnimations.h"
#include "anim/TitleAnimations.h"
#include "engine/scene/Registry.h"
#include "game/Registration.h"

namespace game {

void RegisterAnimations(engine::ComponentRegistry& r) {
    // These are the names CharactorAnimationController::Start looks up with Find, so a renamed
    // child has to change in both places.
    r.Add<CharactorAnimationController>().Requires(
        {"BlackCat1", "BlackCat2", "BlackCat3", "Seagull", "Boss", "WhiteCat", "Heart"});
    r.Add<TitleBossAnimationController>().Requires({"Boss"});
    r.Add<TitleCatAnimationController>().Requires({"Hand", "Tail"});
    r.Add<TitleMouseAnimationController>().Requires({"Mouse", "MouseShadow"});
    r.Add<TitleShineAnimationController>().Field("waitTime", &TitleShineAnimationController::waitTime);
    // The mole and the tool draw their own pauses at random in Start, so no field is offered for
    // them.
    r.Add<MoleAnimationController>();
    r.Add<ToolAnimationController>();
    // Awake already reads actionType to choose the routine, so the scene's values have to be in
    // place before it runs.
    r.Add<FootprintAnimationController>()
        .Field("actionType", &FootprintAnimationController::actionType)
        .Field("childObject", &FootprintAnimationController::childObject);
}

}  // namespace game
