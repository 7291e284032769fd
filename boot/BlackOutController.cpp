/*
 * Fades a black sprite in and out with two coroutines over shared static state. ToBlack runs
 * BlackOut, whose finish action is where a caller swaps the screen and calls FromBlack, which runs
 * BlackIn. isBlackOuting spans both fades, while fade_ names the running phase and decides whether
 * a new ToBlack is ignored, takes over or starts from clear.
 */
#include "boot/BlackOutController.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"

namespace game {

void BlackOutController::Awake() {
    GO = engine::ObjectRef(&gameObject());
    SR = gameObject().GetComponent<engine::SpriteRenderer>();
    blackOutController = this;
    gameObject().SetActive(false);
}

void BlackOutController::OnDestroy() {
    // An older fader destroyed after a newer one has registered must not wipe the newer one's
    // pointers.
    if (blackOutController == this) {
        blackOutController = nullptr;
        SR = nullptr;
        fade_ = Fade::None;
    }
}

void BlackOutController::ResetStatics() {
    GO = {};
    SR = nullptr;
    blackOutController = nullptr;
    blackOutCoroutine = {};
    blackInCoroutine = {};
    isBlackOuting = false;
    fade_ = Fade::None;
    alpha_ = 0.0f;
}

void BlackOutController::SetAlpha(float alpha) {
    alpha_ = alpha;
    if (SR != nullptr) SR->color = engine::Color{0.0f, 0.0f, 0.0f, alpha};
}

// Between the end of a darkening and the next FromBlack fade_ is None, yet isBlackOuting is still
// set, so the screen counts as covered.
bool BlackOutController::IsCovering() { return isBlackOuting && fade_ != Fade::Lightening; }

void BlackOutController::ToBlack(std::function<void()> finishAction) {
    // Without a fader (its template missing) the change still happens, uncovered.
    if (blackOutController == nullptr) {
        if (finishAction) finishAction();
        return;
    }
    // The screen is already on its way out: the running darkening's finish
    // action loads, and this one would load a second time.
    if (fade_ == Fade::Darkening) return;
    float from = 0.0f;
    if (fade_ == Fade::Holding || fade_ == Fade::Lightening) {
        // Over a screen that is coming up: the lightening stops and the
        // darkening goes on from the alpha shown, without a flash of clear.
        blackOutController->StopCoroutine(blackInCoroutine);
        fade_ = Fade::None;
        // The alpha shown becomes a step number again, rounded to absorb float error: stopped at
        // 10/14, from is 10 and BlackOut goes on at 11/14. During the hold from is 14, and the min
        // in BlackOut keeps the step there.
        from = std::round(alpha_ * fadeFrameCount);
    } else {
        SetAlpha(0.0f);
    }
    if (GO) GO->SetActive(true);
    blackOutCoroutine = blackOutController->StartCoroutine(blackOutController->BlackOut(std::move(finishAction), from));
}

engine::Task BlackOutController::BlackOut(std::function<void()> finishAction, float from) {
    fade_ = Fade::Darkening;
    isBlackOuting = true;
    float i = std::min(from + 1.0f, fadeFrameCount);
    SetAlpha(i / fadeFrameCount);
    co_await engine::WaitFrame{};
    while (true) {
        i += 1.0f;
        // A fresh darkening sets 1/14 at once and 14/14 after 13 waits, so full black gets one
        // frame before the action runs.
        if (i > fadeFrameCount) {
            // Cleared before the action, because the action may start the next fade, whose phase
            // must not be overwritten here.
            fade_ = Fade::None;
            if (finishAction) finishAction();
            co_return;
        }
        SetAlpha(i / fadeFrameCount);
        co_await engine::WaitFrame{};
    }
}

void BlackOutController::FromBlack() {
    if (blackOutController == nullptr) return;
    SetAlpha(1.0f);
    if (GO) GO->SetActive(true);
    blackInCoroutine = blackOutController->StartCoroutine(blackOutController->BlackIn());
}

engine::Task BlackOutController::BlackIn() {
    // Hold black while the next scene loads and starts.
    fade_ = Fade::Holding;
    co_await engine::WaitFrame{};
    co_await engine::WaitFrame{};
    co_await engine::WaitFrame{};
    fade_ = Fade::Lightening;
    // Step 1 shows 13/14 and step 14 shows alpha 0 for a frame; the object is hidden on the step
    // after that.
    int i = 1;
    SetAlpha(1.0f - static_cast<float>(i) / fadeFrameCount);
    co_await engine::WaitFrame{};
    while (true) {
        i += 1;
        if (static_cast<float>(i) > fadeFrameCount) {
            fade_ = Fade::None;
            isBlackOuting = false;
            if (GO) GO->SetActive(false);
            co_return;
        }
        SetAlpha(1.0f - static_cast<float>(i) / fadeFrameCount);
        co_await engine::WaitFrame{};
    }
}

void BlackOutController::DirectBlack() {
    SetAlpha(1.0f);
    if (GO) GO->SetActive(true);
    isBlackOuting = true;
}

void BlackOutController::ForceDisable() {
    if (blackOutController != nullptr) {
        // A stopped darkening does not reach its finish action, so the load it carried is dropped.
        if (blackOutCoroutine) blackOutController->StopCoroutine(blackOutCoroutine);
        if (blackInCoroutine) blackOutController->StopCoroutine(blackInCoroutine);
    }
    fade_ = Fade::None;
    isBlackOuting = false;
    if (GO) GO->SetActive(false);
}

}  // namespace game
