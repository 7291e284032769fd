/*
 * Input calls only append items to a queue, with pointer positions flipped to a bottom-left
 * origin; DeliverQueued later takes the whole batch and runs each item through Deliver. Pointer
 * items are resolved there by a raycast, then by a climb through the parents to an object that
 * handles the event, and Send passes it to that object's components. The pressed, click-candidate,
 * hovered and focused pointers carry state from one item to the next, so items must be delivered
 * in the order they came. Those pointers do not own what they name, so Forget has to run before an
 * object goes away.
 */
#include "engine/ui/EventSystem.h"

#include <cmath>

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/ui/Ui.h"

namespace engine {

// Gives the centre of the object's rect with a top-left origin, the same convention the Queue
// calls take, so the result can be fed straight back as input. Objects under a Canvas are used
// without the world-to-screen step; others go through WorldToScreen first.
Vec2 ScreenPointOf(const Engine& engine, const GameObject& object) {
    const Transform& t = object.transform();
    const Rect local = t.rect();
    Vec2 p = t.LocalToWorld({local.x + local.w * 0.5f, local.y + local.h * 0.5f});
    if (object.GetComponentInParent<Canvas>() == nullptr) p = WorldToScreen(engine, p);
    return {p.x, static_cast<float>(engine.device().screenHeight) - p.y};
}

// Prefers the rect of the first enabled raycast target, since that is the area Raycast tests, and
// falls back to the object's bounds. The flip also subtracts the height because the origin moves
// to the top edge: on a 1080 high screen, y 200 with h 50 becomes 830.
Rect ScreenRectOf(const Engine& engine, const GameObject& object) {
    Rect r = ScreenBoundsOf(object);
    for (const auto& c : object.components()) {
        const HitTestable* h = c->hitTestable();
        if (h != nullptr && h->IsRaycastTarget() && c->isActiveAndEnabled()) {
            r = h->ScreenRect();
            break;
        }
    }
    return {r.x, static_cast<float>(engine.device().screenHeight) - r.y - r.h, r.w, r.h};
}

EventSystem::EventSystem(Engine& engine) : engine_(engine) {
    queue_.reserve(64);
    delivering_.reserve(64);
}

Vec2 EventSystem::ToBottomLeft(Vec2 p) const {
    return {p.x, static_cast<float>(engine_.device().screenHeight) - p.y};
}

void EventSystem::QueuePointerDown(Vec2 p) { queue_.push_back({Kind::Down, ToBottomLeft(p)}); }
void EventSystem::QueuePointerUp(Vec2 p) { queue_.push_back({Kind::Up, ToBottomLeft(p)}); }
void EventSystem::QueuePointerMove(Vec2 p) { queue_.push_back({Kind::Move, ToBottomLeft(p)}); }
void EventSystem::QueueSubmit() { queue_.push_back({Kind::Submit}); }

// Names its receiver instead of a point, so the item keeps a raw object pointer until delivery;
// Forget nulls it if the object goes first.
void EventSystem::QueueDirect(GameObject* target, PointerEventKind kind) {
    Item item;
    item.kind = Kind::Direct;
    item.target = target;
    item.direct = kind;
    queue_.push_back(item);
}

void EventSystem::QueueAt(Kind kind, Vec2 p, float value) {
    Item item;
    item.kind = kind;
    item.screen = ToBottomLeft(p);
    // One field serves several kinds: a scroll amount for Scroll and Wheel, a scale factor for
    // Pinch, and an unused 0 for Cancel.
    item.dy = value;
    queue_.push_back(item);
}

void EventSystem::QueueScroll(Vec2 p, float dy) { QueueAt(Kind::Scroll, p, dy); }

void EventSystem::QueuePointerCancel(Vec2 p) { QueueAt(Kind::Cancel, p, 0.0f); }

void EventSystem::QueueWheel(Vec2 p, float dy) { QueueAt(Kind::Wheel, p, dy); }

void EventSystem::QueuePinch(Vec2 p, float factor) { QueueAt(Kind::Pinch, p, factor); }

ZoomTarget* EventSystem::ZoomTargetFor(GameObject* from) {
    for (GameObject* o = from; o != nullptr; o = o->parent()) {
        // An inactive object ends the search instead of being skipped, so nothing above it is
        // considered either.
        if (!o->activeInHierarchy()) return nullptr;
        for (const auto& c : o->components()) {
            if (!c->isActiveAndEnabled()) continue;
            if (auto* z = dynamic_cast<ZoomTarget*>(c.get())) return z;
        }
    }
    return nullptr;
}

// Call this while the object's components still exist, because the focus check reads through
// focused_. No Exit, Up or focus-lost notice is sent; the references are just dropped.
void EventSystem::Forget(const GameObject* o) {
    if (pressed_ == o) pressed_ = nullptr;
    if (clickCandidate_ == o) clickCandidate_ = nullptr;
    if (hovered_ == o) hovered_ = nullptr;
    if (focused_ != nullptr && &focused_->gameObject() == o) focused_ = nullptr;
    for (Item& i : queue_) {
        if (i.target == o) i.target = nullptr;
    }
    // A handler may destroy an object in the middle of a batch, so the items still being delivered
    // are cleared as well. They stay in place with a null target, which keeps the loop in
    // DeliverQueued valid.
    for (Item& i : delivering_) {
        if (i.target == o) i.target = nullptr;
    }
}

// Returns the nearest object, starting with `from` itself, that has an enabled component handling
// `kind`. A press on a label inside a button thus resolves to the button. Null `from` gives null.
GameObject* EventSystem::HandlerFor(GameObject* from, PointerEventKind kind) {
    for (GameObject* o = from; o != nullptr; o = o->parent()) {
        if (!o->activeInHierarchy()) return nullptr;
        for (const auto& c : o->components()) {
            if (c->isActiveAndEnabled() && c->HandlesPointer(kind)) return o;
        }
    }
    return nullptr;
}

void EventSystem::Send(GameObject* to, PointerEventKind kind, const PointerEvent& e) {
    if (to == nullptr) return;
    // Handlers may add or remove components: index, and re-check each one.
    for (size_t i = 0; i < to->components().size(); ++i) {
        Component* c = to->components()[i].get();
        if (c->isActiveAndEnabled() && c->HandlesPointer(kind)) c->OnPointer(kind, e);
        // A handler may have deactivated the object, in which case its remaining components do not
        // get the event.
        if (!to->activeInHierarchy()) break;
    }
}

GameObject* EventSystem::Raycast(Vec2 screen) const {
    GameObject* best = nullptr;
    int bestOrder = 0;
    engine_.Walk(
        [&](GameObject& o) {
            for (const auto& c : o.components()) {
                const HitTestable* h = c->hitTestable();
                if (h == nullptr || !h->IsRaycastTarget() || !c->isActiveAndEnabled()) continue;
                if (!h->ScreenRect().Contains(screen)) continue;
                // Later in walk order is drawn later, so it wins on equal order.
                const int order = c->SortingOrder();
                // The null test lets a first hit with a negative order win. With hits of order 0,
                // 5, 5 and 3 in walk order, the second 5 is kept.
                if (best == nullptr || order >= bestOrder) {
                    best = &o;
                    bestOrder = order;
                }
            }
        },
        true);
    return best;
}

// Resolves the point the way a Down does, so a field is reported only if a press there would reach
// it; anything drawn over it that takes the hit gives null.
InputField* EventSystem::FieldAt(Vec2 screenTopLeft) const {
    GameObject* pressed = HandlerFor(Raycast(ToBottomLeft(screenTopLeft)), PointerEventKind::Down);
    InputField* field = pressed != nullptr ? pressed->GetComponent<InputField>() : nullptr;
    return field != nullptr && field->isActiveAndEnabled() ? field : nullptr;
}

void EventSystem::Focus(InputField* field) {
    if (focused_ == field) return;
    // The old field is told while focused_ still names it, and the new one only after focused_ has
    // moved on.
    if (focused_ != nullptr) focused_->SetFocused(false);
    focused_ = field;
    if (field != nullptr) field->SetFocused(true);
}

InputField* EventSystem::FocusedOrFirstField() {
    if (focused_ != nullptr && focused_->isActiveAndEnabled()) return focused_;
    InputField* first = nullptr;
    engine_.Walk(
        [&](GameObject& o) {
            // The callback only ignores the objects after the first match; it does not end the
            // walk.
            if (first != nullptr) return;
            if (auto* f = o.GetComponent<InputField>(); f != nullptr && f->isActiveAndEnabled()) first = f;
        },
        true);
    // Runs even when no field was found, which drops the focus from a field that has been
    // disabled.
    Focus(first);
    return first;
}

// An object waiting to be destroyed still has a valid pointer but should get no more events, hence
// the separate pendingDestroy test.
bool EventSystem::Alive(const GameObject* o) const { return o != nullptr && o->activeInHierarchy() && !o->pendingDestroy(); }

void EventSystem::Deliver(const Item& item) {
    PointerEvent e;
    e.screenPosition = item.screen;
    switch (item.kind) {
        case Kind::Move:
        case Kind::Down:
        case Kind::Up: {
            GameObject* hit = Raycast(item.screen);
            e.target = hit;
            if (item.kind != Kind::Down && clickCandidate_ != nullptr) {
                // A drag: the finger went away from the press (the object
                // under it may have moved along, as a scrolled list's does).
                const float slop = std::max(1.0f, static_cast<float>(engine_.device().screenHeight) / 100.0f);
                const float dx = item.screen.x - pressAt_.x;
                const float dy = item.screen.y - pressAt_.y;
                // The slop is a hundredth of the screen height, at least 1: 10.8 at 1080, so a
                // move of (8, 8) cancels the click (128 > 116.64) and (7, 7) does not. The
                // candidate stays cleared even if the pointer comes back. Up is tested too, so a
                // jump with no Move between also counts.
                if (dx * dx + dy * dy > slop * slop) clickCandidate_ = nullptr;
            }
            GameObject* enter = HandlerFor(hit, PointerEventKind::Enter);
            if (enter != hovered_) {
                if (Alive(hovered_)) Send(hovered_, PointerEventKind::Exit, e);
                // Set between the two sends, so during Enter hovered_ already names the new object
                // and Forget can clear it. The Exit handler may have deactivated that object, so
                // it is checked again before Enter.
                hovered_ = enter;
                if (Alive(enter)) Send(enter, PointerEventKind::Enter, e);
            }
            if (item.kind == Kind::Down) {
                // A press anywhere else takes the focus from the field, without submitting.
                GameObject* fieldObj = HandlerFor(hit, PointerEventKind::Down);
                if (focused_ != nullptr && (fieldObj == nullptr || fieldObj->GetComponent<InputField>() != focused_)) {
                    Focus(nullptr);
                }
                pressed_ = fieldObj;
                // Looked up apart from the Down handler: the object that takes the press and the
                // one that takes the click may be different ancestors of the hit.
                clickCandidate_ = HandlerFor(hit, PointerEventKind::Click);
                pressAt_ = item.screen;
                Send(pressed_, PointerEventKind::Down, e);
            } else if (item.kind == Kind::Move) {
                // Drags go to the object that took the press, wherever the pointer is now.
                if (Alive(pressed_)) Send(pressed_, PointerEventKind::Drag, e);
            } else if (item.kind == Kind::Up) {
                GameObject* pressed = pressed_;
                GameObject* candidate = clickCandidate_;
                // Cleared before anything is sent, so handlers of Up and Click see no press in
                // progress.
                pressed_ = nullptr;
                clickCandidate_ = nullptr;
                if (Alive(pressed)) Send(pressed, PointerEventKind::Up, e);
                // The release may land on a different child, as long as it resolves to the same
                // click handler. The candidate is checked after Up was sent, since that handler
                // may have deactivated it.
                if (candidate != nullptr && Alive(candidate) && HandlerFor(hit, PointerEventKind::Click) == candidate) {
                    Send(candidate, PointerEventKind::Click, e);
                }
            }
            break;
        }
        case Kind::Cancel: {
            GameObject* pressed = pressed_;
            // The pressed object still gets an Up, marked cancelled, so it can end its press, but
            // no Click can follow.
            pressed_ = nullptr;
            clickCandidate_ = nullptr;
            e.target = Raycast(item.screen);
            e.cancelled = true;
            if (Alive(pressed)) Send(pressed, PointerEventKind::Up, e);
            break;
        }
        case Kind::Direct: {
            if (!Alive(item.target)) break;
            e.target = item.target;
            // Skips the raycast and leaves the pressed, click and hover state alone, so a direct
            // Down followed by a direct Up makes no Click; that has to be queued as well.
            GameObject* to = HandlerFor(item.target, item.direct);
            if (item.direct == PointerEventKind::Down && focused_ != nullptr &&
                (to == nullptr || to->GetComponent<InputField>() != focused_)) {
                Focus(nullptr);
            }
            Send(to, item.direct, e);
            break;
        }
        case Kind::Submit: {
            if (focused_ != nullptr && focused_->isActiveAndEnabled()) {
                InputField* f = focused_;
                // Focus is released before Submit, so a focus set while submitting is kept.
                Focus(nullptr);
                f->Submit();
            }
            break;
        }
        case Kind::Scroll:
        case Kind::Wheel: {
            GameObject* hit = Raycast(item.screen);
            bool scrolled = false;
            // The nearest enabled ScrollRect takes the whole amount and the climb stops there.
            // Only a Wheel that found none goes on to zoom.
            for (GameObject* o = hit; o != nullptr && !scrolled; o = o->parent()) {
                if (auto* s = o->GetComponent<ScrollRect>(); s != nullptr && s->isActiveAndEnabled()) {
                    s->ScrollBy(item.dy);
                    scrolled = true;
                }
            }
            if (!scrolled && item.kind == Kind::Wheel && item.dy != 0.0f) {
                // A dy of 120 gives exponent -1, which divides by the zoom step; -240 gives the
                // step squared. Equal turns in opposite directions cancel out.
                if (ZoomTarget* z = ZoomTargetFor(hit)) z->ZoomAt(item.screen, std::pow(kWheelZoomStep, -item.dy / 120.0f));
            }
            break;
        }
        case Kind::Pinch: {
            // Written as a negated comparison so that NaN is rejected along with zero and negative
            // factors; infinity needs the second test.
            if (!(item.dy > 0.0f) || !std::isfinite(item.dy)) break;
            if (ZoomTarget* z = ZoomTargetFor(Raycast(item.screen))) z->ZoomAt(item.screen, item.dy);
            break;
        }
    }
}

void EventSystem::DeliverQueued() {
    if (queue_.empty()) return;
    // Events queued by handlers land in the other buffer and wait for the next call, so the batch
    // cannot grow under the loop. Swapping also lets both buffers keep their capacity.
    delivering_.swap(queue_);
    queue_.clear();
    for (size_t i = 0; i < delivering_.size(); ++i) Deliver(delivering_[i]);
    delivering_.clear();
}

}  // namespace engine
