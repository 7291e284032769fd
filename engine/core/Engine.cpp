/*
 * Owns the object tree, the component lists and the services, and drives them one fixed step at a
 * time through RunFrame. Components reach the lists through RegisterComponent and NotifyEnabled,
 * are started once by RunStarts and from then on updated by RunUpdates. Destroying and loading
 * scenes are only requested during a frame and carried out near its end, so pointers to objects
 * stay good while game code runs. The lists may grow during a pass, and a component destroyed in
 * the middle of one leaves a null in its place; for that reason the passes go by index and
 * CompactComponents closes the gaps afterwards.
 */
#include "engine/core/Engine.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "engine/audio/Audio.h"
#include "engine/platform/Platform.h"
#include "engine/prefs/DocumentStore.h"
#include "engine/prefs/Prefs.h"
#include "engine/scene/Registry.h"
#include "engine/scene/Resources.h"
#include "engine/scene/SceneLoader.h"
#include "engine/tween/Tween.h"
#include "engine/ui/EventSystem.h"

namespace engine {

namespace {
// The engine built last. Each engine remembers the one before it and puts it back when destroyed,
// so nested engines must go in the reverse order of their making.
Engine* g_current = nullptr;
}

// Becomes the current engine before any service is made, so code run by their constructors can
// already call Current(). `platform` is kept by reference and must outlive the engine.
Engine::Engine(EngineConfig config, Platform& platform)
    : config_(std::move(config)), platform_(platform), previous_(g_current), random_(config_.seed) {
    g_current = this;
    trace_ = config_.trace;
    components_.reserve(4096);
    startQueue_.reserve(1024);
    destroyQueue_.reserve(256);
    componentDestroyQueue_.reserve(64);
    tweens_ = std::make_unique<Tweens>();
    tweens_->SetLog([this](std::string_view text) { Log(text); });
    // The store speaks only of saved data it cannot read or write, and of
    // a damaged file it set aside.
    prefs_ = std::make_unique<Prefs>(
        config_.dataDir, [this](std::string_view text) { LogError(text); },
        [this](const std::string& key, const nlohmann::json& value) {
            Trace("pref", {{"key", key}, {"value", value}});
        },
        [this](std::string_view text) {
            Trace("log", {{"text", text}});
            platform_.DataLost(text);
        },
        platform_.durability());
    documents_ = std::make_unique<DocumentStore>(
        config_.dataDir, [this](std::string_view text) { LogError(text); },
        [this](std::string_view text) {
            Trace("log", {{"text", text}});
            platform_.DataLost(text);
        },
        platform_.durability());
    resources_ = std::make_unique<Resources>(*this, config_.assets);
    input_ = std::make_unique<EventSystem>(*this);
    audio_ = std::make_unique<AudioSystem>(*this, platform_.audio());
    registry_ = std::make_unique<ComponentRegistry>();
    loader_ = std::make_unique<SceneLoader>(*this);
    RegisterEngineComponents(*registry_);
}

Engine::~Engine() {
    // Objects go first, while every service they may call is still there.
    scheduler_.StopAll();
    sceneRoots_.clear();
    persistentRoots_.clear();
    // Done after the objects are gone, so that their destructors can still reach this engine
    // through Current().
    g_current = previous_;
}

Engine& Engine::Current() {
    if (g_current == nullptr) throw std::logic_error("no engine is running");
    return *g_current;
}

bool Engine::HasCurrent() { return g_current != nullptr; }

// ------------------------------------------------------------ objects

GameObject& Engine::CreateObject(std::string name) {
    auto obj = std::make_unique<GameObject>(*this, std::move(name));
    GameObject& ref = *obj;
    sceneRoots_.push_back(std::move(obj));
    ref.UpdateHierarchyActive(true);
    return ref;
}

GameObject& Engine::AdoptRoot(std::unique_ptr<GameObject> object) {
    GameObject& ref = *object;
    ref.parent_ = nullptr;
    sceneRoots_.push_back(std::move(object));
    ref.UpdateHierarchyActive(true);
    return ref;
}

std::vector<std::unique_ptr<GameObject>>& Engine::RootsOf(const GameObject& object) {
    for (const auto& r : persistentRoots_) {
        if (r.get() == &object) return persistentRoots_;
    }
    return sceneRoots_;
}

// Only marks and queues; RunDestroys does the work. Until then the object stays in the tree,
// though Find no longer returns it. The mark keeps a second call from queuing it twice.
void Engine::Destroy(GameObject& object) {
    if (object.pendingDestroy_) return;
    object.pendingDestroy_ = true;
    destroyQueue_.push_back(&object);
}

void Engine::Destroy(Component& component) {
    if (component.destroyed_) return;
    componentDestroyQueue_.push_back(&component);
}

void Engine::DontDestroyOnLoad(GameObject& object) {
    if (object.parent_ != nullptr) {
        Log("DontDestroyOnLoad only works for root objects: " + object.name());
        return;
    }
    auto it = std::find_if(sceneRoots_.begin(), sceneRoots_.end(), [&](const auto& p) { return p.get() == &object; });
    // Not a root of the current scene, for instance because it was made persistent before: nothing
    // to do.
    if (it == sceneRoots_.end()) return;
    persistentRoots_.push_back(std::move(*it));
    sceneRoots_.erase(it);
}

namespace {
// Depth first, a parent before its children. An inactive object or one about to be destroyed hides
// everything below it, even a child with the right name.
GameObject* FindIn(const std::vector<std::unique_ptr<GameObject>>& list, std::string_view name) {
    for (const auto& o : list) {
        if (!o->activeInHierarchy() || o->pendingDestroy()) continue;
        if (o->name() == name) return o.get();
        if (GameObject* hit = FindIn(o->children(), name)) return hit;
    }
    return nullptr;
}

void WalkList(const std::vector<std::unique_ptr<GameObject>>& list, const std::function<void(GameObject&)>& visit,
              bool activeOnly) {
    // By index with the size read anew, since `visit` may add objects and make the vector move.
    // The objects themselves stay in place, so `o` remains good.
    for (size_t i = 0; i < list.size(); ++i) {
        GameObject& o = *list[i];
        if (activeOnly && !o.activeInHierarchy()) continue;
        visit(o);
        WalkList(o.children(), visit, activeOnly);
    }
}
}  // namespace

GameObject* Engine::Find(std::string_view name) const {
    if (GameObject* o = FindIn(sceneRoots_, name)) return o;
    return FindIn(persistentRoots_, name);
}

void Engine::Walk(const std::function<void(GameObject&)>& visit, bool activeOnly) const {
    WalkList(sceneRoots_, visit, activeOnly);
    WalkList(persistentRoots_, visit, activeOnly);
}

GameObject* Engine::Instantiate(std::string_view path, GameObject* parent) {
    return loader_->InstantiateTemplate(std::string(path), parent);
}

// ------------------------------------------------------------ components

void Engine::RegisterComponent(Component& c) {
    // The slot is kept in the component so that NotifyDestroyed finds it without a search.
    // CompactComponents must keep the two in step.
    c.index_ = components_.size();
    components_.push_back(&c);
}

void Engine::NotifyEnabled(Component& c) {
    // A component is queued once at a time and never again after it has started, however often it
    // is enabled.
    if (c.started_ || c.queuedForStart_) return;
    c.queuedForStart_ = true;
    startQueue_.push_back(&c);
}

void Engine::NotifyDestroyed(Component& c) {
    if (c.index_ < components_.size() && components_[c.index_] == &c) {
        // The slot is emptied, not erased: a pass over the list may be under way, and erasing
        // would shift the components after it so that one was missed.
        components_[c.index_] = nullptr;
        componentsDirty_ = true;
    }
    if (c.queuedForStart_) {
        // RunStarts may be in the middle of this queue too, and passes over the null.
        std::replace(startQueue_.begin(), startQueue_.end(), &c, static_cast<Component*>(nullptr));
        c.queuedForStart_ = false;
    }
}

void Engine::CompactComponents() {
    if (!componentsDirty_) return;
    components_.erase(std::remove(components_.begin(), components_.end(), nullptr), components_.end());
    // Later components have moved down: in [a, null, b], b goes from index 2 to 1 and has to know
    // it.
    for (size_t i = 0; i < components_.size(); ++i) components_[i]->index_ = i;
    componentsDirty_ = false;
}

// ------------------------------------------------------------ scenes

void Engine::LoadScene(std::string name) { pendingScene_ = std::move(name); }

// Loads within the call, without asking SceneGateOpen, so the objects of the current scene are
// gone when it returns.
void Engine::LoadSceneNow(const std::string& name) {
    pendingScene_ = name;
    DoSceneLoad();
}

void Engine::DoSceneLoad() {
    // Taken and cleared first, so that a LoadScene called from a hook or wake-up during this load
    // counts as a new request and is not wiped.
    const std::string name = std::move(pendingScene_);
    pendingScene_.clear();
    // Parse first: a scene that cannot be read leaves the current one alone.
    const SceneDescription& desc = loader_->Describe(name);
    std::vector<std::unique_ptr<GameObject>> built = loader_->Build(desc);
    // Taken out of the tree before any hook runs, so Find no longer sees the old scene. What a
    // destroy hook creates lands in the emptied list and lives on into the new scene.
    std::vector<std::unique_ptr<GameObject>> old = std::move(sceneRoots_);
    sceneRoots_.clear();
    // All roots are marked before the first hook runs, so a hook that destroys another old root
    // queues nothing. Children are not marked, and the filter below removes those.
    for (auto& o : old) o->pendingDestroy_ = true;
    for (auto& o : old) DestroyNow(*o);
    // Destroy hooks may have queued objects of the old scene: they are gone
    // with it, so drop them from the queue before the memory goes.
    std::erase_if(destroyQueue_, [&](GameObject* q) {
        const GameObject* root = q;
        while (root->parent_ != nullptr) root = root->parent_;
        return std::any_of(old.begin(), old.end(), [root](const auto& o) { return o.get() == root; });
    });
    old.clear();
    // What is still queued does not belong to the old scene, such as a persistent object destroyed
    // by a hook.
    RunDestroys();
    sceneName_ = name;
    ++sceneLoads_;
    // Install all roots first, then wake them, so that a component's wake-up
    // can find objects of later roots.
    std::vector<GameObject*> fresh;
    for (auto& r : built) {
        fresh.push_back(r.get());
        sceneRoots_.push_back(std::move(r));
    }
    for (GameObject* r : fresh) {
        // An earlier root's wake-up may have destroyed this one. Destroy only queues, so the
        // pointer is still good to ask.
        if (!r->pendingDestroy_) r->UpdateHierarchyActive(true);
    }
    Trace("scene", {{"name", name}});
}

// ------------------------------------------------------------ frame loop

void Engine::RunStarts() {
    // Components enabled while this loop runs are started next frame.
    const size_t n = startQueue_.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = startQueue_[i];
        if (c == nullptr) continue;
        c->queuedForStart_ = false;
        // A component disabled again before its first run is queued anew when
        // it is next enabled.
        if (c->started_ || !c->isActiveAndEnabled()) continue;
        // Set before the call, so that a component that disables and enables itself in Start is
        // not queued a second time.
        c->started_ = true;
        c->Start();
    }
    // Removes just the entries handled above; what was queued meanwhile moves to the front for the
    // next frame.
    startQueue_.erase(startQueue_.begin(), startQueue_.begin() + static_cast<std::ptrdiff_t>(n));
}

void Engine::RunUpdates() {
    // Components added by an update lie beyond `n` and wait for the next frame.
    const size_t n = components_.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = components_[i];
        // The test of started_ keeps Update from running before Start for a component that was
        // enabled after RunStarts.
        if (c == nullptr || !c->updates_ || !c->started_ || !c->live_) continue;
        if (!c->owner_->activeInHierarchy_) continue;
        c->Update();
    }
}

// Runs the hooks and cuts the ties, but frees nothing: the caller removes the object from its list
// afterwards. The flags on object and components make sure that no hook runs twice.
void Engine::DestroyNow(GameObject& object) {
    // Children first, then this object's components.
    for (size_t i = 0; i < object.children_.size(); ++i) DestroyNow(*object.children_[i]);
    for (auto& c : object.components_) {
        scheduler_.StopOwnedBy(c.get());
        if (c->live_) {
            // Cleared before the hook, so that whatever OnDisable sets off already finds the
            // component switched off.
            c->live_ = false;
            c->OnDisable();
        }
        if (!c->destroyed_) {
            c->destroyed_ = true;
            // A component that was never awake gets no OnDestroy, as it has nothing to undo from
            // its wake-up.
            if (c->awoken_) c->OnDestroy();
            NotifyDestroyed(*c);
        }
    }
    // Tweens and input refer to the object by pointer and must let go before the caller frees it.
    tweens_->KillTarget(&object);
    input_->Forget(&object);
    object.activeInHierarchy_ = false;
}

void Engine::RunDestroys() {
    // The size is read on each round, so components that a hook queues here are handled in the
    // same pass.
    for (size_t i = 0; i < componentDestroyQueue_.size(); ++i) {
        Component* c = componentDestroyQueue_[i];
        if (c->destroyed_) continue;
        scheduler_.StopOwnedBy(c);
        if (c->live_) {
            c->live_ = false;
            c->OnDisable();
        }
        c->destroyed_ = true;
        if (c->awoken_) c->OnDestroy();
        // A colour tween must not outlive its graphic.
        if (const auto* colour = dynamic_cast<const ColorTarget*>(c)) tweens_->KillTarget(colour);
        NotifyDestroyed(*c);
        auto& list = c->owner_->components_;
        // This frees the component, so it comes after the lists and the scheduler have dropped
        // their pointers to it.
        list.erase(std::find_if(list.begin(), list.end(), [c](const auto& p) { return p.get() == c; }));
    }
    componentDestroyQueue_.clear();
    // A destroy hook may destroy more objects: loop until the queue is empty.
    while (!destroyQueue_.empty()) {
        GameObject* o = destroyQueue_.back();
        destroyQueue_.pop_back();
        // Skip objects whose ancestor is being destroyed too: they go with it.
        bool ancestorPending = false;
        for (GameObject* p = o->parent_; p != nullptr; p = p->parent_) {
            if (p->pendingDestroy_) ancestorPending = true;
        }
        if (ancestorPending) continue;
        DestroyNow(*o);
        // The list that owns the object: its parent's children, or the roots it stands among.
        // Erasing it there frees the object with everything below it.
        auto& list = o->parent_ != nullptr ? o->parent_->children_ : RootsOf(*o);
        auto it = std::find_if(list.begin(), list.end(), [o](const auto& p) { return p.get() == o; });
        if (it != list.end()) list.erase(it);
    }
}

// The order of the steps is a promise to game code: starts come before updates, updates before
// coroutine waits and listeners, then tweens and end-of-frame waits. Objects are freed only after
// all of these, and a new scene is built after that, so its components are first started in the
// next frame.
void Engine::RunFrame() {
    if (paused_) throw std::logic_error("RunFrame while paused");
    inFrame_ = true;
    scheduler_.SetClock(frame_, time_, true);
    audio_->backend().Tick(realtime_);
    input_->DeliverQueued();
    RunStarts();
    RunUpdates();
    scheduler_.RunFrameWaits();
    for (size_t i = 0; i < listeners_.size(); ++i) listeners_[i]->OnFrame(*this);
    tweens_->Step(deltaTime());
    scheduler_.RunEndOfFrame();
    RunDestroys();
    // While the gate is closed the name stays pending and is asked about again next frame.
    if (!pendingScene_.empty() && SceneGateOpen(pendingScene_)) DoSceneLoad();
    // No pass over the components is running at this point, so they can be moved.
    CompactComponents();
    if (!persistPutOff_) {
        prefs_->Flush();
        documents_->Flush();
    }
    inFrame_ = false;
    ++frame_;
    // Game time follows the time scale, real time does not: with steps of 0.02 s and a scale of
    // 0.5, time_ gains 0.01 and realtime_ 0.02.
    time_ += config_.frameSeconds * static_cast<double>(timeScale_);
    realtime_ += config_.frameSeconds;
    scheduler_.SetClock(frame_, time_, false);
}

void Engine::Pause() {
    if (paused_) return;
    paused_ = true;
    audio_->backend().Suspend(true);
    for (size_t i = 0; i < components_.size(); ++i) {
        if (Component* c = components_[i]; c != nullptr && c->live_) c->OnApplicationPause(true);
    }
    persistPutOff_ = false;
    // Saved after the hooks, so that what components store in OnApplicationPause is written too,
    // and even if saving had been put off, as no frame runs to do it while paused.
    prefs_->Flush();
    documents_->Flush();
}

void Engine::Resume() {
    if (!paused_) return;
    // Cleared before the hooks run, so they already find the engine running.
    paused_ = false;
    audio_->backend().Suspend(false);
    for (size_t i = 0; i < components_.size(); ++i) {
        if (Component* c = components_[i]; c != nullptr && c->live_) c->OnApplicationPause(false);
    }
}

// ------------------------------------------------------------ services

void Engine::AddFrameListener(FrameListener* listener) { listeners_.push_back(listener); }

void Engine::RemoveFrameListener(FrameListener* listener) { std::erase(listeners_, listener); }

void Engine::Log(std::string_view text) {
    Trace("log", {{"text", text}});
    platform_.Log(text);
}

void Engine::LogError(std::string_view text) {
    Trace("log", {{"text", text}});
    platform_.Error(text);
}

void Engine::Trace(std::string_view ev, const nlohmann::json& members) {
    if (trace_ != nullptr) trace_->Event(frame_, ev, members);
}

void Engine::OpenURL(const std::string& url) {
    Trace("url", {{"url", url}});
    platform_.OpenURL(url);
}

float Engine::RandomRange(float min, float max) {
    // Both ends possible: draw on a closed grid of 2^24 + 1 points.
    constexpr uint64_t kSteps = 1u << 24;
    const uint64_t k = random_() % (kSteps + 1);
    // Every k up to 2^24 is exact in a float. From 0 to 10, k = 0 gives 0, k = 2^23 gives 5 and k
    // = 2^24 gives 10.
    return min + (max - min) * (static_cast<float>(k) / static_cast<float>(kSteps));
}

int Engine::RandomRangeInt(int minInclusive, int maxInclusive) {
    if (maxInclusive < minInclusive) std::swap(minInclusive, maxInclusive);
    // Counted in 64 bits, because the full range of int has 2^32 values, more than an int can
    // hold. For 1 to 6 the span is 6, and the remainder 0 to 5 is added to 1.
    const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxInclusive) - minInclusive) + 1;
    return static_cast<int>(minInclusive + static_cast<int64_t>(random_() % span));
}

}  // namespace engine
