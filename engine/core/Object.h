#pragma once
// Objects, transforms and components: the scene graph of the engine layer.
//
// A GameObject owns its children and its components. Root objects are owned
// by the Engine, either by the loaded scene or by the set of objects that
// survive scene loads. Destruction is deferred to the end of the frame.

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/Math.h"
#include "engine/core/Task.h"

namespace engine {

class Engine;
class GameObject;
class Component;
class Drawable;
class HitTestable;

// Position, rotation and scale relative to the parent, plus the data of a
// rectangle transform for UI objects (anchors, size delta, pivot). For a
// rectangle transform `localPosition` x and y are the anchored position: the
// offset of the pivot from the anchors' reference point.
class Transform {
public:
    explicit Transform(GameObject& owner) : owner_(owner) {}

    GameObject& gameObject() const { return owner_; }

    Vec3 localPosition;
    Vec3 localEulerAngles;
    Vec3 localScale{1.0f, 1.0f, 1.0f};

    bool isRect = false;
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 sizeDelta{100.0f, 100.0f};
    Vec2 pivot{0.5f, 0.5f};

    Transform* parent() const;
    size_t childCount() const;
    Transform* GetChild(size_t index) const;
    // A direct child's name, or a path of names joined by "/"; null when absent.
    Transform* Find(std::string_view path) const;

    // Rectangle in the parent's space whose origin is the parent's pivot.
    // Objects without a rectangle transform have an empty rect at their position.
    Rect rect() const;
    // Size of this rectangle (for a canvas root: the canvas size).
    Vec2 size() const;

    // World (screen-space for UI) position of this object's origin, and its
    // world scale. Positions are seen from the front: a turn about z rotates,
    // a turn about x or y foreshortens (and past 90 degrees mirrors) the
    // plane of the object and its children.
    Vec3 position() const;
    void SetPosition(Vec3 world);
    Vec2 lossyScale() const;
    // The world scale as seen from the front: lossyScale with the turns about
    // x and y; a negative part is a mirrored picture.
    Vec2 projectedScale() const;
    float worldRotationZ() const;

    // Maps a point of this object's local space to world space and back.
    Vec2 LocalToWorld(Vec2 p) const;
    Vec2 WorldToLocal(Vec2 p) const;

private:
    GameObject& owner_;
};

// Drag: the pointer moved while it is down; sent to the object that got the
// press.
enum class PointerEventKind : uint8_t { Down, Up, Click, Enter, Exit, Drag };

struct PointerEvent {
    Vec2 screenPosition;
    GameObject* target = nullptr;
    // An Up that ends a press taken over by something else (a second finger
    // that began a pinch): what the press began is taken back, and no click
    // follows.
    bool cancelled = false;
};

class Component {
public:
    Component() = default;
    virtual ~Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    virtual std::string_view TypeName() const = 0;
    // Whether the class has an Update of its own (or from a base below
    // Component): ENGINE_COMPONENT answers it from the class. Asked once, when
    // the component joins its object; the engine calls Update on those alone,
    // not on the many that would do nothing each frame.
    virtual bool Updates() const { return true; }

    GameObject& gameObject() const { return *owner_; }
    Transform& transform() const;
    Engine& engine() const;

    bool enabled() const { return enabled_; }
    void SetEnabled(bool value);
    bool isActiveAndEnabled() const;

    // Lifecycle hooks, called by the engine.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationPause(bool /*paused*/) {}

    // Pointer events delivered by the event system. A component that handles
    // a kind returns true from HandlesPointer; the event goes to the nearest
    // object, from the hit one up through its parents, with a handler.
    virtual bool HandlesPointer(PointerEventKind /*kind*/) const { return false; }
    virtual void OnPointer(PointerEventKind /*kind*/, const PointerEvent& /*event*/) {}
    // What this component draws (engine/render/Drawable.h) and where the
    // pointer hits it (engine/ui/HitTestable.h); null for the many that do
    // neither. The renderer and the raycast reach them through these.
    virtual const Drawable* drawable() const { return nullptr; }
    virtual const HitTestable* hitTestable() const { return nullptr; }
    // Drawing / hit-test order: higher is on top.
    virtual int SortingOrder() const { return 0; }

    // Adds what this component shows to an object's node of a tree dump
    // (text, sprite, alpha, field, scroll).
    virtual void Describe(nlohmann::json& /*node*/) const {}

    TaskHandle StartCoroutine(Task task);
    void StopCoroutine(TaskHandle handle);
    void StopAllCoroutines();

private:
    friend class GameObject;
    friend class Engine;
    GameObject* owner_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    // Whether OnEnable has run without a matching OnDisable.
    bool live_ = false;
    bool destroyed_ = false;
    bool queuedForStart_ = false;
    bool updates_ = true;
    size_t index_ = 0;
};

// Declares the type name of a component class, and whether it updates:
// &Name::Update names Component's own when no class from Name down to
// Component declares one.
#define ENGINE_COMPONENT(Name)                                                          \
public:                                                                                 \
    static constexpr std::string_view kTypeName = #Name;                                \
    std::string_view TypeName() const override { return kTypeName; }                    \
    bool Updates() const override {                                                     \
        return !std::is_same_v<decltype(&Name::Update), void (::engine::Component::*)()>; \
    }

// A reference to an object that reads null once the object is gone, so that
// holders (registries, sound players) never touch freed memory.
class ObjectRef {
public:
    ObjectRef() = default;
    explicit ObjectRef(const GameObject* o);
    GameObject* get() const { return cell_ ? *cell_ : nullptr; }
    explicit operator bool() const { return get() != nullptr; }
    GameObject* operator->() const { return get(); }
    friend bool operator==(const ObjectRef& a, const ObjectRef& b) { return a.get() == b.get(); }

private:
    std::shared_ptr<GameObject*> cell_;
};

class GameObject {
public:
    GameObject(Engine& engine, std::string name);
    ~GameObject();
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    Engine& engine() const { return engine_; }
    const std::string& name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool value);

    GameObject* parent() const { return parent_; }
    const std::vector<std::unique_ptr<GameObject>>& children() const { return children_; }
    // Moves this object under `parent` (null: to the loaded scene's roots),
    // keeping its local values.
    void SetParent(GameObject* parent);

    template <class T, class... Args>
    T& AddComponent(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *c;
        Attach(std::move(c));
        return ref;
    }
    // Adds an already made component (used by the scene loader).
    Component& Attach(std::unique_ptr<Component> component);

    template <class T>
    T* GetComponent() const {
        for (const auto& c : components_) {
            if (c->destroyed_) continue;
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        }
        return nullptr;
    }
    template <class T>
    T* GetComponentInParent() const {
        for (const GameObject* o = this; o != nullptr; o = o->parent_) {
            if (auto* t = o->GetComponent<T>()) return t;
        }
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // Loader use: adds a detached child (activating it if this object is
    // active), and sets the own flag of an object not yet in the scene.
    void AdoptChild(std::unique_ptr<GameObject> child);
    void SetActiveDetached(bool value) { activeSelf_ = value; }

    bool pendingDestroy() const { return pendingDestroy_; }
    bool persistent() const;

private:
    friend class Engine;
    friend class Transform;
    void UpdateHierarchyActive(bool parentActive);
    void ActivateComponents();
    void DeactivateComponents();
    void AwakeComponent(Component& c);

    friend class ObjectRef;
    Engine& engine_;
    std::string name_;
    Transform transform_;
    // Points at this object until it is freed; shared by every ObjectRef.
    std::shared_ptr<GameObject*> cell_;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool pendingDestroy_ = false;
    GameObject* parent_ = nullptr;
    std::vector<std::unique_ptr<GameObject>> children_;
    std::vector<std::unique_ptr<Component>> components_;
};

}  // namespace engine
