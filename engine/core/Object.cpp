/*
 * Implements the scene tree: geometry computed on demand by walking parent links, and the wake,
 * enable and disable hooks that follow activation. Nothing geometric is cached, so a changed local
 * value shows in the next query. Each activation change funnels through UpdateHierarchyActive,
 * which compares the new state with activeInHierarchy_ and runs hooks only on a real change. The
 * awoken_ and live_ flags keep Awake to one run and pair OnEnable with OnDisable, even when a hook
 * changes the tree again.
 */
#include "engine/core/Object.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"

namespace engine {

// ------------------------------------------------------------ Transform

Transform* Transform::parent() const {
    GameObject* p = owner_.parent_;
    return p != nullptr ? &p->transform_ : nullptr;
}

size_t Transform::childCount() const { return owner_.children_.size(); }

// An index past the end gives null.
Transform* Transform::GetChild(size_t index) const {
    return index < owner_.children_.size() ? &owner_.children_[index]->transform_ : nullptr;
}

// Descends one path segment at a time, taking the first direct child with that name, active or
// not. "A/B" looks for A among the children, then for B among A's children.
Transform* Transform::Find(std::string_view path) const {
    const Transform* at = this;
    while (!path.empty()) {
        const size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        for (const auto& child : at->owner_.children_) {
            if (child->name() == part) {
                next = &child->transform_;
                break;
            }
        }
        if (next == nullptr) return nullptr;
        at = next;
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    // An empty path never leaves the starting transform and gives null, not the transform itself.
    return at == this ? nullptr : const_cast<Transform*>(at);
}

// The anchors' span is a share of the parent's size and sizeDelta is added to it. With anchors 0
// and 1, a parent width of 1080 and a sizeDelta of -40, the width is 1040. Without a rect parent
// only sizeDelta counts.
Vec2 Transform::size() const {
    if (!isRect) return {0.0f, 0.0f};
    const Transform* p = parent();
    Vec2 parentSize{0.0f, 0.0f};
    if (p != nullptr && p->isRect) parentSize = p->size();
    return {(anchorMax.x - anchorMin.x) * parentSize.x + sizeDelta.x,
            (anchorMax.y - anchorMin.y) * parentSize.y + sizeDelta.y};
}

namespace {
// Origin of `t` in its parent's space (the parent's pivot at 0, 0).
Vec2 OriginInParent(const Transform& t) {
    if (!t.isRect) return {t.localPosition.x, t.localPosition.y};
    const Transform* p = t.parent();
    if (p == nullptr || !p->isRect) return {t.localPosition.x, t.localPosition.y};
    const Vec2 ps = p->size();
    const float left = -p->pivot.x * ps.x;
    const float bottom = -p->pivot.y * ps.y;
    const float minX = left + t.anchorMin.x * ps.x;
    const float maxX = left + t.anchorMax.x * ps.x;
    const float minY = bottom + t.anchorMin.y * ps.y;
    const float maxY = bottom + t.anchorMax.y * ps.y;
    // The pivot picks the reference point between the anchors. For a parent 1080 wide with pivot
    // 0.5, anchors 0 and 1 lie at -540 and 540, so a pivot of 0.25 gives -270; localPosition is
    // measured from there.
    const float refX = Lerp(minX, maxX, t.pivot.x);
    const float refY = Lerp(minY, maxY, t.pivot.y);
    return {refX + t.localPosition.x, refY + t.localPosition.y};
}

// Scales before it turns: (1, 0) with scale (2, 1) at 90 degrees becomes (0, 2).
Vec2 RotateScale(Vec2 p, float degrees, Vec2 scale) {
    const float rad = degrees * kPi / 180.0f;
    const float c = std::cos(rad);
    const float s = std::sin(rad);
    const float x = p.x * scale.x;
    const float y = p.y * scale.y;
    return {x * c - y * s, x * s + y * c};
}

// A turn about x or y, seen from the front: the plane's extent along the
// other axis shrinks by the cosine, and a turn past 90 degrees mirrors it.
Vec2 Tilt(const Transform& t) {
    const float rx = t.localEulerAngles.x * kPi / 180.0f;
    const float ry = t.localEulerAngles.y * kPi / 180.0f;
    // A turn about y narrows x and a turn about x shortens y: 60 degrees about y gives an x factor
    // of 0.5.
    return {t.localEulerAngles.y != 0.0f ? std::cos(ry) : 1.0f, t.localEulerAngles.x != 0.0f ? std::cos(rx) : 1.0f};
}
}  // namespace

// The pivot is the origin of local space, so a 100 by 50 rect with pivot (0.5, 0.5) starts at
// (-50, -25).
Rect Transform::rect() const {
    const Vec2 s = size();
    return {-pivot.x * s.x, -pivot.y * s.y, s.x, s.y};
}

// Each level applies scale, z turn, tilt and then the offset in its parent. WorldToLocal undoes
// these in reverse, so a change to the order here must be made there too.
Vec2 Transform::LocalToWorld(Vec2 p) const {
    const Transform* t = this;
    while (t != nullptr) {
        p = RotateScale(p, t->localEulerAngles.z, {t->localScale.x, t->localScale.y});
        const Vec2 tilt = Tilt(*t);
        p = {p.x * tilt.x, p.y * tilt.y};
        p = p + OriginInParent(*t);
        t = t->parent();
    }
    return p;
}

Vec2 Transform::WorldToLocal(Vec2 p) const {
    const Transform* chain[64] = {};
    size_t n = 0;
    // Collected from this transform up to the root, then walked backwards, because the outermost
    // transform must be undone first.
    for (const Transform* t = this; t != nullptr && n < 64; t = t->parent()) chain[n++] = t;
    for (size_t i = n; i-- > 0;) {
        const Transform* t = chain[i];
        p = p - OriginInParent(*t);
        // Seen edge-on, a plane has no inside: every point maps far away.
        const Vec2 tilt = Tilt(*t);
        p.x = std::fabs(tilt.x) > 1e-6f ? p.x / tilt.x : p.x * 1e6f;
        p.y = std::fabs(tilt.y) > 1e-6f ? p.y / tilt.y : p.y * 1e6f;
        const float rad = -t->localEulerAngles.z * kPi / 180.0f;
        const float c = std::cos(rad);
        const float s = std::sin(rad);
        p = {p.x * c - p.y * s, p.x * s + p.y * c};
        // A zero scale cannot be undone; the coordinate becomes 0 instead of dividing by zero.
        p.x = t->localScale.x != 0.0f ? p.x / t->localScale.x : 0.0f;
        p.y = t->localScale.y != 0.0f ? p.y / t->localScale.y : 0.0f;
    }
    return p;
}

Vec3 Transform::position() const {
    const Vec2 p = LocalToWorld({0.0f, 0.0f});
    float z = 0.0f;
    // Depth is a plain sum up the chain; scale and turns do not affect it.
    for (const Transform* t = this; t != nullptr; t = t->parent()) z += t->localPosition.z;
    return {p.x, p.y, z};
}

void Transform::SetPosition(Vec3 world) {
    const Transform* p = parent();
    Vec2 local{world.x, world.y};
    float parentZ = 0.0f;
    if (p != nullptr) {
        local = p->WorldToLocal(local);
        parentZ = p->position().z;
    }
    // `local` is now in the parent's pivot space; take off the anchor offset.
    const Vec2 offset = OriginInParent(*this);
    // The offset already contains the present localPosition, so only the difference is added. With
    // an anchor reference at 50 and localPosition 10 the offset is 60; a target of 100 adds 40,
    // and 50 + 50 lands on 100.
    localPosition.x += local.x - offset.x;
    localPosition.y += local.y - offset.y;
    localPosition.z = world.z - parentZ;
}

// Leaves tilt out, unlike projectedScale, whose factors shrink and can turn negative when an
// object is turned about x or y.
Vec2 Transform::lossyScale() const {
    Vec2 s{1.0f, 1.0f};
    for (const Transform* t = this; t != nullptr; t = t->parent()) {
        s.x *= t->localScale.x;
        s.y *= t->localScale.y;
    }
    return s;
}

Vec2 Transform::projectedScale() const {
    Vec2 s{1.0f, 1.0f};
    for (const Transform* t = this; t != nullptr; t = t->parent()) {
        const Vec2 tilt = Tilt(*t);
        s.x *= t->localScale.x * tilt.x;
        s.y *= t->localScale.y * tilt.y;
    }
    return s;
}

// The sum is not wrapped: 270 under 180 gives 450.
float Transform::worldRotationZ() const {
    float r = 0.0f;
    for (const Transform* t = this; t != nullptr; t = t->parent()) r += t->localEulerAngles.z;
    return r;
}

// ------------------------------------------------------------ Component

Transform& Component::transform() const { return owner_->transform(); }
Engine& Component::engine() const { return owner_->engine(); }

bool Component::isActiveAndEnabled() const {
    return owner_ != nullptr && enabled_ && !destroyed_ && owner_->activeInHierarchy();
}

// The flag is kept even while the object is inactive; ActivateComponents reads it when the object
// becomes active.
void Component::SetEnabled(bool value) {
    if (enabled_ == value) return;
    enabled_ = value;
    if (owner_ == nullptr || !owner_->activeInHierarchy() || destroyed_) return;
    if (value && !live_) {
        // Set before the hook, so a nested call from OnEnable does not enable the component twice.
        live_ = true;
        OnEnable();
        engine().NotifyEnabled(*this);
    } else if (!value && live_) {
        live_ = false;
        OnDisable();
    }
}

// Only the object's activity is checked, so a disabled component can still start a task. A refused
// start returns an empty handle.
TaskHandle Component::StartCoroutine(Task task) {
    // As on the platform this mirrors, an inactive object cannot start tasks.
    if (owner_ == nullptr || !owner_->activeInHierarchy() || destroyed_) return {};
    return engine().scheduler().Start(std::move(task), this);
}

void Component::StopCoroutine(TaskHandle handle) { engine().scheduler().Stop(handle); }
void Component::StopAllCoroutines() { engine().scheduler().StopOwnedBy(this); }

// ------------------------------------------------------------ GameObject

ObjectRef::ObjectRef(const GameObject* o) {
    // Shares the object's cell, not its address, so the reference can still be read, as null,
    // after the object is gone.
    if (o != nullptr) cell_ = o->cell_;
}

GameObject::GameObject(Engine& engine, std::string name)
    : engine_(engine), name_(std::move(name)), transform_(*this), cell_(std::make_shared<GameObject*>(this)) {}

GameObject::~GameObject() {
    // Children and components go first; then every reference reads null.
    children_.clear();
    components_.clear();
    *cell_ = nullptr;
}

bool GameObject::persistent() const {
    const GameObject* root = this;
    while (root->parent_ != nullptr) root = root->parent_;
    for (const auto& r : engine_.persistentRoots()) {
        if (r.get() == root) return true;
    }
    return false;
}

// Takes ownership. On an inactive object the component is only stored, and wakes when
// ActivateComponents first reaches it.
Component& GameObject::Attach(std::unique_ptr<Component> component) {
    Component& c = *component;
    c.owner_ = this;
    // Asked once and stored here; a later change in what Updates() returns is not picked up.
    c.updates_ = c.Updates();
    components_.push_back(std::move(component));
    if (activeInHierarchy_) {
        AwakeComponent(c);
        // Checked after Awake, which may have disabled the component or already brought it live
        // through SetEnabled.
        if (c.enabled_ && !c.live_ && !c.destroyed_) {
            c.live_ = true;
            c.OnEnable();
            engine_.NotifyEnabled(c);
        }
    }
    return c;
}

void GameObject::AwakeComponent(Component& c) {
    if (c.awoken_) return;
    // Marked first, so Awake runs once in the component's life, whatever it triggers and however
    // often the object is reactivated.
    c.awoken_ = true;
    // Only components that have woken take part in the frame loop.
    engine_.RegisterComponent(c);
    c.Awake();
}

void GameObject::ActivateComponents() {
    // Indexes, not iterators: a hook may add components to this object.
    for (size_t i = 0; i < components_.size(); ++i) {
        Component& c = *components_[i];
        if (c.destroyed_) continue;
        AwakeComponent(c);
        // Awake may have deactivated this object; the remaining components then wait for the next
        // activation.
        if (!activeInHierarchy_) return;
        if (c.enabled_ && !c.live_ && !c.destroyed_) {
            c.live_ = true;
            c.OnEnable();
            engine_.NotifyEnabled(c);
        }
    }
}

void GameObject::DeactivateComponents() {
    for (size_t i = 0; i < components_.size(); ++i) {
        Component& c = *components_[i];
        // Tasks stop with their object's deactivation.
        engine_.scheduler().StopOwnedBy(&c);
        // Components that never went live get no OnDisable.
        if (c.live_) {
            c.live_ = false;
            c.OnDisable();
        }
    }
}

// An unchanged state ends the walk, since the subtree already agrees with it. Activation runs from
// parent to children, deactivation from children to parent.
void GameObject::UpdateHierarchyActive(bool parentActive) {
    const bool now = parentActive && activeSelf_;
    if (now == activeInHierarchy_) return;
    activeInHierarchy_ = now;
    if (now) {
        ActivateComponents();
        // A hook may have deactivated this object again.
        if (!activeInHierarchy_) return;
        // Passes the current state, not `now`, because a child's hook may switch this object off
        // midway.
        for (size_t i = 0; i < children_.size(); ++i) children_[i]->UpdateHierarchyActive(activeInHierarchy_);
    } else {
        for (size_t i = 0; i < children_.size(); ++i) children_[i]->UpdateHierarchyActive(false);
        DeactivateComponents();
    }
}

void GameObject::SetActive(bool value) {
    if (activeSelf_ == value) return;
    activeSelf_ = value;
    // A root counts as having an active parent. Under an inactive parent only activeSelf_ changes,
    // and takes effect once the parent is active.
    const bool parentActive = parent_ != nullptr ? parent_->activeInHierarchy_ : true;
    UpdateHierarchyActive(parentActive);
}

void GameObject::AdoptChild(std::unique_ptr<GameObject> child) {
    GameObject& c = *child;
    c.parent_ = this;
    children_.push_back(std::move(child));
    // Runs last, so hooks already see the child in its place under this parent.
    c.UpdateHierarchyActive(activeInHierarchy_);
}

// Moves ownership between lists and leaves the local transform values alone, so the world position
// may change with the new parent.
void GameObject::SetParent(GameObject* newParent) {
    if (newParent == parent_) return;
    for (GameObject* p = newParent; p != nullptr; p = p->parent_) {
        if (p == this) return;  // would make a cycle
    }
    // Must be looked up while parent_ still names the old parent.
    std::vector<std::unique_ptr<GameObject>>& from = parent_ != nullptr ? parent_->children_ : engine_.RootsOf(*this);
    auto it = std::find_if(from.begin(), from.end(), [this](const auto& p) { return p.get() == this; });
    if (it == from.end()) return;
    // Ownership is taken out before the erase, which would otherwise destroy only an emptied
    // slot's object: this one.
    std::unique_ptr<GameObject> self = std::move(*it);
    from.erase(it);
    parent_ = newParent;
    if (newParent != nullptr) {
        newParent->children_.push_back(std::move(self));
    } else {
        engine_.RootsOf(*this).push_back(std::move(self));
    }
    UpdateHierarchyActive(newParent != nullptr ? newParent->activeInHierarchy_ : true);
}

}  // namespace engine
