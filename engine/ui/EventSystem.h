#pragma once
// Pointer and key input: queued by the backend (or the script runner) and
// delivered at the start of the next frame, in the order it came.
//
// A press goes to the nearest object, from the one hit up through its
// parents, that handles presses; the release goes to the object that got the
// press; a click follows when the release hits the same click handler as the
// press, unless the pointer went further than a hundredth of the screen's
// height from the press meanwhile (a drag). Enter and exit follow the object
// under the pointer.

#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace engine {

class Engine;
class InputField;

// The centre of an object on screen, origin top-left (as the pointer gives
// positions): of its rectangle for UI objects, of its position otherwise.
Vec2 ScreenPointOf(const Engine& engine, const GameObject& object);
// Where the pointer hits an object on screen, origin top-left: the rectangle
// of its first active raycast target, or else its own rectangle's bounds.
Rect ScreenRectOf(const Engine& engine, const GameObject& object);

// A component that zooms: the wheel over it (where no scroll view takes the
// wheel) and a pinch over it go to the nearest one from the object hit up
// through its parents.
class ZoomTarget {
public:
    virtual ~ZoomTarget() = default;
    // Zooms by `factor` (above 1 closer) about a screen point, origin
    // bottom-left.
    virtual void ZoomAt(Vec2 screen, float factor) = 0;
};

class EventSystem {
public:
    explicit EventSystem(Engine& engine);

    // Screen pixel, origin top-left (as the window and the runner give it).
    void QueuePointerDown(Vec2 screenTopLeft);
    void QueuePointerUp(Vec2 screenTopLeft);
    void QueuePointerMove(Vec2 screenTopLeft);
    // Ends the press without a click, as cancelled (PointerEvent::cancelled).
    void QueuePointerCancel(Vec2 screenTopLeft);
    // Events delivered straight to an object, as if the pointer hit it.
    void QueueDirect(GameObject* target, PointerEventKind kind);
    // Enter in the focused field: ends editing, which submits.
    void QueueSubmit();
    // Wheel or drag scrolling of the scroll view under the pointer.
    void QueueScroll(Vec2 screenTopLeft, float dy);
    // The wheel: scrolls the scroll view under the pointer or, with none
    // there, zooms the zoom target under it (a notch away from the player,
    // dy -120, zooms in by kWheelZoomStep).
    void QueueWheel(Vec2 screenTopLeft, float dy);
    // A pinch: two fingers about a centre moved apart by `factor` (their
    // distance now over their distance before).
    void QueuePinch(Vec2 screenTopLeft, float factor);
    static constexpr float kWheelZoomStep = 1.25f;

    void DeliverQueued();
    // The topmost raycast target under a screen point (origin bottom-left).
    GameObject* Raycast(Vec2 screen) const;

    // The field a press at a screen point (origin top-left) would give the
    // focus to, or null: what a face asks while the press is still its own
    // event (a phone's keyboard opens only then).
    InputField* FieldAt(Vec2 screenTopLeft) const;
    InputField* focused() const { return focused_; }
    void Focus(InputField* field);
    // The focused field, or else the first active one in walk order (which
    // then takes the focus).
    InputField* FocusedOrFirstField();
    // Drops every reference to an object that is going away.
    void Forget(const GameObject* object);
    bool HasQueued() const { return !queue_.empty(); }

private:
    enum class Kind : uint8_t { Down, Up, Move, Direct, Submit, Scroll, Wheel, Pinch, Cancel };
    struct Item {
        Kind kind = Kind::Down;
        Vec2 screen;
        GameObject* target = nullptr;
        PointerEventKind direct = PointerEventKind::Click;
        float dy = 0.0f;
    };
    // A queued event at `p` (screen, top-left origin) with its value (dy, factor).
    void QueueAt(Kind kind, Vec2 p, float value);
    Vec2 ToBottomLeft(Vec2 topLeft) const;
    // The object from `from` upwards with a live handler of `kind`.
    static GameObject* HandlerFor(GameObject* from, PointerEventKind kind);
    static void Send(GameObject* to, PointerEventKind kind, const PointerEvent& e);
    static ZoomTarget* ZoomTargetFor(GameObject* from);
    void Deliver(const Item& item);
    bool Alive(const GameObject* o) const;

    Engine& engine_;
    std::vector<Item> queue_;
    std::vector<Item> delivering_;
    GameObject* pressed_ = nullptr;
    GameObject* clickCandidate_ = nullptr;
    // Where the press went down (origin bottom-left): one that moves away
    // further than a hundredth of the screen's height is a drag, and its
    // release clicks nothing.
    Vec2 pressAt_;
    GameObject* hovered_ = nullptr;
    InputField* focused_ = nullptr;
};

}  // namespace engine
