#include "boot/BlackOutController.h"

#include "engine/core/Engine.h"

namespace game {

void BlackOutController::Awake() {
    GO = engine::ObjectRef(&gameObject());
    SR = gameObject().GetComponent<engine::SpriteRenderer>();
    blackOutController = this;
    gameObject().SetActive(false);
}

void BlackOutController::OnDestroy() {
    if (blackOutController == this) {
        blackOutController = nullptr;
        SR = nullptr;
    }
}

void BlackOutController::ResetStatics() {
    GO = {};
    SR = nullptr;
    blackOutController = nullptr;
    blackOutCoroutine = {};
    blackInCoroutine = {};
    isBlackOuting = false;
}

void BlackOutController::SetAlpha(float alpha) {
    if (SR != nullptr) SR->color = engine::Color{0.0f, 0.0f, 0.0f, alpha};
}

void BlackOutController::ToBlack(std::function<void()> finishAction) {
    // Without a fader (its template missing) the change still happens, uncovered.
    if (blackOutController == nullptr) {
        if (finishAction) finishAction();
        return;
    }
    SetAlpha(0.0f);
    if (GO) GO->SetActive(true);
    blackOutCoroutine = blackOutController->StartCoroutine(blackOutController->BlackOut(std::move(finishAction)));
}

engine::Task BlackOutController::BlackOut(std::function<void()> finishAction) {
    isBlackOuting = true;
    float i = 1.0f;
    SetAlpha(i / fadeFrameCount);
    co_await engine::WaitFrame{};
    while (true) {
        i += 1.0f;
        if (i > fadeFrameCount) {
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
    co_await engine::WaitFrame{};
    co_await engine::WaitFrame{};
    co_await engine::WaitFrame{};
    int i = 1;
    SetAlpha(1.0f - static_cast<float>(i) / fadeFrameCount);
    co_await engine::WaitFrame{};
    while (true) {
        i += 1;
        if (static_cast<float>(i) > fadeFrameCount) {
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
        if (blackOutCoroutine) blackOutController->StopCoroutine(blackOutCoroutine);
        if (blackInCoroutine) blackOutController->StopCoroutine(blackInCoroutine);
    }
    isBlackOuting = false;
    if (GO) GO->SetActive(false);
}

}  // namespace game
