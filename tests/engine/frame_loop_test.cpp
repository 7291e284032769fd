// The frame loop: the lifecycle of components, frame tasks and their waits,
// deferred destruction and scene loads, in exact frames.

#include <gtest/gtest.h>

#include <fstream>

#include "engine/core/Engine.h"
#include "engine/core/FrameLoop.h"
#include "engine/platform/Headless.h"
#include "engine/prefs/Prefs.h"
#include "engine/scene/Registry.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Ui.h"
#include "tests/support/TestWorld.h"

namespace {

namespace fs = std::filesystem;

// Records every hook with the frame it ran in.
std::vector<std::string>* g_log = nullptr;

class Recorder final : public engine::Component {
    ENGINE_COMPONENT(Recorder)
public:
    std::string tag = "r";
    void Note(const std::string& what) {
        if (g_log != nullptr) g_log->push_back(tag + ":" + what + "@" + std::to_string(engine().frame()));
    }
    void Awake() override { Note("awake"); }
    void OnEnable() override { Note("enable"); }
    void Start() override { Note("start"); }
    void Update() override { Note("update"); }
    void OnDisable() override { Note("disable"); }
    void OnDestroy() override { Note("destroy"); }
};

// A class that updates through its base's Update, and one that has none.
class Noting : public engine::Component {
public:
    int updates = 0;
    void Update() override { ++updates; }
};
class NotingChild final : public Noting {
    ENGINE_COMPONENT(NotingChild)
};
class Still final : public engine::Component {
    ENGINE_COMPONENT(Still)
public:
    void Start() override {}
};

class EngineFixture : public ::testing::Test {
protected:
    EngineFixture() {
        g_log = &log_;
        engine::EngineConfig config;
        config.assets = assets_.path();
        engine_ = std::make_unique<engine::Engine>(config, platform_);
        engine_->registry().Add<Recorder>().Field("tag", &Recorder::tag);
    }
    ~EngineFixture() override {
        engine_.reset();
        g_log = nullptr;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine_->RunFrame();
    }
    void WriteScene(const std::string& name, const std::string& json) {
        fs::create_directories(assets_.path() / "Scenes");
        std::ofstream(assets_.path() / "Scenes" / (name + ".json")) << json;
    }
    bool Has(const std::string& entry) const { return std::find(log_.begin(), log_.end(), entry) != log_.end(); }

    testing_support::TempDir assets_;
    engine::HeadlessPlatform platform_;
    std::unique_ptr<engine::Engine> engine_;
    std::vector<std::string> log_;
};

TEST_F(EngineFixture, LifecycleRunsInItsFrames) {
    engine::GameObject& o = engine_->CreateObject("A");
    o.AddComponent<Recorder>();
    Frames(2);
    o.SetActive(false);
    o.SetActive(true);
    engine_->Destroy(o);
    EXPECT_FALSE(Has("r:destroy@0")) << "destruction waits for the end of the frame";
    Frames(1);
    // Between frames 1 and 2: disabled and enabled again; destroyed at the
    // end of frame 2, after its step in that frame.
    const std::vector<std::string> expected = {"r:awake@0",  "r:enable@0",  "r:start@0",  "r:update@0",
                                               "r:update@1", "r:disable@2", "r:enable@2", "r:update@2",
                                               "r:disable@2", "r:destroy@2"};
    EXPECT_EQ(log_, expected);
}

// Only the components whose class has an Update are updated; one whose
// Update comes from a base below it updates as well.
TEST_F(EngineFixture, UpdatesThoseWithAnUpdateOfTheirOwnOrTheirBases) {
    struct Case {
        const char* name;
        std::unique_ptr<engine::Component> component;
        bool updates;
    };
    Case cases[] = {
        {"Recorder", std::make_unique<Recorder>(), true},
        {"NotingChild", std::make_unique<NotingChild>(), true},
        {"Still", std::make_unique<Still>(), false},
        {"Canvas", std::make_unique<engine::Canvas>(), true},
        {"ScrollRect", std::make_unique<engine::ScrollRect>(), true},
        {"Button", std::make_unique<engine::Button>(), false},
        {"Text", std::make_unique<engine::Text>(), false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.component->Updates(), c.updates) << c.name;

    engine::GameObject& o = engine_->CreateObject("A");
    NotingChild& child = o.AddComponent<NotingChild>();
    o.AddComponent<Recorder>();
    Frames(3);
    EXPECT_EQ(child.updates, 3);
    EXPECT_TRUE(Has("r:update@2"));
}

TEST_F(EngineFixture, InactiveObjectWakesOnlyWhenActivated) {
    engine::GameObject& parent = engine_->CreateObject("P");
    parent.SetActive(false);
    engine::GameObject& child = engine_->CreateObject("C");
    child.SetParent(&parent);
    child.AddComponent<Recorder>();
    Frames(1);
    EXPECT_TRUE(log_.empty());
    EXPECT_EQ(engine_->Find("C"), nullptr) << "search sees only active objects";
    parent.SetActive(true);
    EXPECT_EQ(engine_->Find("C"), &child);
    Frames(1);
    EXPECT_EQ(log_, (std::vector<std::string>{"r:awake@1", "r:enable@1", "r:start@1", "r:update@1"}));
}

struct TaskProbe final : engine::Component {
    ENGINE_COMPONENT(TaskProbe)
public:
    std::vector<uint64_t> resumed;
    engine::Task EveryFrame(int n) {
        for (int i = 0; i < n; ++i) {
            resumed.push_back(engine().frame());
            co_await engine::WaitFrame{};
        }
        resumed.push_back(engine().frame());
    }
    engine::Task AfterSeconds(float s) {
        co_await engine::WaitSeconds{s};
        resumed.push_back(engine().frame());
    }
    engine::Task AtEndOfFrame() {
        co_await engine::WaitEndOfFrame{};
        resumed.push_back(engine().frame());
    }
    engine::Task Starter() {
        // A task started from a task waits one frame like any other.
        StartCoroutine(EveryFrame(1));
        co_await engine::WaitFrame{};
    }
    engine::Task Throws() {
        co_await engine::WaitFrame{};
        throw std::runtime_error("task failed");
    }
    void Update() override {
        if (startInUpdate) {
            startInUpdate = false;
            StartCoroutine(EveryFrame(2));
        }
    }
    bool startInUpdate = false;
};

TEST_F(EngineFixture, OneFrameWaitResumesNextFrameWhereverItStarted) {
    engine::GameObject& o = engine_->CreateObject("T");
    auto& p = o.AddComponent<TaskProbe>();
    // Begun between frames (before frame 0): its first step at once, then
    // one step in each frame that runs.
    p.StartCoroutine(p.EveryFrame(2));
    Frames(3);
    EXPECT_EQ(p.resumed, (std::vector<uint64_t>{0, 0, 1}));
    p.resumed.clear();
    // Begun in the per-frame step of frame 3: steps at 3, 4, 5, never twice in a frame.
    p.startInUpdate = true;
    Frames(4);
    EXPECT_EQ(p.resumed, (std::vector<uint64_t>{3, 4, 5}));
    p.resumed.clear();
    // A task started by a task in frame 7 steps first at once, then in frame 8.
    p.StartCoroutine(p.Starter());
    EXPECT_EQ(p.resumed, (std::vector<uint64_t>{7}));
    Frames(1);
    EXPECT_EQ(p.resumed, (std::vector<uint64_t>{7, 7}));
}

TEST_F(EngineFixture, WaitsOfEveryKind) {
    engine::GameObject& o = engine_->CreateObject("T");
    auto& p = o.AddComponent<TaskProbe>();
    p.StartCoroutine(p.AfterSeconds(0.3f));
    Frames(30);
    // 0.3 s at 60 frames a second: the first frame whose time reaches 0.3 s.
    EXPECT_EQ(p.resumed, (std::vector<uint64_t>{18}));
    ASSERT_EQ(engine_->frame(), 30u);
    p.resumed.clear();
    engine_->SetTimeScale(0.5f);
    p.StartCoroutine(p.AfterSeconds(0.5f));
    Frames(80);
    // Scaled time: 0.5 s of game time takes 60 frames at half speed.
    EXPECT_EQ(p.resumed, (std::vector<uint64_t>{30 + 60}));
    p.resumed.clear();
    engine_->SetTimeScale(1.0f);
    p.StartCoroutine(p.AtEndOfFrame());
    EXPECT_TRUE(p.resumed.empty());
    Frames(1);
    EXPECT_EQ(p.resumed, (std::vector<uint64_t>{110}));
    EXPECT_EQ(engine_->frame(), 111u);
}

TEST_F(EngineFixture, TasksStopWithTheirObjectAndByHandle) {
    engine::GameObject& o = engine_->CreateObject("T");
    auto& p = o.AddComponent<TaskProbe>();
    engine::TaskHandle h = p.StartCoroutine(p.EveryFrame(100));
    Frames(2);
    p.StopCoroutine(h);
    EXPECT_FALSE(engine_->scheduler().IsRunning(h));
    Frames(2);
    EXPECT_EQ(p.resumed.size(), 3u);
    p.StartCoroutine(p.EveryFrame(100));
    o.SetActive(false);
    EXPECT_EQ(engine_->scheduler().Count(), 0u) << "deactivation stops the object's tasks";
    o.SetActive(true);
    EXPECT_FALSE(p.StartCoroutine(p.EveryFrame(1)) == engine::TaskHandle{});
    engine_->Destroy(o);
    Frames(1);
    EXPECT_EQ(engine_->scheduler().Count(), 0u);
}

TEST_F(EngineFixture, TaskFailureSurfacesFromTheFrame) {
    engine::GameObject& o = engine_->CreateObject("T");
    auto& p = o.AddComponent<TaskProbe>();
    p.StartCoroutine(p.Throws());
    EXPECT_THROW(Frames(1), std::runtime_error);
}

TEST_F(EngineFixture, SceneLoadHappensAtTheEndOfTheFrameAndKeepsSurvivors) {
    WriteScene("One", R"({"scene": "One", "objects": [{"name": "A", "components": [{"type": "Recorder", "tag": "a"}]}]})");
    WriteScene("Two", R"({"scene": "Two", "objects": [{"name": "B", "components": [{"type": "Recorder", "tag": "b"}]}]})");
    engine_->LoadSceneNow("One");
    engine::GameObject& keep = engine_->CreateObject("Keep");
    engine_->DontDestroyOnLoad(keep);
    engine::ObjectRef a(engine_->Find("A"));
    Frames(3);
    log_.clear();
    engine_->LoadScene("Two");
    EXPECT_TRUE(a) << "the old scene lives until the end of the frame";
    Frames(1);
    EXPECT_FALSE(a) << "a reference to a destroyed object reads null";
    EXPECT_EQ(engine_->sceneName(), "Two");
    EXPECT_EQ(engine_->Find("Keep"), &keep);
    // Loaded at the end of frame 3: woken and enabled then, first run and step in frame 4.
    EXPECT_EQ(log_, (std::vector<std::string>{"a:update@3", "a:disable@3", "a:destroy@3", "b:awake@3", "b:enable@3"}));
    Frames(1);
    EXPECT_TRUE(Has("b:start@4"));
    EXPECT_TRUE(Has("b:update@4"));
}

TEST_F(EngineFixture, AGatedSceneLoadWaitsAsAskedForUntilTheGateOpens) {
    WriteScene("One", R"({"scene": "One", "objects": [{"name": "A", "components": [{"type": "Recorder", "tag": "a"}]}]})");
    WriteScene("Two", R"({"scene": "Two", "objects": [{"name": "B", "components": [{"type": "Recorder", "tag": "b"}]}]})");
    bool twoReady = false;
    std::vector<std::string> asked;
    engine_->SetSceneGate([&](const std::string& scene) {
        asked.push_back(scene);
        return scene != "Two" || twoReady;
    });
    // Loading at once does not ask.
    engine_->LoadSceneNow("One");
    EXPECT_TRUE(asked.empty());
    Frames(1);
    engine_->LoadScene("Two");
    Frames(3);
    EXPECT_EQ(engine_->sceneName(), "One");
    EXPECT_TRUE(engine_->sceneLoadPending());
    EXPECT_EQ(engine_->pendingScene(), "Two");
    EXPECT_EQ(asked, (std::vector<std::string>{"Two", "Two", "Two"})) << "asked at the end of each frame";
    EXPECT_TRUE(Has("a:update@3")) << "the old scene runs on meanwhile";
    twoReady = true;
    Frames(1);
    EXPECT_EQ(engine_->sceneName(), "Two");
    EXPECT_FALSE(engine_->sceneLoadPending());
    EXPECT_TRUE(Has("b:awake@4"));
    // A scene the gate lets through loads in its frame.
    engine_->LoadScene("One");
    Frames(1);
    EXPECT_EQ(engine_->sceneName(), "One");
}

TEST_F(EngineFixture, RaycastFindsTheTopmostTargetAndClicksNeedPressAndReleaseOnIt) {
    WriteScene("Ui", R"({"scene": "Ui", "objects": [{"name": "Canvas", "rect": {}, "components": [{"type": "Canvas"}],
      "children": [
        {"name": "Back", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
         "components": [{"type": "Image"}, {"type": "Button", "onClick": {"object": "Canvas/Back", "component": "Recorder", "method": "Hit"}}, {"type": "Recorder", "tag": "back"}]},
        {"name": "Front", "rect": {"sizeDelta": [200, 100]}, "position": [0, 0, 0],
         "components": [{"type": "Image"}, {"type": "Button", "onClick": {"object": "Canvas/Front", "component": "Recorder", "method": "Hit"}}, {"type": "Recorder", "tag": "front"}]}
      ]}]})");
    engine_->registry().FindMutable("Recorder")->methods["Hit"] = [](engine::Component& c) {
        static_cast<Recorder&>(c).Note("click");
    };
    engine_->LoadSceneNow("Ui");
    Frames(1);
    log_.clear();
    engine::EventSystem& in = engine_->input();
    // The screen is 1080 x 1920; the front button covers the centre.
    EXPECT_EQ(in.Raycast({540.0f, 960.0f})->name(), "Front");
    EXPECT_EQ(in.Raycast({10.0f, 10.0f})->name(), "Back");
    in.QueuePointerDown({540.0f, 960.0f});
    in.QueuePointerUp({540.0f, 960.0f});
    // Pressed on the front, released on the back: no click.
    in.QueuePointerDown({540.0f, 960.0f});
    in.QueuePointerUp({10.0f, 10.0f});
    Frames(1);
    EXPECT_EQ(std::count_if(log_.begin(), log_.end(), [](const std::string& s) { return s.find("click") != std::string::npos; }), 1);
    EXPECT_TRUE(Has("front:click@1"));
}

// Turns about x and y are seen from the front: the plane of the object and
// its children foreshortens by the cosine and mirrors past 90 degrees; the
// way back from the screen undoes it.
TEST_F(EngineFixture, TurnsAboutXAndYForeshortenAndMirrorTheirChildren) {
    struct Case {
        engine::Vec3 euler;
        engine::Vec2 childAt;  // where a child at local (100, 50) lands
        engine::Vec2 scale;    // the parent's scale seen from the front
    };
    const Case cases[] = {
        {{0.0f, 0.0f, 0.0f}, {100.0f, 50.0f}, {1.0f, 1.0f}},
        {{0.0f, 180.0f, 0.0f}, {-100.0f, 50.0f}, {-1.0f, 1.0f}},
        {{0.0f, 60.0f, 0.0f}, {50.0f, 50.0f}, {0.5f, 1.0f}},
        {{180.0f, 0.0f, 0.0f}, {100.0f, -50.0f}, {1.0f, -1.0f}},
        {{0.0f, 180.0f, 90.0f}, {50.0f, 100.0f}, {-1.0f, 1.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "euler " << c.euler.x << "," << c.euler.y << "," << c.euler.z);
        engine::GameObject& parent = engine_->CreateObject("Turned");
        parent.transform().localEulerAngles = c.euler;
        engine::GameObject& child = engine_->CreateObject("Child");
        child.SetParent(&parent);
        child.transform().localPosition = {100.0f, 50.0f, 0.0f};
        const engine::Vec3 at = child.transform().position();
        EXPECT_NEAR(at.x, c.childAt.x, 1e-3f);
        EXPECT_NEAR(at.y, c.childAt.y, 1e-3f);
        const engine::Vec2 s = parent.transform().projectedScale();
        EXPECT_NEAR(s.x, c.scale.x, 1e-5f);
        EXPECT_NEAR(s.y, c.scale.y, 1e-5f);
        // Unity's lossy scale knows nothing of turns.
        EXPECT_FLOAT_EQ(parent.transform().lossyScale().x, 1.0f);
        const engine::Vec2 back = child.transform().WorldToLocal(child.transform().LocalToWorld({10.0f, -20.0f}));
        EXPECT_NEAR(back.x, 10.0f, 1e-3f);
        EXPECT_NEAR(back.y, -20.0f, 1e-3f);
        engine_->Destroy(parent);
        Frames(1);
    }
}

}  // namespace

namespace {

// Sound heard while the application is in the background: the backend is
// told once when it goes and once when it comes back.
class HeldAudio final : public engine::AudioBackend {
public:
    int Play(const engine::AudioClip&, bool, float) override { return 1; }
    void Stop(int) override {}
    void SetVoiceVolume(int, float) override {}
    bool IsPlaying(int) const override { return false; }
    void SetMasterVolume(float) override {}
    void Tick(double) override {}
    void Suspend(bool suspended) override { calls.push_back(suspended); }
    std::vector<bool> calls;
};

class HeldAudioPlatform final : public engine::Platform {
public:
    void Log(std::string_view) override {}
    void OpenURL(const std::string&) override {}
    engine::AudioBackend& audio() override { return audio_; }
    HeldAudio audio_;
};

TEST(EnginePause, SoundHoldsWhileInTheBackground) {
    HeldAudioPlatform platform;
    engine::Engine engine{engine::EngineConfig{}, platform};
    engine.RunFrame();
    engine.Pause();
    engine.Pause();
    EXPECT_EQ(platform.audio_.calls, std::vector<bool>{true});
    engine.Resume();
    engine.Resume();
    EXPECT_EQ(platform.audio_.calls, (std::vector<bool>{true, false}));
}

// The persist step put off: frames keep their writes in memory, the first
// frame after writes them all; a pause writes at once.
TEST(EnginePersist, PutOffFramesAreWrittenByTheFirstFrameAfter) {
    // What the store file on disk holds for `key` (-1: not there).
    const auto onDisk = [](const fs::path& dir, const std::string& key) {
        std::ifstream in(dir / engine::Prefs::kFileName);
        if (!in) return -1;
        const nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
        return j.is_object() && j["values"].contains(key) ? j["values"][key].get<int>() : -1;
    };
    testing_support::TempDir data;
    engine::HeadlessPlatform platform;
    engine::EngineConfig config;
    config.dataDir = data.path();
    engine::Engine e{config, platform};

    e.prefs().SetInt("plain", 1);
    e.RunFrame();
    EXPECT_EQ(onDisk(data.path(), "plain"), 1);

    e.PutOffPersist();
    e.prefs().SetInt("early", 2);
    e.RunFrame();
    e.prefs().SetInt("later", 3);
    e.RunFrame();
    EXPECT_EQ(onDisk(data.path(), "early"), -1);
    EXPECT_EQ(onDisk(data.path(), "later"), -1);
    e.ResumePersist();
    EXPECT_EQ(onDisk(data.path(), "early"), -1);
    e.RunFrame();
    EXPECT_EQ(onDisk(data.path(), "early"), 2);
    EXPECT_EQ(onDisk(data.path(), "later"), 3);

    e.PutOffPersist();
    e.prefs().SetInt("before pause", 4);
    e.RunFrame();
    EXPECT_EQ(onDisk(data.path(), "before pause"), -1);
    e.Pause();
    EXPECT_EQ(onDisk(data.path(), "before pause"), 4);
    EXPECT_FALSE(e.persistPutOff());
    e.Resume();
    e.prefs().SetInt("after", 5);
    e.RunFrame();
    EXPECT_EQ(onDisk(data.path(), "after"), 5);
}

// ------------------------------------------------------------ the loop of every face

// A face that records what the loop asks of it, with the engine's frame then.
class ScriptedFace final : public engine::Backend {
public:
    bool gathers = true;
    bool finished = false;
    std::vector<std::string> calls;
    bool Gather(engine::Engine& e) override {
        calls.push_back("gather@" + std::to_string(e.frame()));
        return gathers;
    }
    void Show(engine::Engine& e, bool sceneLoaded) override {
        calls.push_back(std::string(sceneLoaded ? "show-loaded@" : "show@") + std::to_string(e.frame()));
    }
    void Pace() override { calls.push_back("pace"); }
    bool done() const override { return finished; }
    double Now() const override { return clock; }
    engine::ScreenShape screen() const override { return shape; }
    double clock = 0.0;
    engine::ScreenShape shape{};
};

TEST_F(EngineFixture, TheLoopGathersRunsShowsAndPacesEachFrame) {
    WriteScene("One", R"({"scene": "One", "objects": []})");
    ScriptedFace face;
    engine::FrameLoop loop(*engine_, face);
    ASSERT_TRUE(loop.Step());
    // A frame that ends with a scene load is shown as such.
    engine_->LoadScene("One");
    ASSERT_TRUE(loop.Step());
    EXPECT_EQ(face.calls, (std::vector<std::string>{"gather@0", "show@1", "pace", "gather@1", "show-loaded@2", "pace"}));

    // In the background: no frame, only the wait.
    face.calls.clear();
    engine_->Pause();
    EXPECT_TRUE(loop.Step());
    EXPECT_EQ(engine_->frame(), 2u);
    EXPECT_EQ(face.calls, (std::vector<std::string>{"gather@2", "pace"}));
    engine_->Resume();

    // The player quit: no frame at all; the face done: not even asked.
    face.calls.clear();
    face.gathers = false;
    EXPECT_FALSE(loop.Step());
    face.finished = true;
    loop.Run();
    EXPECT_EQ(face.calls, (std::vector<std::string>{"gather@2"}));
    EXPECT_EQ(engine_->frame(), 2u);
}

TEST_F(EngineFixture, TheLoopTakesTheFacesScreenAndClock) {
    const engine::DeviceInfo made = engine_->device();
    ScriptedFace face;
    // A face without a target of its own leaves the engine's screen alone.
    {
        engine::FrameLoop loop(*engine_, face);
        ASSERT_TRUE(loop.Step());
        EXPECT_EQ(engine_->device().screenWidth, made.screenWidth);
        EXPECT_EQ(engine_->device().safeArea, made.safeArea);
    }
    // One with a target: its screen from the start, before any frame runs.
    face.shape = {540, 960, engine::Rect{0.0f, 40.0f, 540.0f, 880.0f}};
    face.clock = 12.5;
    engine::FrameLoop loop(*engine_, face);
    EXPECT_EQ(engine_->device().screenWidth, 540);
    EXPECT_EQ(engine_->device().screenHeight, 960);
    EXPECT_EQ(engine_->device().safeArea, (engine::Rect{0.0f, 40.0f, 540.0f, 880.0f}));
    ASSERT_TRUE(loop.Step());
    EXPECT_EQ(loop.frameTime(), 12.5);
    // A resize between frames reaches the engine before the next frame;
    // what the game set itself stays while the face's screen is unchanged.
    face.shape = {720, 1280, engine::Rect{0.0f, 0.0f, 720.0f, 1280.0f}};
    face.clock = 12.75;
    ASSERT_TRUE(loop.Step());
    EXPECT_EQ(engine_->device().screenWidth, 720);
    EXPECT_EQ(engine_->device().safeArea.h, 1280.0f);
    EXPECT_EQ(loop.frameTime(), 12.75);
    engine_->mutableDevice().screenWidth = 700;
    ASSERT_TRUE(loop.Step());
    EXPECT_EQ(engine_->device().screenWidth, 700);
}

TEST_F(EngineFixture, AQuitAskedByTheGameEndsTheLoopAfterItsFrame) {
    ScriptedFace face;
    engine::FrameLoop loop(*engine_, face);
    ASSERT_TRUE(loop.Step());
    engine_->Quit();
    EXPECT_FALSE(loop.Step());
    loop.Run();
    EXPECT_EQ(engine_->frame(), 1u);
    EXPECT_EQ(face.calls, (std::vector<std::string>{"gather@0", "show@1", "pace"}));
}

}  // namespace
