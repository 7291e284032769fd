/*
 * ClickEventBase holds the action list, the guard flags and their coroutines, and the macro
 * derives one final class from it for each of five pointer event kinds. A derived class supplies
 * only its Kind; HandlesPointer compares against it and OnPointer leads to MainAction. Game code
 * goes through the static functions of ClickEvent, which create the matching component when
 * needed.
 */
#pragma once
// Guarded pointer-event actions: ClickEvent attaches an event component and
// registers an action on it; every event passes the guards of MainAction
// (first tap after enabling, chain taps, high-speed taps, the fader).

#include <functional>
#include <utility>
#include <vector>

#include "engine/core/Object.h"

namespace game {

using ClickAction = std::function<void()>;

// Guard state is kept per component, so different event kinds on one object are limited
// separately.
class ClickEventBase : public engine::Component {
public:
    // Seconds for which further events are dropped after an accepted one, unless enableChainClick
    // is set.
    static constexpr float antiChainClickWait = 1.0f;
    // Seconds after enabling during which events are dropped.
    static constexpr float firstClickWaitWait = 0.3f;

    // Registered actions in the order their ids were first added.
    std::vector<std::pair<int, ClickAction>> action;
    // Switches off only the one-second wait; the three-frame guard, the first wait and the fader
    // check still apply.
    bool enableChainClick = false;
    // The three flags below are each true while their coroutine waits, and OnDisable clears them.
    bool antiChainClick = false;
    bool antiHighSpeedClick = false;
    bool firstClickWait = false;
    // Kept so that OnDisable can stop waits that are still running.
    engine::TaskHandle antiChainClickCoroutine;
    engine::TaskHandle antiHighSpeedClickCoroutine;
    engine::TaskHandle firstClickWaitCoroutine;

    // Registering an id again replaces its action, so repeated setup does not run an action twice.
    void SetAction(int uniqueId, ClickAction a);
    void MainAction(const engine::PointerEvent& eventData);

    void OnEnable() override;
    void OnDisable() override;

protected:
    // The pointer event kind this component handles.
    virtual engine::PointerEventKind Kind() const = 0;
    bool HandlesPointer(engine::PointerEventKind kind) const override { return kind == Kind(); }
    void OnPointer(engine::PointerEventKind, const engine::PointerEvent& e) override { MainAction(e); }

private:
    engine::Task AntiChainClick();
    engine::Task AntiHighSpeedClick();
    engine::Task FirstClickWait();
};

// EventKind must be the name of an engine::PointerEventKind value. The classes differ in type so
// that one object can carry several of them and GetComponent can tell them apart.
#define GAME_CLICK_EVENT(Name, EventKind)                                                   \
    class Name final : public ClickEventBase {                                              \
        ENGINE_COMPONENT(Name)                                                              \
    protected:                                                                              \
        engine::PointerEventKind Kind() const override { return engine::PointerEventKind::EventKind; } \
    };

GAME_CLICK_EVENT(OnPointerClickEvent, Click)
GAME_CLICK_EVENT(OnPointerEnterEvent, Enter)
GAME_CLICK_EVENT(OnPointerExitEvent, Exit)
GAME_CLICK_EVENT(OnPointerPressEvent, Down)
GAME_CLICK_EVENT(OnPointerUpEvent, Up)
#undef GAME_CLICK_EVENT

class ClickEvent {
public:
    // Use different ids to keep several actions for one event on the same target. With the default
    // id 0, a second call replaces the first action.
    static void SetOnClickEvent(engine::GameObject& target, ClickAction action, bool enableChainClick = false, int uniqueId = 0);
    static void SetOnEnterEvent(engine::GameObject& target, ClickAction action, bool enableChainClick = false, int uniqueId = 0);
    static void SetOnExitEvent(engine::GameObject& target, ClickAction action, bool enableChainClick = false, int uniqueId = 0);
    static void SetOnPressEvent(engine::GameObject& target, ClickAction action, bool enableChainClick = false, int uniqueId = 0);
    static void SetOnReleaseEvent(engine::GameObject& target, ClickAction action, bool enableChainClick = false, int uniqueId = 0);
    // The same on a transform's object.
    static void SetOnClickEvent(engine::Transform& t, ClickAction a, bool chain = false, int id = 0) { SetOnClickEvent(t.gameObject(), std::move(a), chain, id); }
    // As the action is moved on, the caller's callable is handed over without another copy.
    static void SetOnEnterEvent(engine::Transform& t, ClickAction a, bool chain = false, int id = 0) { SetOnEnterEvent(t.gameObject(), std::move(a), chain, id); }
    static void SetOnExitEvent(engine::Transform& t, ClickAction a, bool chain = false, int id = 0) { SetOnExitEvent(t.gameObject(), std::move(a), chain, id); }
    static void SetOnPressEvent(engine::Transform& t, ClickAction a, bool chain = false, int id = 0) { SetOnPressEvent(t.gameObject(), std::move(a), chain, id); }
    static void SetOnReleaseEvent(engine::Transform& t, ClickAction a, bool chain = false, int id = 0) { SetOnReleaseEvent(t.gameObject(), std::move(a), chain, id); }
};

}  // namespace game
