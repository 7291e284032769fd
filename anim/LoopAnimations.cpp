/*
 * Small endless animations for scene objects: a mole that rises and sinks, a tool that shakes, and
 * footprints that appear and fade in turn. Mole and tool draw their pauses once in Start, so
 * several of them can fall out of step while each keeps its own rhythm on every pass. The
 * footprints come from a list of objects, and Awake chooses the routine.
 */
#include "anim/LoopAnimations.h"

#include "anim/AnimSteps.h"
#include "engine/core/Engine.h"
#include "engine/ui/Ui.h"

using anim::AppendStep;
using engine::Vec3;

void MoleAnimationController::Start() {
    TF = &transform();
    engine::Engine& e = engine::Engine::Current();
    waitTime = e.RandomRange(3.0f, 11.0f);
    stayTime = e.RandomRange(1.0f, 4.0f);
    // Both ends are derived from the mole's own place, so it can stand anywhere: a rest y of 100
    // rises to 160.
    const Vec3 rest = TF->localPosition;
    const Vec3 up{rest.x, rest.y + 60.0f, rest.z};
    engine::Tweens& tw = engine().tweens();
    engine::Sequence s = tw.CreateSequence();
    AppendStep(s, waitTime, tw.LocalMove(*TF, up, 0.5f));
    AppendStep(s, stayTime, tw.LocalMove(*TF, rest, 0.5f));
    anim::LoopForever(s, gameObject());
}

void ToolAnimationController::Start() {
    TF = &transform();
    waitTime = engine::Engine::Current().RandomRange(3.0f, 8.0f);
    engine::Tweens& tw = engine().tweens();
    engine::Sequence s = tw.CreateSequence();
    AppendStep(s, waitTime, tw.LocalRotate(*TF, Vec3{0.0f, 0.0f, 10.0f}, 0.2f));
    AppendStep(s, 0.0f, tw.LocalRotate(*TF, Vec3{0.0f, 0.0f, 0.0f}, 0.2f));
    AppendStep(s, 0.0f, tw.LocalRotate(*TF, Vec3{0.0f, 0.0f, 10.0f}, 0.2f));
    AppendStep(s, 0.0f, tw.LocalRotate(*TF, Vec3{0.0f, 0.0f, 0.0f}, 0.2f));
    anim::LoopForever(s, gameObject());
}

void FootprintAnimationController::Awake() {
    if (actionType == 1) {
        ActionType1();
    } else {
        ActionType();
    }
}

void FootprintAnimationController::ActionType1() {
    engine::Image* prints[3] = {nullptr, nullptr, nullptr};
    for (size_t i = 0; i < 3; ++i) {
        // A list shorter than 3 is treated like a null entry, and one missing picture ends the
        // method before any sequence exists.
        engine::GameObject* o = i < childObject.size() ? childObject[i] : nullptr;
        prints[i] = o != nullptr ? o->GetComponent<engine::Image>() : nullptr;
        if (prints[i] == nullptr) {
            engine().Log("FootprintAnimationController: footprint " + std::to_string(i) + " has no image");
            return;
        }
    }
    engine::Tweens& tw = engine().tweens();
    engine::Sequence s = tw.CreateSequence();
    // Pauses before each fade: the prints start to appear at 4, 5.1 and 6.2 seconds, and the first
    // starts to vanish at 8.3.
    const float appear[3] = {4.0f, 1.0f, 1.0f};
    const float vanish[3] = {2.0f, 1.0f, 1.0f};
    for (size_t i = 0; i < 3; ++i) {
        AppendStep(s, appear[i], tw.Fade(prints[i]->gameObject(), *prints[i], 1.0f, 0.1f));
    }
    for (size_t i = 0; i < 3; ++i) {
        AppendStep(s, vanish[i], tw.Fade(prints[i]->gameObject(), *prints[i], 0.0f, 0.5f));
    }
    anim::LoopForever(s, gameObject());
}
