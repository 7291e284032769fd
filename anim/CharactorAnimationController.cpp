/*
 * Runs five independent looping sequences, one for each character or group on the screen. Start
 * finds the children by name and then starts the loops; where a child is missing, that loop logs a
 * line and is left out while the others still run. Target positions are fixed local coordinates,
 * so they have to be changed here when the scene's layout moves. Each sequence is linked to this
 * component's object and goes with it.
 */
#include "anim/CharactorAnimationController.h"

#include "anim/AnimSteps.h"
#include "engine/core/Engine.h"
#include "engine/ui/Ui.h"

using anim::AppendStep;
using engine::Vec3;

void CharactorAnimationController::Start() {
    engine::Transform& t = transform();
    blackCat1TF = t.Find("BlackCat1");
    blackCat2TF = t.Find("BlackCat2");
    blackCat3TF = t.Find("BlackCat3");
    seagullTF = t.Find("Seagull");
    bossTF = t.Find("Boss");
    whiteCatTF = t.Find("WhiteCat");
    heartTF = t.Find("Heart");
    // A missing Heart gives a null image instead of a null access, and HeartAnimation logs it.
    heartImage = heartTF != nullptr ? heartTF->gameObject().GetComponent<engine::Image>() : nullptr;
    BlackCatAnimation();
    SeagullAnimation();
    BossAnimation();
    WhiteCatAnimation();
    HeartAnimation();
}

void CharactorAnimationController::BlackCatAnimation() {
    if (blackCat1TF == nullptr || blackCat2TF == nullptr || blackCat3TF == nullptr) {
        engine().Log("CharactorAnimationController: BlackCat1, BlackCat2 or BlackCat3 is missing");
        return;
    }
    engine::Tweens& tw = engine().tweens();
    engine::Sequence s = tw.CreateSequence();
    // Cats 1, 2 and 3 move in turn, then after 2 seconds go 100 units to the right in reverse
    // order, cat 3 from 345 to 445. One pass takes 4 + 0.9 + 2 + 0.9 = 7.8 seconds.
    AppendStep(s, 4.0f, tw.LocalMove(*blackCat1TF, Vec3{317.0f, -650.0f, 0.0f}, 0.3f));
    AppendStep(s, 0.0f, tw.LocalMove(*blackCat2TF, Vec3{330.0f, -577.0f, 0.0f}, 0.3f));
    AppendStep(s, 0.0f, tw.LocalMove(*blackCat3TF, Vec3{345.0f, -505.0f, 0.0f}, 0.3f));
    AppendStep(s, 2.0f, tw.LocalMove(*blackCat3TF, Vec3{445.0f, -505.0f, 0.0f}, 0.3f));
    AppendStep(s, 0.0f, tw.LocalMove(*blackCat2TF, Vec3{430.0f, -577.0f, 0.0f}, 0.3f));
    AppendStep(s, 0.0f, tw.LocalMove(*blackCat1TF, Vec3{417.0f, -650.0f, 0.0f}, 0.3f));
    anim::LoopForever(s, gameObject());
}

void CharactorAnimationController::SeagullAnimation() {
    if (seagullTF == nullptr) {
        engine().Log("CharactorAnimationController: Seagull is missing");
        return;
    }
    engine::Tweens& tw = engine().tweens();
    engine::Sequence s = tw.CreateSequence();
    // Tilts to 15 degrees, dips to 10, returns to 15 and levels out at 0, in 3 + 0.3 + 0.2 + 0.2 +
    // 0.3 = 4 seconds a pass.
    AppendStep(s, 3.0f, tw.LocalRotate(*seagullTF, Vec3{0.0f, 0.0f, 15.0f}, 0.3f));
    AppendStep(s, 0.0f, tw.LocalRotate(*seagullTF, Vec3{0.0f, 0.0f, 10.0f}, 0.2f));
    AppendStep(s, 0.0f, tw.LocalRotate(*seagullTF, Vec3{0.0f, 0.0f, 15.0f}, 0.2f));
    AppendStep(s, 0.0f, tw.LocalRotate(*seagullTF, Vec3{0.0f, 0.0f, 0.0f}, 0.3f));
    anim::LoopForever(s, gameObject());
}

void CharactorAnimationController::BossAnimation() {
    if (bossTF == nullptr) {
        engine().Log("CharactorAnimationController: Boss is missing");
        return;
    }
    engine::Tweens& tw = engine().tweens();
    engine::Sequence s = tw.CreateSequence();
    AppendStep(s, 0.5f, tw.LocalMove(*bossTF, Vec3{200.0f, 680.0f, 0.0f}, 1.5f));
    // Half a turn about y mirrors the flat picture for the walk back, and 0.01 seconds makes it
    // look like an instant flip.
    AppendStep(s, 1.5f, tw.LocalRotate(*bossTF, Vec3{0.0f, 180.0f, 0.0f}, 0.01f));
    AppendStep(s, 0.5f, tw.LocalMove(*bossTF, Vec3{290.0f, 680.0f, 0.0f}, 1.5f));
    AppendStep(s, 1.5f, tw.LocalRotate(*bossTF, Vec3{0.0f, 0.0f, 0.0f}, 0.01f));
    anim::LoopForever(s, gameObject());
}

void CharactorAnimationController::WhiteCatAnimation() {
    if (whiteCatTF == nullptr) {
        engine().Log("CharactorAnimationController: WhiteCat is missing");
        return;
    }
    engine::Tweens& tw = engine().tweens();
    engine::Sequence s = tw.CreateSequence();
    AppendStep(s, 5.0f, tw.LocalRotate(*whiteCatTF, Vec3{0.0f, 0.0f, 20.0f}, 0.7f));
    // The lean is held for 2 seconds first; ending at 0 lets the next pass begin upright.
    AppendStep(s, 2.0f, tw.LocalRotate(*whiteCatTF, Vec3{0.0f, 0.0f, 0.0f}, 0.5f));
    anim::LoopForever(s, gameObject());
}

void CharactorAnimationController::HeartAnimation() {
    if (heartTF == nullptr || heartImage == nullptr) {
        engine().Log("CharactorAnimationController: Heart or its image is missing");
        return;
    }
    // Hidden until the first fade-in; every pass starts from here.
    heartImage->color = engine::Color{1.0f, 1.0f, 1.0f, 0.0f};
    engine::Tweens& tw = engine().tweens();
    engine::GameObject& heart = heartTF->gameObject();
    engine::Sequence s = tw.CreateSequence();
    AppendStep(s, 5.0f, tw.Fade(heart, *heartImage, 1.0f, 0.1f));
    // Bobs twice between -875 and -885 while fully visible.
    AppendStep(s, 1.0f, tw.LocalMove(*heartTF, Vec3{20.0f, -875.0f, 0.0f}, 0.3f));
    AppendStep(s, 0.0f, tw.LocalMove(*heartTF, Vec3{20.0f, -885.0f, 0.0f}, 0.3f));
    AppendStep(s, 0.0f, tw.LocalMove(*heartTF, Vec3{20.0f, -875.0f, 0.0f}, 0.3f));
    AppendStep(s, 0.0f, tw.LocalMove(*heartTF, Vec3{20.0f, -885.0f, 0.0f}, 0.3f));
    AppendStep(s, 1.0f, tw.LocalMove(*heartTF, Vec3{40.0f, -825.0f, 0.0f}, 1.5f));
    // Join runs the fade alongside the last move, so the heart vanishes while it rises to -825;
    // appended, it would float up first and fade only afterwards. A pass takes 9.8 seconds.
    s.Join(tw.Fade(heart, *heartImage, 0.0f, 1.5f));
    anim::LoopForever(s, gameObject());
}
