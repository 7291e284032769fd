/*
 * Runs scene changes inside the fader's finish action, and on each enabling starts a chain of
 * coroutines that leads to the screen's own OnActiveLayout.
 */
#include "boot/LayoutController.h"

#include "boot/BlackOutController.h"
#include "engine/core/Engine.h"

namespace game {

void LayoutController::ChangeScene(const std::string& sceneName) {
    // sceneName is captured by value because the action usually runs frames later, when the
    // caller's string may be gone.
    BlackOutController::ToBlack([sceneName]() {
        engine::Engine::Current().LoadScene(sceneName);
        BlackOutController::FromBlack();
    });
}

// An override that does not call this one leaves OnActiveLayout unstarted.
void LayoutController::OnEnable() { StartCoroutine(OneFrameWaiter()); }

engine::Task LayoutController::OnActiveLayout() { co_await engine::WaitFrame{}; }

engine::Task LayoutController::OneFrameWaiter() {
    co_await engine::WaitFrame{};
    StartCoroutine(OnActiveLayout());
    co_await engine::WaitFrame{};
}

engine::GameObject* LayoutController::Find(const std::string& target) const {
    engine::Transform* t = transform().Find(target);
    return t != nullptr ? &t->gameObject() : nullptr;
}

engine::Transform* LayoutController::FindTransform(const std::string& target) const { return transform().Find(target); }

void LayoutController::Show(const std::string& target) const {
    // Find also returns null for an absent child, which makes this a no-op.
    if (engine::GameObject* o = Find(target)) o->SetActive(true);
}

void LayoutController::Hide(const std::string& target) const {
    if (engine::GameObject* o = Find(target)) o->SetActive(false);
}

}  // namespace game
