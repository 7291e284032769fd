/*
 * Loops the motions of the title screen's art. The boss, cat and mouse components look their parts
 * up by name across the scene, while the shine fades a picture on its own object. Start has to
 * fill the pointers before it builds a sequence, because the building methods read them and give
 * up on null. The second argument of AppendStep is the rest in seconds before its tween, so each
 * sequence is a chain of rests and moves that LoopForever repeats.
 */
#include "anim/TitleAnimations.h"

#include "anim/AnimSteps.h"
#include "engine/core/Engine.h"
#include "engine/ui/Ui.h"

using anim::AppendStep;
using engine::Vec3;

namespace {

// A missing object is logged and comes back as null, so only the animation that needs it is left
// out.
engine::Transform* FindInScene(engine::Engine& e, const char* name) {
    engine::GameObject* o = e.Find(name);
    if (o == nullptr) e.Log(std::string("title animation: no object named ") + name);
    return o != nullptr ? &o->transform() : nullptr;
}

}  // namespace

void TitleBossAnimationController::Start() {
    bossTF = FindInScene(engine(), "Boss");
    BossAnimation();
}

// One round takes 9.5 s: 5 s for the tilt and its return, 4.5 s for the slide there and back,
// rests included.
void TitleBossAnimationController::BossAnimation() {
    if (bossTF == nullptr) return;
    engine::Tweens& tw = engine().tweens();
    engine::Sequence s = tw.CreateSequence();
    AppendStep(s, 3.0f, tw.LocalRotate(*bossTF, Vec3{0.0f, 0.0f, 20.0f}, 0.5f));
    AppendStep(s, 1.0f, tw.LocalRotate(*bossTF, Vec3{0.0f, 0.0f, 0.0f}, 0.5f));
    // The slide moves this component's own object, not bossTF.
    AppendStep(s, 0.5f, tw.LocalMove(transform(), Vec3{0.0f, 0.0f, 0.0f}, 0.5f));
    AppendStep(s, 3.0f, tw.LocalMove(transform(), Vec3{175.0f, 0.0f, 0.0f}, 0.5f));
    anim::LoopForever(s, gameObject());
}

void TitleCatAnimationController::Start() {
    handTF = FindInScene(engine(), "Hand");
    tailTF = FindInScene(engine(), "Tail");
    // Tail and hand run in separate sequences, so either works without the other and each keeps
    // its own round: 2.8 s and 5 s.
    TailAnimation();
    HandAnimation();
}

void TitleCatAnimationController::TailAnimation() {
    if (tailTF == nullptr) return;
    engine::Tweens& tw = engine().tweens();
    engine::Sequence s = tw.CreateSequence();
    AppendStep(s, 2.0f, tw.LocalRotate(*tailTF, Vec3{0.0f, 0.0f, -20.0f}, 0.2f));
    AppendStep(s, 0.0f, tw.LocalRotate(*tailTF, Vec3{0.0f, 0.0f, 0.0f}, 0.2f));
    AppendStep(s, 0.0f, tw.LocalRotate(*tailTF, Vec3{0.0f, 0.0f, -20.0f}, 0.2f));
    AppendStep(s, 0.0f, tw.LocalRotate(*tailTF, Vec3{0.0f, 0.0f, 0.0f}, 0.2f));
    anim::LoopForever(s, gameObject());
}

void TitleCatAnimationController::HandAnimation() {
    if (handTF == nullptr) return;
    engine::Tweens& tw = engine().tweens();
    engine::Sequence s = tw.CreateSequence();
    AppendStep(s, 3.0f, tw.LocalScale(*handTF, Vec3{130.0f, 130.0f, 1.0f}, 1.0f));
    AppendStep(s, 0.0f, tw.LocalScale(*handTF, Vec3{120.0f, 120.0f, 1.0f}, 1.0f));
    anim::LoopForever(s, gameObject());
}

void TitleMouseAnimationController::Start() {
    mouseTF = FindInScene(engine(), "Mouse");
    shadowTF = FindInScene(engine(), "MouseShadow");
    MouseAnimation();
}

void TitleMouseAnimationController::MouseAnimation() {
    // The hop moves both parts in step, so one missing part cancels it whole.
    if (mouseTF == nullptr || shadowTF == nullptr) return;
    engine::Tweens& tw = engine().tweens();
    engine::Sequence s = tw.CreateSequence();
    // Squash, spring up while the shape and the shadow follow.
    AppendStep(s, 2.0f, tw.LocalScale(*mouseTF, Vec3{120.0f, 110.0f, 1.0f}, 0.1f));
    // Join runs its tween alongside the step appended last, so the two joins must directly follow
    // this one.
    AppendStep(s, 0.0f, tw.LocalMove(*mouseTF, Vec3{-311.0f, -217.0f, -4.0f}, 0.5f));
    s.Join(tw.LocalScale(*mouseTF, Vec3{120.0f, 120.0f, 1.0f}, 0.5f));
    s.Join(tw.LocalMove(*shadowTF, Vec3{0.0f, -20.0f, -2.0f}, 0.5f));
    // The fall takes 0.4 s, the shadow's return 0.5 s: the landing squash
    // waits for the longer of the two.
    AppendStep(s, 0.0f, tw.LocalMove(*mouseTF, Vec3{-311.0f, -317.0f, -4.0f}, 0.4f));
    s.Join(tw.LocalMove(*shadowTF, Vec3{0.0f, 0.0f, -2.0f}, 0.5f));
    AppendStep(s, 0.0f, tw.LocalScale(*mouseTF, Vec3{120.0f, 110.0f, 1.0f}, 0.1f));
    // Ends at the full height of 120, from which the next round's first squash starts.
    AppendStep(s, 0.0f, tw.LocalScale(*mouseTF, Vec3{120.0f, 120.0f, 1.0f}, 0.1f));
    anim::LoopForever(s, gameObject());
}

void TitleShineAnimationController::Start() {
    engine::GameObject& self = gameObject();
    shineSR = self.GetComponent<engine::SpriteRenderer>();
    // Without a sprite renderer the object may still carry a canvas image; either one can be
    // faded.
    if (shineSR == nullptr) shineSR = self.GetComponent<engine::Image>();
    ShineAnimation();
}

void TitleShineAnimationController::ShineAnimation() {
    if (shineSR == nullptr) {
        engine().Log("TitleShineAnimationController: the object has no picture to fade");
        return;
    }
    engine::Tweens& tw = engine().tweens();
    engine::Sequence s = tw.CreateSequence();
    // With a waitTime of 3 a round lasts 5 s: 3 dark, 1 fading in, 1 fading out.
    AppendStep(s, waitTime, tw.Fade(gameObject(), *shineSR, 1.0f, 1.0f));
    AppendStep(s, 0.0f, tw.Fade(gameObject(), *shineSR, 0.0f, 1.0f));
    anim::LoopForever(s, gameObject());
}
