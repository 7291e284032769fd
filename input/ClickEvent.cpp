/*
 * Decides whether a pointer event reaches its registered actions. Register finds or adds the event
 * component on the target and stores the action under its id. MainAction then drops the event if a
 * guard flag or the fader is on; otherwise it starts the timed guards and runs the actions in
 * order. The flags belong to one component, so an accepted press does not block the release
 * handled by another component on the same object.
 */
#include "input/ClickEvent.h"

#include <algorithm>

#include "boot/BlackOutController.h"
#include "engine/core/Engine.h"
#include "engine/ui/Ui.h"

namespace game {

// A known id keeps its place in the order and gets the new action; a new id goes to the end.
void ClickEventBase::SetAction(int uniqueId, ClickAction a) {
    auto it = std::find_if(action.begin(), action.end(), [uniqueId](const auto& p) { return p.first == uniqueId; });
    if (it != action.end()) {
        it->second = std::move(a);
    } else {
        action.emplace_back(uniqueId, std::move(a));
    }
}

// A dropped event starts no timer. With chain taps off, a tap at 0 s is accepted and one at 0.5 s
// is dropped without extending the one-second wait.
void ClickEventBase::MainAction(const engine::PointerEvent&) {
    if (firstClickWait) {
        engine().Log("初期タップウェイト");
        return;
    }
    if (antiChainClick) {
        engine().Log("連続タップ防止");
        return;
    }
    if (antiHighSpeedClick) {
        engine().Log("高速タップ防止");
        return;
    }
    if (BlackOutController::isBlackOuting) {
        engine().Log("ブラックアウト中のタップ防止");
        return;
    }
    if (!enableChainClick) antiChainClickCoroutine = StartCoroutine(AntiChainClick());
    antiHighSpeedClickCoroutine = StartCoroutine(AntiHighSpeedClick());
    // Actions registered while these run take effect from the next event.
    const std::vector<std::pair<int, ClickAction>> copy = action;
    for (const auto& [id, a] : copy) {
        // Calling an empty std::function would throw, so an empty action is skipped.
        if (a) a();
    }
}

void ClickEventBase::OnEnable() { firstClickWaitCoroutine = StartCoroutine(FirstClickWait()); }

// A stopped coroutine never reaches the line that clears its flag. Without the resets here, a
// component disabled during a wait could come back with its events blocked.
void ClickEventBase::OnDisable() {
    if (firstClickWaitCoroutine) StopCoroutine(firstClickWaitCoroutine);
    if (antiChainClickCoroutine) StopCoroutine(antiChainClickCoroutine);
    if (antiHighSpeedClickCoroutine) StopCoroutine(antiHighSpeedClickCoroutine);
    firstClickWait = false;
    antiChainClick = false;
    antiHighSpeedClick = false;
}

engine::Task ClickEventBase::AntiChainClick() {
    antiChainClick = true;
    co_await engine::WaitSeconds{antiChainClickWait};
    antiChainClick = false;
}

engine::Task ClickEventBase::AntiHighSpeedClick() {
    antiHighSpeedClick = true;
    co_await engine::WaitFrame{};
    co_await engine::WaitFrame{};
    co_await engine::WaitFrame{};
    antiHighSpeedClick = false;
}

engine::Task ClickEventBase::FirstClickWait() {
    firstClickWait = true;
    co_await engine::WaitSeconds{firstClickWaitWait};
    firstClickWait = false;
}

namespace {
// Further calls for the same event reuse the component, so actions with different ids pile up on
// it. The chain setting belongs to the component, so the latest call decides it for all its
// actions.
template <class T>
void Register(engine::GameObject& target, ClickAction action, bool enableChainClick, int uniqueId) {
    if (target.GetComponent<engine::BoxCollider>() == nullptr) target.AddComponent<engine::BoxCollider>();
    T* c = target.GetComponent<T>();
    if (c == nullptr) c = &target.AddComponent<T>();
    c->SetAction(uniqueId, std::move(action));
    c->enableChainClick = enableChainClick;
}
}  // namespace

void ClickEvent::SetOnClickEvent(engine::GameObject& t, ClickAction a, bool chain, int id) { Register<OnPointerClickEvent>(t, std::move(a), chain, id); }
void ClickEvent::SetOnEnterEvent(engine::GameObject& t, ClickAction a, bool chain, int id) { Register<OnPointerEnterEvent>(t, std::move(a), chain, id); }
void ClickEvent::SetOnExitEvent(engine::GameObject& t, ClickAction a, bool chain, int id) { Register<OnPointerExitEvent>(t, std::move(a), chain, id); }
void ClickEvent::SetOnPressEvent(engine::GameObject& t, ClickAction a, bool chain, int id) { Register<OnPointerPressEvent>(t, std::move(a), chain, id); }
void ClickEvent::SetOnReleaseEvent(engine::GameObject& t, ClickAction a, bool chain, int id) { Register<OnPointerUpEvent>(t, std::move(a), chain, id); }

}  // namespace game
