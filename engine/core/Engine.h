#pragma once
// The engine: owner of the scene graph and of the frame loop.
//
// Order of work inside one frame (RunFrame), the one place where it is fixed:
//
//   1. input      the pointer and key input queued for this frame is delivered
//                 (press, release, click, enter, exit; typing, submit);
//   2. start      components enabled since the last frame get their first run
//                 (Start), in the order they were enabled;
//   3. update     every active and enabled component gets its per-frame step;
//   4. tasks      frame tasks whose wait is over resume (one-frame waits of an
//                 earlier frame, second waits whose scaled time is reached);
//                 then the frame listeners (services such as the SDK stand-ins);
//   5. tweens     running tweens advance by the frame's scaled delta time;
//   6. end        end-of-frame waits resume;
//   7. destroy    objects and components marked for destruction go;
//   8. scene      a scene load asked for during the frame happens: the old
//                 scene's objects go, the new ones are created, woken and
//                 enabled, and the scene event is written with this frame's
//                 number; their first run and first step come next frame
//                 (a load the scene gate holds back stays asked for);
//   9. persist    preferences and documents written during the frame reach the disk (those
//                 of frames run while the persist step is put off reach it in
//                 the first frame after: see PutOffPersist);
//  10. clock      the frame number rises by one and game time by 1/60 s
//                 times the time scale.
//
// While the application is paused no frame runs.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/Object.h"
#include "engine/core/Task.h"

namespace engine {

class Platform;
class Prefs;
class DocumentStore;
class Resources;
class Tweens;
class EventSystem;
class AudioSystem;
class ComponentRegistry;
class SceneLoader;

// A service outside the scene graph that runs once per frame, in the task
// phase after the frame tasks (the SDK stand-ins, for example).
class FrameListener {
public:
    virtual ~FrameListener() = default;
    virtual void OnFrame(Engine& engine) = 0;
};

// Where the engine's trace events go (the journal in the headless runner).
class TraceSink {
public:
    virtual ~TraceSink() = default;
    // `members` is a JSON object; the sink adds the frame number.
    virtual void Event(uint64_t frame, std::string_view ev, const nlohmann::json& members) = 0;
};

struct DeviceInfo {
    std::string language = "English";
    std::string platform = "LinuxPlayer";
    int screenWidth = 1080;
    int screenHeight = 1920;
    // Safe area in pixels, origin bottom-left.
    Rect safeArea{0.0f, 0.0f, 1080.0f, 1920.0f};
    std::filesystem::path persistentDataPath;
    bool networkReachable = false;
};

struct EngineConfig {
    std::filesystem::path assets;
    std::filesystem::path dataDir;
    DeviceInfo device;
    uint64_t seed = 20261222;
    // Fixed frame step before the time scale.
    double frameSeconds = 1.0 / 60.0;
    // Where trace events go from the start (what the preference store finds
    // while the engine starts is among them); SetTraceSink changes it.
    TraceSink* trace = nullptr;
};

class Engine {
public:
    Engine(EngineConfig config, Platform& platform);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The engine of this process; the game's class-level services reach the
    // platform through it, as they would through a platform's static API.
    static Engine& Current();
    static bool HasCurrent();

    // ----- objects
    // A new active root object in the loaded scene.
    GameObject& CreateObject(std::string name);
    void Destroy(GameObject& object);
    void Destroy(Component& component);
    void DontDestroyOnLoad(GameObject& object);
    // Whole-scene search by name that sees only active objects (pre-order).
    GameObject* Find(std::string_view name) const;
    // Instantiates the object template at `path` ("Prefabs/..."), under
    // `parent` or as a root of the loaded scene. Null (and a log line) when
    // the template is missing; throws SceneError when it is malformed.
    GameObject* Instantiate(std::string_view path, GameObject* parent = nullptr);

    // Adds a detached object as a root of the loaded scene and activates it.
    GameObject& AdoptRoot(std::unique_ptr<GameObject> object);

    const std::vector<std::unique_ptr<GameObject>>& sceneRoots() const { return sceneRoots_; }
    const std::vector<std::unique_ptr<GameObject>>& persistentRoots() const { return persistentRoots_; }

    // ----- scenes
    // Single-scene load, carried out at the end of the current frame.
    void LoadScene(std::string name);
    // Loads at once (start-up, tests, the runner's load-scene).
    void LoadSceneNow(const std::string& name);
    const std::string& sceneName() const { return sceneName_; }
    bool sceneLoadPending() const { return !pendingScene_.empty(); }
    // The scene a load has been asked for; empty when none.
    const std::string& pendingScene() const { return pendingScene_; }
    // While `ready` says no for a scene asked for, its load waits: each
    // frame ends without it until a frame after `ready` says yes (a browser
    // page holds its frames meanwhile, while the scene's files arrive).
    // LoadSceneNow does not ask. None: every load goes ahead.
    void SetSceneGate(std::function<bool(const std::string& scene)> ready) { sceneGate_ = std::move(ready); }
    bool SceneGateOpen(const std::string& scene) const { return !sceneGate_ || sceneGate_(scene); }
    // Scenes loaded so far: a change tells that a frame ended with a load.
    uint64_t sceneLoads() const { return sceneLoads_; }

    // ----- time
    uint64_t frame() const { return frame_; }
    double time() const { return time_; }
    // Unscaled time: frames times the frame step.
    double realtime() const { return realtime_; }
    float deltaTime() const { return static_cast<float>(config_.frameSeconds * timeScale_); }
    float timeScale() const { return timeScale_; }
    void SetTimeScale(float scale) { timeScale_ = scale; }

    // ----- loop
    void RunFrame();
    // The application goes to the background / comes back: the pause hooks
    // of every live component run. A pause writes the preference store at
    // once, put off or not: in the background the application may be ended.
    void Pause();
    void Resume();
    bool paused() const { return paused_; }
    // Asks for the end of the run: the frame loop runs no frame after this
    // one, and the face ends as when the player quits.
    void Quit() { quitAsked_ = true; }
    bool quitAsked() const { return quitAsked_; }
    // Frames run from now keep what they write to the preference store in
    // memory: no durable write (a flushed file, renames) slows them. The
    // persist step of the first frame after ResumePersist writes it all, and
    // so does a pause; until then a kill loses those writes. For the frames
    // before an application's first picture, which a later frame can save.
    void PutOffPersist() { persistPutOff_ = true; }
    void ResumePersist() { persistPutOff_ = false; }
    bool persistPutOff() const { return persistPutOff_; }

    // ----- services
    Scheduler& scheduler() { return scheduler_; }
    Tweens& tweens() { return *tweens_; }
    Prefs& prefs() { return *prefs_; }
    // Documents of the data folder, written in the persist step with the
    // preferences (engine/prefs/DocumentStore.h).
    DocumentStore& documents() { return *documents_; }
    Resources& resources() { return *resources_; }
    EventSystem& input() { return *input_; }
    AudioSystem& audio() { return *audio_; }
    ComponentRegistry& registry() { return *registry_; }
    SceneLoader& loader() { return *loader_; }
    Platform& platform() { return platform_; }
    const DeviceInfo& device() const { return config_.device; }
    DeviceInfo& mutableDevice() { return config_.device; }
    const EngineConfig& config() const { return config_; }

    // Writes a debug log line (to the trace as a `log` event, and to the
    // platform's log).
    void Log(std::string_view text);
    // A problem whoever runs the game must hear of: the same `log` event in
    // the trace, and the platform's error output.
    void LogError(std::string_view text);
    void Trace(std::string_view ev, const nlohmann::json& members);
    void SetTraceSink(TraceSink* sink) { trace_ = sink; }
    // Listeners run in the order they were added; remove before destroying.
    void AddFrameListener(FrameListener* listener);
    void RemoveFrameListener(FrameListener* listener);
    // Asks the system to open an address.
    void OpenURL(const std::string& url);

    // Uniform random numbers from the game's seeded source; both ends possible.
    float RandomRange(float min, float max);
    int RandomRangeInt(int minInclusive, int maxInclusive);

    // Called by GameObject / Component.
    void RegisterComponent(Component& c);
    void NotifyEnabled(Component& c);
    void NotifyDestroyed(Component& c);
    std::vector<std::unique_ptr<GameObject>>& RootsOf(const GameObject& object);
    // Visits every object of the loaded scene and of the persistent set, pre-order.
    void Walk(const std::function<void(GameObject&)>& visit, bool activeOnly) const;

private:
    void RunStarts();
    void RunUpdates();
    void RunDestroys();
    void DoSceneLoad();
    void DestroyNow(GameObject& object);
    void CompactComponents();

    EngineConfig config_;
    Platform& platform_;
    Engine* previous_ = nullptr;

    std::vector<std::unique_ptr<GameObject>> sceneRoots_;
    std::vector<std::unique_ptr<GameObject>> persistentRoots_;
    std::string sceneName_;
    std::string pendingScene_;
    std::function<bool(const std::string&)> sceneGate_;

    // Every live component, in creation order; destroyed ones become null
    // and are compacted at the end of the frame.
    std::vector<Component*> components_;
    std::vector<Component*> startQueue_;
    std::vector<GameObject*> destroyQueue_;
    std::vector<Component*> componentDestroyQueue_;
    bool componentsDirty_ = false;

    uint64_t frame_ = 0;
    double time_ = 0.0;
    double realtime_ = 0.0;
    uint64_t sceneLoads_ = 0;
    float timeScale_ = 1.0f;
    bool paused_ = false;
    bool quitAsked_ = false;
    bool persistPutOff_ = false;
    bool inFrame_ = false;

    Scheduler scheduler_;
    std::unique_ptr<Tweens> tweens_;
    std::unique_ptr<Prefs> prefs_;
    std::unique_ptr<DocumentStore> documents_;
    std::unique_ptr<Resources> resources_;
    std::unique_ptr<EventSystem> input_;
    std::unique_ptr<AudioSystem> audio_;
    std::unique_ptr<ComponentRegistry> registry_;
    std::unique_ptr<SceneLoader> loader_;
    TraceSink* trace_ = nullptr;
    std::vector<FrameListener*> listeners_;
    std::mt19937_64 random_;
};

}  // namespace engine
