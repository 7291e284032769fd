// The game in a browser page: one canvas filling the window, the frame loop
// stepped once per animation frame (held to 60 frames a second), the
// player's input from the page's events, the data folder kept in the page's
// database, sound through WebAudio.

#include <GLES2/gl2.h>
#include <emscripten.h>
#include <malloc.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "BuildSettings.h"
#include "app/AdOverlay.h"
#include "app/Options.h"
#include "app/PageLayout.h"
#include "app/TextEntry.h"
#include "app/Session.h"
#include "app/Typing.h"
#include "engine/core/FrameLoop.h"
#include "engine/platform/gl/GlDevice.h"
#include "engine/platform/web/WebPlatform.h"
#include "engine/prefs/Prefs.h"
#include "engine/render/Painter.h"
#include "engine/render/StbText.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Ui.h"
#include "game/Game.h"
#include "runner/Journal.h"
#include "runner/Runner.h"

namespace app {

namespace {

constexpr const char* kCanvas = "#canvas";
constexpr const char* kDataFolder = "/data";
constexpr const char* kAssetsFolder = "/assets";
// The page's own faces (a subset of the desktop's, made by the web build).
constexpr const char* kRegularFace = "/assets/Fonts/NotoSansJP-Regular.otf";
constexpr const char* kBoldFace = "/assets/Fonts/NotoSansJP-Bold.otf";
constexpr double kFrameMs = 1000.0 / 60.0;
// An animation frame this much early still runs (their times jitter).
constexpr double kEarlyMs = 2.0;

EM_JS(int, nekonazo_page_verbose, (), {
    if (typeof location === "undefined") return 0;
    return location.search.substring(1).split("&").indexOf("verbose") >= 0 ? 1 : 0;
});

EM_JS(void, nekonazo_page_language, (char* out, int size), {
    var lang = (typeof navigator !== "undefined" && navigator.language) ? navigator.language : "";
    stringToUTF8(lang.replace("-", "_"), out, size);
});

// The page's script (app/web/page.js).
EM_JS(void, nekonazo_page_install, (), { nekonazoPage.install(); });
EM_JS(void, nekonazo_page_insets, (double* out), {
    var v = nekonazoPage.insets();
    for (var i = 0; i < 4; ++i) HEAPF64[(out >> 3) + i] = v[i];
});
EM_JS(void, nekonazo_entry_place, (double x, double y, double w, double h), { nekonazoPage.place(x, y, w, h); });
EM_JS(void, nekonazo_entry_focus, (int again), { nekonazoPage.focus(again); });
EM_JS(void, nekonazo_entry_blur, (), { nekonazoPage.blur(); });
EM_JS(int, nekonazo_entry_focused, (), { return nekonazoPage.focused() ? 1 : 0; });
EM_JS(void, nekonazo_page_fetch_rest, (), { nekonazoPage.fetchRest(); });

class Page final : public engine::Backend {
public:
    static Page& Get();
    void Start();

    bool Gather(engine::Engine& engine) override;
    engine::ScreenShape screen() const override;
    double Now() const override { return emscripten_get_now() / 1000.0; }
    void Show(engine::Engine& engine, bool sceneLoaded) override;
    // The browser's animation frames pace the loop (Tick).
    void Pace() override {}

    // What the page's own text entry hands over (a phone's keyboard, an
    // input method's composition).
    void Commit(const std::string& text);
    void Compose(const std::string& text);
    TextEntry& entry() {
        FollowFocus();
        return entry_;
    }
    void Relayout();
    // The page shown or hidden (also when kept in the browser's page cache).
    void SetShown(bool shown);
    // The assets the title does not need are there (app/web/first-load.txt).
    void RestArrived();

    // For browser tests and benchmarks (the section at the end).
    std::string FindRect(const std::string& name);
    std::string SceneName() const;
    std::string Dump() const;
    bool Idle() const;
    bool SetAdPolicy(const std::string& kind, const std::string& outcome);
    std::string Stats() const;

private:
    static void Tick(void* self);
    void Step();
    void Begin();
    void End();
    // Draws the frame: the one place the drawing is done.
    void Draw();
    // A full-screen ad takes every press (`pressed`) and release while it
    // shows; a press on its close button closes it.
    bool AdTakes(bool pressed, double cssX, double cssY);
    engine::EventSystem* input();
    void FirstGesture();
    // The text entry follows the game's focus: over the focused field, with
    // the page's focus, or away when no field has it.
    void FollowFocus();
    void PlaceEntry(const engine::InputField& field);
    // A press begun on a field ends (`down` where it began): the entry takes
    // the page's focus while the release is the browser's event, the one
    // moment a phone opens its keyboard for it.
    void FocusEntryFromGesture(engine::Vec2 down);
    // A press begins at `at` (screen pixels): one away from the field ends a
    // composition in progress first, its text typed into the field (as a
    // page's own text box keeps it when it loses the focus), before the
    // press takes the focus from the field.
    void PressBegins(engine::Vec2 at);

    static EM_BOOL OnMouse(int type, const EmscriptenMouseEvent* e, void* self);
    static EM_BOOL OnWheel(int type, const EmscriptenWheelEvent* e, void* self);
    static EM_BOOL OnTouch(int type, const EmscriptenTouchEvent* e, void* self);
    static EM_BOOL OnKeyDown(int type, const EmscriptenKeyboardEvent* e, void* self);
    static EM_BOOL OnKeyPress(int type, const EmscriptenKeyboardEvent* e, void* self);
    static EM_BOOL OnResize(int type, const EmscriptenUiEvent* e, void* self);
    static EM_BOOL OnVisibility(int type, const EmscriptenVisibilityChangeEvent* e, void* self);
    static const char* OnBeforeUnload(int type, const void* reserved, void* self);

    enum class State { Loading, Running, Ended };
    State state_ = State::Loading;
    std::unique_ptr<engine::WebPlatform> platform_;
    std::unique_ptr<Session> session_;
    std::unique_ptr<engine::FrameLoop> loop_;
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE gl_ = 0;
    std::unique_ptr<engine::StbText> text_;
    std::unique_ptr<engine::GlDevice> device_;
    std::unique_ptr<engine::Painter> painter_;
    AdOverlay ads_;
    Typing typing_;
    TextEntry entry_{typing_, [this] {
                         if (engine::EventSystem* in = input()) in->QueueSubmit();
                     }};
    // The field the entry was last given to (compared, never followed).
    const engine::InputField* followed_ = nullptr;
    engine::Vec2 downAt_{};
    bool downOnField_ = false;
    PageInsets insets_;
    runner::RunnerHooks hooks_;
    PageLayout layout_;
    bool dragging_ = false;
    double lastDragY_ = 0.0;
    long touch_ = -1;
    // A second finger down with the first makes the two a pinch: the
    // pointer's press is cancelled (what it drew is taken back), and the
    // change of their distance zooms what lies under their middle until both
    // are lifted.
    long touch2_ = -1;
    bool pinching_ = false;
    engine::Vec2 touchAt_{};
    engine::Vec2 touch2At_{};
    float pinchDistance_ = 0.0f;
    double mouseX_ = 0.0;
    double mouseY_ = 0.0;
    bool gestured_ = false;
    double dueMs_ = 0.0;
    std::string lastScene_;
    bool firstDrawn_ = false;
    bool restArrived_ = false;
};

Page& Page::Get() {
    static Page page;
    return page;
}

engine::EventSystem* Page::input() { return session_ ? &session_->engine().input() : nullptr; }

void Page::Start() {
    const bool verbose = nekonazo_page_verbose() != 0;
    platform_ = std::make_unique<engine::WebPlatform>(kDataFolder, build_settings::kDesktopShareAddress, verbose);
    EmscriptenWebGLContextAttributes attrs;
    emscripten_webgl_init_context_attributes(&attrs);
    attrs.majorVersion = 1;
    attrs.minorVersion = 0;
    attrs.alpha = EM_FALSE;
    attrs.antialias = EM_FALSE;
    attrs.depth = EM_FALSE;
    attrs.stencil = EM_FALSE;
    gl_ = emscripten_webgl_create_context(kCanvas, &attrs);
    if (gl_ <= 0) {
        platform_->Error("cannot draw: this browser gives the page no WebGL");
    } else {
        emscripten_webgl_make_context_current(gl_);
        try {
            text_ = std::make_unique<engine::StbText>(engine::FontSource::File(kRegularFace),
                                                      engine::FontSource::File(kBoldFace));
            // The browser shows the canvas once the animation frame ends.
            device_ = std::make_unique<engine::GlDevice>(nullptr, [] {}, [this](int& w, int& h) {
                w = layout_.canvasWidth();
                h = layout_.canvasHeight();
            });
            painter_ = std::make_unique<engine::Painter>(*device_, *text_);
        } catch (const std::exception& e) {
            platform_->Error(std::string("cannot draw: ") + e.what());
            painter_.reset();
            device_.reset();
        }
    }
    nekonazo_page_install();
    Relayout();
    emscripten_set_mousedown_callback(kCanvas, this, EM_TRUE, OnMouse);
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, this, EM_TRUE, OnMouse);
    emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, this, EM_TRUE, OnMouse);
    emscripten_set_wheel_callback(kCanvas, this, EM_TRUE, OnWheel);
    emscripten_set_touchstart_callback(kCanvas, this, EM_TRUE, OnTouch);
    emscripten_set_touchmove_callback(kCanvas, this, EM_TRUE, OnTouch);
    emscripten_set_touchend_callback(kCanvas, this, EM_TRUE, OnTouch);
    emscripten_set_touchcancel_callback(kCanvas, this, EM_TRUE, OnTouch);
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, this, EM_TRUE, OnKeyDown);
    emscripten_set_keypress_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, this, EM_TRUE, OnKeyPress);
    emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_FALSE, OnResize);
    emscripten_set_visibilitychange_callback(this, EM_FALSE, OnVisibility);
    emscripten_set_beforeunload_callback(this, OnBeforeUnload);
    // The saved data is read before the game starts: the loop waits for it.
    platform_->storage().Load([this](bool ok, const std::string& why) {
        if (!ok) {
            platform_->StorageInMemory();
            platform_->Error("saved data is kept for this visit only: " + why);
        }
        Begin();
    });
    emscripten_set_main_loop_arg(Tick, this, 0, EM_FALSE);
}

void Page::Begin() {
    Options o;
    o.assets = kAssetsFolder;
    o.dataDir = kDataFolder;
    char lang[64] = {};
    nekonazo_page_language(lang, sizeof lang);
    o.language = LanguageFromLocale(lang);
    o.verbose = nekonazo_page_verbose() != 0;
    try {
        session_ = std::make_unique<Session>(o, nullptr, platform_.get());
        hooks_ = session_->RunnerHooks();
        // Until the rest of the assets is there only the boot and the title
        // may load; a load of another waits (Step holds the frames).
        session_->engine().SetSceneGate([this](const std::string& scene) {
            return restArrived_ || scene == game::kBootScene || scene == game::kFirstScene;
        });
        // The page's screen is the engine's before the first scene loads.
        loop_ = std::make_unique<engine::FrameLoop>(session_->engine(), *this);
        session_->Boot();
        lastScene_ = session_->engine().sceneName();
        state_ = State::Running;
    } catch (const std::exception& e) {
        platform_->Error(e.what());
        state_ = State::Ended;
    }
}

void Page::Tick(void* self) { static_cast<Page*>(self)->Step(); }

void Page::Step() {
    if (state_ != State::Running) return;
    // Game time is 1/60 s a frame: a faster display's extra frames are
    // skipped, a late one is not made up for beyond a few.
    const double now = emscripten_get_now();
    if (dueMs_ == 0.0 || now > dueMs_ + kFrameMs * 4) dueMs_ = now;
    if (now + kEarlyMs < dueMs_) return;
    dueMs_ += kFrameMs;
    // A scene whose files are still on their way: no frame runs (the fader
    // stays black) until they are there.
    const engine::Engine& eng = session_->engine();
    if (eng.sceneLoadPending() && !eng.SceneGateOpen(eng.pendingScene())) return;
    try {
        if (!loop_->Step()) End();
    } catch (const std::exception& e) {
        platform_->Error(e.what());
        End();
    }
}

void Page::End() {
    state_ = State::Ended;
    emscripten_cancel_main_loop();
    if (!session_) return;
    engine::Engine& eng = session_->engine();
    eng.ResumePersist();
    eng.prefs().Flush();
}

bool Page::Gather(engine::Engine&) {
    FollowFocus();
    return state_ == State::Running;
}

engine::ScreenShape Page::screen() const {
    // The whole page is the game's: nothing of the browser lies over it.
    const engine::IntRect v = layout_.screen();
    return {v.w, v.h, layout_.SafeArea(insets_)};
}

void Page::Show(engine::Engine& eng, bool sceneLoaded) {
    FollowFocus();
    if (eng.sceneName() != lastScene_) {
        lastScene_ = eng.sceneName();
        std::printf("nekonazo: scene %s at %.0f ms\n", lastScene_.c_str(), emscripten_get_now());
    }
    // The boot scene draws nothing; a scene loaded at the end of this frame
    // has not set up its screen yet.
    if (sceneLoaded || eng.sceneName() == game::kBootScene) return;
    Draw();
    if (!firstDrawn_ && eng.sceneName() == game::kFirstScene) {
        firstDrawn_ = true;
        std::printf("nekonazo: first title frame at %.0f ms\n", emscripten_get_now());
        nekonazo_page_fetch_rest();
    }
}

void Page::Draw() {
    if (gl_ <= 0 || !painter_) return;
    emscripten_webgl_make_context_current(gl_);
    // The canvas does not keep its pixels between frames: each is drawn whole.
    painter_->Draw(session_->engine(), layout_.screen());
    ads_.Draw(*painter_, session_->ads().Screen(), layout_.screen());
    device_->Present(painter_->Finish(engine::Repaint::Whole));
}

void Page::Relayout() {
    double cssW = 0.0;
    double cssH = 0.0;
    emscripten_get_element_css_size(kCanvas, &cssW, &cssH);
    layout_ = PageLayout(cssW, cssH, emscripten_get_device_pixel_ratio());
    emscripten_set_canvas_element_size(kCanvas, layout_.canvasWidth(), layout_.canvasHeight());
    double insets[4] = {};
    nekonazo_page_insets(insets);
    insets_ = {insets[0], insets[1], insets[2], insets[3]};
    if (painter_) painter_->Invalidate();
    if (followed_ != nullptr) FollowFocus();
}

bool Page::AdTakes(bool pressed, double cssX, double cssY) {
    if (!session_ || !session_->ads().Screen().fullScreenShowing()) return false;
    if (pressed) {
        const engine::Vec2 at = layout_.ToCanvas(cssX, cssY);
        if (ads_.HitsClose(static_cast<int>(at.x), static_cast<int>(at.y))) session_->ads().CloseFullScreen();
    }
    return true;
}

void Page::FirstGesture() {
    // Browsers let a page's sound play only after the player acted on it.
    if (gestured_) return;
    gestured_ = true;
    platform_->UnlockSound();
}

void Page::FollowFocus() {
    if (!session_) return;
    engine::InputField* field = session_->engine().input().focused();
    typing_.Follow(field);
    if (field == followed_) {
        if (field != nullptr) PlaceEntry(*field);
        return;
    }
    // A field focused by a finger still down gets the entry when it lifts.
    if (field != nullptr && touch_ >= 0) return;
    followed_ = field;
    entry_.Reset();
    if (field == nullptr) {
        nekonazo_entry_blur();
        return;
    }
    PlaceEntry(*field);
    nekonazo_entry_focus(0);
}

void Page::PlaceEntry(const engine::InputField& field) {
    const PageRect r = layout_.ToPage(engine::ScreenRectOf(session_->engine(), field.gameObject()));
    nekonazo_entry_place(r.x, r.y, r.w, r.h);
}

void Page::PressBegins(engine::Vec2 at) {
    downAt_ = at;
    downOnField_ = input()->FieldAt(at) != nullptr;
    if (!downOnField_ && entry_.composing()) nekonazo_entry_blur();
}

void Page::FocusEntryFromGesture(engine::Vec2 down) {
    engine::EventSystem* in = input();
    if (!downOnField_ || in == nullptr) return;
    downOnField_ = false;
    const engine::InputField* field = in->FieldAt(down);
    if (field == nullptr) return;
    PlaceEntry(*field);
    // Again even when it has the focus: the player may have put the
    // keyboard away.
    nekonazo_entry_focus(1);
}

EM_BOOL Page::OnMouse(int type, const EmscriptenMouseEvent* e, void* self) {
    Page& p = *static_cast<Page*>(self);
    engine::EventSystem* in = p.input();
    p.mouseX_ = e->targetX;
    p.mouseY_ = e->targetY;
    if (type == EMSCRIPTEN_EVENT_MOUSEDOWN) p.FirstGesture();
    if (in == nullptr || e->button != 0) return EM_FALSE;
    if (p.AdTakes(type == EMSCRIPTEN_EVENT_MOUSEDOWN, e->targetX, e->targetY)) return EM_TRUE;
    const engine::Vec2 at = p.layout_.ToScreen(e->targetX, e->targetY);
    switch (type) {
        case EMSCRIPTEN_EVENT_MOUSEDOWN:
            p.dragging_ = true;
            p.lastDragY_ = at.y;
            p.PressBegins(at);
            in->QueuePointerDown(at);
            return EM_TRUE;
        case EMSCRIPTEN_EVENT_MOUSEUP:
            if (!p.dragging_) return EM_FALSE;
            p.dragging_ = false;
            in->QueuePointerUp(at);
            p.FocusEntryFromGesture(p.downAt_);
            return EM_TRUE;
        case EMSCRIPTEN_EVENT_MOUSEMOVE:
            in->QueuePointerMove(at);
            if (p.dragging_ && at.y != p.lastDragY_) {
                // A drag scrolls in canvas units of the reference height.
                const float k = 1920.0f / static_cast<float>(std::max(p.layout_.screen().h, 1));
                in->QueueScroll(at, -(at.y - static_cast<float>(p.lastDragY_)) * k);
                p.lastDragY_ = at.y;
            }
            return EM_FALSE;
        default:
            return EM_FALSE;
    }
}

EM_BOOL Page::OnWheel(int, const EmscriptenWheelEvent* e, void* self) {
    Page& p = *static_cast<Page*>(self);
    engine::EventSystem* in = p.input();
    if (in == nullptr) return EM_FALSE;
    // About 120 a notch, as the window's wheel.
    double step = e->deltaY;
    if (e->deltaMode == DOM_DELTA_PIXEL) step *= 1.2;
    if (e->deltaMode == DOM_DELTA_LINE) step *= 40.0;
    if (e->deltaMode == DOM_DELTA_PAGE) step *= 1920.0;
    in->QueueWheel(p.layout_.ToScreen(e->mouse.targetX, e->mouse.targetY), static_cast<float>(step));
    return EM_TRUE;
}

EM_BOOL Page::OnTouch(int type, const EmscriptenTouchEvent* e, void* self) {
    Page& p = *static_cast<Page*>(self);
    if (type == EMSCRIPTEN_EVENT_TOUCHSTART) p.FirstGesture();
    engine::EventSystem* in = p.input();
    if (in == nullptr) return EM_TRUE;
    // The first finger is the pointer; a second one turns the two into a
    // pinch; others are not followed.
    const auto distance = [](engine::Vec2 a, engine::Vec2 b) { return std::hypot(a.x - b.x, a.y - b.y); };
    for (int i = 0; i < e->numTouches; ++i) {
        const EmscriptenTouchPoint& t = e->touches[i];
        if (!t.isChanged) continue;
        if (p.pinching_) {
            const bool first = t.identifier == p.touch_;
            if (!first && t.identifier != p.touch2_) continue;
            const engine::Vec2 now = p.layout_.ToScreen(t.targetX, t.targetY);
            (first ? p.touchAt_ : p.touch2At_) = now;
            if (type != EMSCRIPTEN_EVENT_TOUCHMOVE) {
                (first ? p.touch_ : p.touch2_) = -1;
                if (p.touch_ < 0 && p.touch2_ < 0) p.pinching_ = false;
            }
            continue;
        }
        if (type == EMSCRIPTEN_EVENT_TOUCHSTART && p.touch_ >= 0 && t.identifier != p.touch_) {
            p.touch2_ = t.identifier;
            p.touch2At_ = p.layout_.ToScreen(t.targetX, t.targetY);
            p.pinching_ = true;
            p.pinchDistance_ = distance(p.touchAt_, p.touch2At_);
            in->QueuePointerCancel(p.touchAt_);
            p.downOnField_ = false;
            continue;
        }
        if (p.touch_ < 0 && p.AdTakes(type == EMSCRIPTEN_EVENT_TOUCHSTART, t.targetX, t.targetY)) continue;
        const engine::Vec2 at = p.layout_.ToScreen(t.targetX, t.targetY);
        if (type == EMSCRIPTEN_EVENT_TOUCHSTART && p.touch_ < 0) {
            p.touch_ = t.identifier;
            p.touchAt_ = at;
            p.lastDragY_ = at.y;
            p.PressBegins(at);
            in->QueuePointerMove(at);
            in->QueuePointerDown(at);
        } else if (t.identifier == p.touch_ && type == EMSCRIPTEN_EVENT_TOUCHMOVE) {
            p.touchAt_ = at;
            in->QueuePointerMove(at);
            const float k = 1920.0f / static_cast<float>(std::max(p.layout_.screen().h, 1));
            in->QueueScroll(at, -(at.y - static_cast<float>(p.lastDragY_)) * k);
            p.lastDragY_ = at.y;
        } else if (t.identifier == p.touch_) {
            p.touch_ = -1;
            in->QueuePointerUp(at);
            if (type == EMSCRIPTEN_EVENT_TOUCHEND) p.FocusEntryFromGesture(p.downAt_);
            p.downOnField_ = false;
        }
    }
    if (p.pinching_ && type == EMSCRIPTEN_EVENT_TOUCHMOVE && p.touch_ >= 0 && p.touch2_ >= 0) {
        const float d = distance(p.touchAt_, p.touch2At_);
        if (p.pinchDistance_ >= 1.0f && d >= 1.0f) {
            in->QueuePinch({(p.touchAt_.x + p.touch2At_.x) / 2.0f, (p.touchAt_.y + p.touch2At_.y) / 2.0f},
                           d / p.pinchDistance_);
        }
        p.pinchDistance_ = d;
    }
    // No mouse events made up from the touches.
    return EM_TRUE;
}

EM_BOOL Page::OnKeyDown(int, const EmscriptenKeyboardEvent* e, void* self) {
    Page& p = *static_cast<Page*>(self);
    p.FirstGesture();
    if (p.input() == nullptr) return EM_FALSE;
    return p.entry().KeyDown(e->key, static_cast<int>(e->keyCode), e->ctrlKey || e->metaKey) ? EM_TRUE : EM_FALSE;
}

EM_BOOL Page::OnKeyPress(int, const EmscriptenKeyboardEvent* e, void* self) {
    Page& p = *static_cast<Page*>(self);
    if (p.input() == nullptr) return EM_FALSE;
    // While the entry has the focus the character comes as its input.
    const bool taken = p.entry().KeyPress(static_cast<char32_t>(e->charCode), e->ctrlKey || e->metaKey,
                                          nekonazo_entry_focused() != 0);
    return taken ? EM_TRUE : EM_FALSE;
}

void Page::Commit(const std::string& text) {
    FollowFocus();
    typing_.Commit(text);
}

void Page::Compose(const std::string& text) {
    FollowFocus();
    typing_.Compose(text);
}

EM_BOOL Page::OnResize(int, const EmscriptenUiEvent*, void* self) {
    static_cast<Page*>(self)->Relayout();
    return EM_FALSE;
}

EM_BOOL Page::OnVisibility(int, const EmscriptenVisibilityChangeEvent* e, void* self) {
    static_cast<Page*>(self)->SetShown(!e->hidden);
    return EM_FALSE;
}

void Page::RestArrived() {
    if (restArrived_) return;
    restArrived_ = true;
    std::printf("nekonazo: the rest of the game at %.0f ms\n", emscripten_get_now());
}

void Page::SetShown(bool shown) {
    // A hidden page gets no animation frames: the game goes to the
    // background at once (what the store holds is written and copied).
    if (!session_ || state_ != State::Running) return;
    engine::Engine& eng = session_->engine();
    if (!shown) {
        eng.Pause();
    } else if (eng.paused()) {
        eng.Resume();
        dueMs_ = 0.0;
    }
}

const char* Page::OnBeforeUnload(int, const void*, void* self) {
    Page& p = *static_cast<Page*>(self);
    if (p.session_) {
        p.session_->engine().ResumePersist();
        p.session_->engine().prefs().Flush();
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// For browser tests and benchmarks only: what the page shows, asked by name
// as the headless runner's commands name it (docs/automation.md), and the
// stand-in SDKs' answers set as its `ad-policy` sets them.

std::string Page::FindRect(const std::string& name) {
    if (!session_) return "";
    engine::Engine& eng = session_->engine();
    // The first active object of the name, depth first, as the runner's tap.
    const engine::GameObject* found = nullptr;
    eng.Walk(
        [&](engine::GameObject& o) {
            if (found == nullptr && o.name() == name && !o.pendingDestroy()) found = &o;
        },
        true);
    if (found == nullptr) return "";
    const PageRect r = layout_.ToPage(engine::ScreenRectOf(eng, *found));
    return nlohmann::json{{"x", r.x}, {"y", r.y}, {"w", r.w}, {"h", r.h}}.dump();
}

std::string Page::SceneName() const { return session_ ? session_->engine().sceneName() : ""; }

std::string Page::Dump() const { return session_ ? runner::DumpTree(session_->engine()).dump() : ""; }

bool Page::Idle() const {
    if (!session_) return false;
    return !session_->engine().sceneLoadPending() && !(hooks_.fading && hooks_.fading());
}

bool Page::SetAdPolicy(const std::string& kind, const std::string& outcome) {
    return hooks_.adPolicy && hooks_.adPolicy(kind, outcome);
}

std::string Page::Stats() const {
    nlohmann::json j{{"frame", session_ ? session_->engine().frame() : 0},
                     {"heapBytes", static_cast<double>(__builtin_wasm_memory_size(0)) * 65536.0},
                     {"heapInUse", static_cast<double>(mallinfo().uordblks)},
                     {"textureBytes", device_ ? device_->textureBytes() : 0},
                     {"textureBytesPeak", device_ ? device_->textureBytesPeak() : 0}};
    return j.dump();
}

}  // namespace

}  // namespace app

namespace {
// What a hook answers stays until the next call of it.
const char* Answer(std::string& keep, std::string text) {
    keep = std::move(text);
    return keep.c_str();
}
const char* Text(const char* s) { return s != nullptr ? s : ""; }
}  // namespace

// The page's own text entry hands its text over here.
extern "C" EMSCRIPTEN_KEEPALIVE void nekonazo_commit_text(const char* text) {
    app::Page::Get().Commit(text != nullptr ? text : "");
}

extern "C" EMSCRIPTEN_KEEPALIVE void nekonazo_compose_text(const char* text) {
    app::Page::Get().Compose(text != nullptr ? text : "");
}

// The text entry's events (app/web/page.js): a composition begun (0),
// changed (1) or ended (2) with `text`; the entry about to change; the entry
// changed, holding `value`. 1 when the page is to prevent the change / to
// empty the entry.
extern "C" EMSCRIPTEN_KEEPALIVE int nekonazo_entry_composition(int stage, const char* text) {
    app::TextEntry& entry = app::Page::Get().entry();
    const std::string t = Text(text);
    if (stage == 0) entry.CompositionStart();
    if (stage == 1) entry.CompositionUpdate(t);
    if (stage == 2) entry.CompositionEnd(t);
    return 0;
}

extern "C" EMSCRIPTEN_KEEPALIVE int nekonazo_entry_before_input(const char* type, int composing) {
    return app::Page::Get().entry().BeforeInput(Text(type), composing != 0) ? 1 : 0;
}

extern "C" EMSCRIPTEN_KEEPALIVE int nekonazo_entry_input(const char* type, const char* value, int composing) {
    return app::Page::Get().entry().Input(Text(type), Text(value), composing != 0) ? 1 : 0;
}

// The canvas's size, the pixel ratio or the safe area may have changed.
extern "C" EMSCRIPTEN_KEEPALIVE int nekonazo_page_relayout() {
    app::Page::Get().Relayout();
    return 0;
}

// The assets fetched after the title are in the file system.
extern "C" EMSCRIPTEN_KEEPALIVE int nekonazo_page_rest_arrived() {
    app::Page::Get().RestArrived();
    return 0;
}

// The page left for the browser's page cache (0) and back (1).
extern "C" EMSCRIPTEN_KEEPALIVE int nekonazo_page_shown(int shown) {
    app::Page::Get().SetShown(shown != 0);
    return 0;
}

// ---------------------------------------------------------------------------
// For browser tests and benchmarks only (README: the web build).

// {"x","y","w","h"}: the rectangle, in page units from the page's top left,
// where the pointer hits the first active object named `name`; "" when there
// is none.
extern "C" EMSCRIPTEN_KEEPALIVE const char* nekonazo_find(const char* name) {
    static std::string keep;
    return Answer(keep, app::Page::Get().FindRect(Text(name)));
}

// The active objects as the runner's `dump` gives them (docs/automation.md),
// as JSON; "" before the game runs.
extern "C" EMSCRIPTEN_KEEPALIVE const char* nekonazo_dump() {
    static std::string keep;
    return Answer(keep, app::Page::Get().Dump());
}

// The loaded scene's name; "" before the first.
extern "C" EMSCRIPTEN_KEEPALIVE const char* nekonazo_scene() {
    static std::string keep;
    return Answer(keep, app::Page::Get().SceneName());
}

// 1 when the fader is idle and no scene load is pending (what the runner's
// until-scene waits for besides the scene's name).
extern "C" EMSCRIPTEN_KEEPALIVE int nekonazo_idle() { return app::Page::Get().Idle() ? 1 : 0; }

// As the runner's `ad-policy KIND OUTCOME`: 1 when taken, 0 for an unknown
// kind or outcome.
extern "C" EMSCRIPTEN_KEEPALIVE int nekonazo_ad_policy(const char* kind, const char* outcome) {
    return app::Page::Get().SetAdPolicy(Text(kind), Text(outcome)) ? 1 : 0;
}

// {"frame", "heapBytes", "heapInUse", "textureBytes", "textureBytesPeak"}:
// the engine's frame, the WebAssembly memory's size and the bytes of it
// allocated now, the bytes of the textures alive now and the most they have
// been.
extern "C" EMSCRIPTEN_KEEPALIVE const char* nekonazo_stats() {
    static std::string keep;
    return Answer(keep, app::Page::Get().Stats());
}

// ---------------------------------------------------------------------------

int main() {
    app::Page::Get().Start();
    return 0;
}
