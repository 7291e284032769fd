#include "app/Window.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <exception>
#include <functional>
#include <iostream>
#include <system_error>
#include <thread>

#include "BuildSettings.h"
#include "app/AdOverlay.h"
#include "app/Desktop.h"
#include "app/Letterbox.h"
#include "app/Session.h"
#include "app/Typing.h"
#include "game/Game.h"
#include "engine/core/FrameLoop.h"
#include "engine/platform/sdl/FirstFrameReport.h"
#include "engine/platform/sdl/ReadyMemory.h"
#include "engine/platform/sdl/RendererChoice.h"
#include "engine/platform/sdl/SdlPlatform.h"
#include "engine/prefs/Prefs.h"
#include "engine/render/PicturePrefetch.h"
#include "engine/platform/gl/GlDevice.h"
#include "engine/platform/sdl/SdlDevice.h"
#include "engine/platform/sdl/Fonts.h"
#include "engine/render/Painter.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Ui.h"
#include "runner/Journal.h"
#include "runner/Runner.h"
#include "runner/Script.h"

namespace app {

namespace {

constexpr double kFrameSeconds = 1.0 / 60.0;
// The smallest window: a phone screen of 360 density-independent units by
// 640, the size the advertisement spaces are made for (their labels spill
// out of them below it).
constexpr int kMinimumW = 360;
constexpr int kMinimumH = 640;

// Thrown out of a scripted run's frame when the player closed the window.
struct WindowClosed {};

// The frames before the first drawn one need no window: they run on a thread
// of their own while SDL opens the window, most of which is waiting for the
// display server and the window manager. No input comes before the window
// is there; the frame that is to be drawn first is left for the window to
// show. `noted` sees every frame shown, as the window's own Show does.
class BootFrames final : public engine::Backend {
public:
    BootFrames(engine::ScreenShape screen, std::function<void(engine::Engine&)> noted)
        : screen_(screen), noted_(std::move(noted)) {}
    bool Gather(engine::Engine&) override { return true; }
    engine::ScreenShape screen() const override { return screen_; }
    double Now() const override {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }
    void Show(engine::Engine& engine, bool sceneLoaded) override {
        noted_(engine);
        ++frames_;
        // The window draws neither the boot scene nor a frame that ended in
        // a scene load (see Window::Present).
        if (!sceneLoaded && engine.sceneName() != game::kBootScene) drawable_ = true;
    }
    void Pace() override {}
    // A boot that does not reach a drawn frame soon goes on in the window.
    bool done() const override { return drawable_ || frames_ >= kMostFrames; }
    // The last frame run is the first to be drawn.
    bool drawable() const { return drawable_; }

private:
    static constexpr int kMostFrames = 120;
    engine::ScreenShape screen_;
    std::function<void(engine::Engine&)> noted_;
    int frames_ = 0;
    bool drawable_ = false;
};

// The window's part of the frame loop: the player's input from SDL's events,
// the frame drawn in the window, 60 frames a second.
class Window final : public engine::Backend {
public:
    Window(const Options& options, std::ostream& err) : options_(options), err_(err) {}
    ~Window() override;
    int Run();

    bool Gather(engine::Engine& engine) override;
    void Show(engine::Engine& engine, bool sceneLoaded) override;
    void Pace() override;
    bool done() const override { return quit_; }
    double Now() const override;
    engine::ScreenShape screen() const override;

private:
    bool Open();
    // Chooses how to draw (options_.renderer); false when nothing can draw.
    bool OpenRenderer();
    void Relayout();
    // Handles every pending event; false when the player closed the window.
    bool PumpEvents();
    void HandleEvent(const SDL_Event& e);
    void Present();
    // The first picture is on screen: what was held back for it goes on.
    void FirstFrameShown();
    // Ends the run: what the store holds in memory reaches the disk, and
    // the journal is complete.
    void EndRun();
    // A quit option is met by what has been presented.
    bool QuitDue() const;
    // Keeps track of the scene shown, for QuitDue.
    void NoteScene(const engine::Engine& eng);
    // Boots the session and runs its frames up to the first drawn one on
    // bootThread_ (BootFrames), laid out for `screen`.
    void StartBootAhead(engine::ScreenShape screen);
    // Waits for it; true when it ran the frame that is drawn first, for the
    // screen the window has. Throws what the boot threw.
    bool FinishBootAhead();
    engine::Vec2 ToScreen(int x, int y) const;
    // The size of what is drawn in the window, in pixels.
    void DrawableSize(int& w, int& h) const;
    void FollowFocus();
    // What the window is now, as the desktop made it.
    bool FullScreen() const;
    void SetFullScreen(bool on);

    Options options_;
    std::ostream& err_;
    // The first screen's pictures, decoded while the window opens; dropped
    // once that screen is drawn.
    std::unique_ptr<engine::PicturePrefetch> prefetch_;
    // Memory for their textures, its pages touched while the window opens.
    engine::ReadyMemory ready_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* sdl_ = nullptr;
    // Drawing with OpenGL ES 2 (--renderer gl): its context, instead of sdl_.
    SDL_GLContext gl_ = nullptr;
    // Drawing on the processor into the window's own pixels, which it keeps
    // between frames: only what changed is drawn and sent to the display.
    bool software_ = false;
    std::unique_ptr<engine::SdlPlatform> platform_;
    std::unique_ptr<runner::Journal> journal_;
    std::unique_ptr<Session> session_;
    std::unique_ptr<engine::Fonts> fonts_;
    std::unique_ptr<engine::DrawDevice> device_;
    std::unique_ptr<engine::Painter> painter_;
    Typing typing_;
    AdOverlay ads_;
    SDL_Rect viewport_{};
    bool quit_ = false;
    bool minimised_ = false;
    // Full screen made by moving and sizing the window itself, where nothing
    // on the desktop does it (see DesktopDoesFullScreen), and the place and
    // size it had before.
    bool coversScreen_ = false;
    SDL_Rect windowed_{};
    bool dragging_ = false;
    bool textInput_ = false;
    long long presented_ = 0;
    // The frame was drawn (Present ran): Pace holds it to 60 a second.
    bool paceDue_ = false;
    std::string lastScene_;
    uint64_t sceneFrame_ = 0;
    // The boot's frames, run while the window opens (StartBootAhead).
    bool bootAhead_ = false;
    std::thread bootThread_;
    std::exception_ptr bootError_;
    bool bootDrawable_ = false;
    engine::ScreenShape bootScreen_{};
    engine::IntRect bootViewport_{};
    // When the next frame is due on the clock (Now); 0 before the first.
    double nextFrame_ = 0.0;
};

Window::~Window() {
    if (bootThread_.joinable()) bootThread_.join();
    if (painter_) painter_->UsePrefetch(nullptr);
    ready_.Release();
    prefetch_.reset();
    painter_.reset();
    device_.reset();
    fonts_.reset();
    session_.reset();
    platform_.reset();
    if (sdl_ != nullptr) SDL_DestroyRenderer(sdl_);
    if (gl_ != nullptr) SDL_GL_DeleteContext(gl_);
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    SDL_Quit();
}

bool Window::Open() {
    // Before SDL allocates anything.
    engine::ReadyMemory::Install();
    // Decoding the first screen's pictures takes about as long as SDL takes
    // to open the window: both at once, the decoding in a child process, for
    // until the window system is open the program keeps to one thread (see
    // PicturePrefetch). The boot scene draws nothing; the first scene drawn
    // is the one it hands over to.
    const std::string first = options_.scene.empty() ? game::kFirstScene : options_.scene;
    prefetch_ = std::make_unique<engine::PicturePrefetch>(
        [assets = options_.assets, first] { return engine::ScenePictures(assets, first); },
        engine::PicturePrefetch::InChildProcess{});
    SDL_SetHint(SDL_HINT_IME_SHOW_UI, "1");
    SDL_SetHint(SDL_HINT_IME_SUPPORT_EXTENDED_TEXT, "1");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // Sound is set up when something is first played (DeferredAudio).
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        err_ << "nekonazo: cannot open a window: " << SDL_GetError() << "\n"
             << "  Is there a display? Without one, run the game headless:\n"
             << "    build/nekonazo --headless --script FILE\n"
             << "  or inside a virtual display: xvfb-run build/nekonazo\n";
        return false;
    }
    int w = options_.windowW;
    int h = options_.windowH;
    if (w <= 0 || h <= 0) {
        // Portrait, as tall as fits comfortably on the desktop.
        SDL_Rect usable{0, 0, 1280, 1024};
        SDL_GetDisplayUsableBounds(0, &usable);
        h = std::clamp(usable.h * 85 / 100, kMinimumH, 1920);
        w = h * 9 / 16;
    }
    // The window system is open: threads may start. The fonts load, the
    // memory for the first screen's textures is made ready and the boot's
    // frames run while the window opens.
    fonts_ = std::make_unique<engine::Fonts>();
    const std::vector<size_t> pictures = prefetch_->readyBytes();
    ready_.Prepare(pictures, prefetch_->MapReady());
    platform_ = std::make_unique<engine::SdlPlatform>(options_.mute, options_.verbose,
                                                      build_settings::kDesktopShareAddress);
    if (!options_.journal.empty()) {
        journal_ = std::make_unique<runner::Journal>(options_.journal);
        if (!journal_->ok()) {
            err_ << "nekonazo: cannot write the journal " << options_.journal << "\n";
            return false;
        }
    }
    session_ = std::make_unique<Session>(options_, journal_.get(), platform_.get());
    // A scripted run keeps the runner's order of things: its frames start
    // once the window is there.
    if (options_.script.empty()) {
        const engine::IntRect v = Letterbox(w, h);
        bootViewport_ = v;
        StartBootAhead({v.w, v.h,
                        engine::Rect{0.0f, 0.0f, static_cast<float>(v.w), static_cast<float>(v.h)}});
    }
    engine::RendererWish wish = engine::RendererWish::Auto;
    engine::ParseRendererWish(options_.renderer, wish);
    const Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | engine::PrepareWindow(wish);
    window_ = SDL_CreateWindow("ねこ謎 nekonazo", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
    if (window_ == nullptr) {
        err_ << "nekonazo: cannot open a window: " << SDL_GetError() << "\n";
        return false;
    }
    // A smaller window is made this size (SDL enlarges it), and the window
    // manager keeps the player from shrinking it further.
    SDL_SetWindowMinimumSize(window_, kMinimumW, kMinimumH);
    // Full screen is asked for once the window is there, in the same way as
    // F11 asks for it, so that F11 can also leave it.
    if (options_.fullscreen) SetFullScreen(true);
    if (!OpenRenderer()) {
        err_ << "nekonazo: cannot draw in the window: " << SDL_GetError() << "\n";
        return false;
    }
    if (gl_ != nullptr) {
        try {
            SDL_Window* w = window_;
            device_ = std::make_unique<engine::GlDevice>(
                [](const char* name) { return SDL_GL_GetProcAddress(name); }, [w] { SDL_GL_SwapWindow(w); },
                [w](int& dw, int& dh) { SDL_GL_GetDrawableSize(w, &dw, &dh); });
        } catch (const std::runtime_error& e) {
            err_ << "nekonazo: cannot draw with OpenGL ES: " << e.what() << "\n";
            return false;
        }
    } else {
        device_ = std::make_unique<engine::SdlDevice>(sdl_, software_ ? window_ : nullptr);
    }
    painter_ = std::make_unique<engine::Painter>(*device_, *fonts_);
    painter_->UsePrefetch(prefetch_.get());
    Relayout();
    return true;
}

bool Window::OpenRenderer() {
    engine::RendererWish wish = engine::RendererWish::Auto;
    engine::ParseRendererWish(options_.renderer, wish);
    const engine::OpenedRenderer opened = engine::OpenRenderer(window_, wish);
    sdl_ = opened.renderer;
    gl_ = opened.gl;
    software_ = opened.surface;
    return sdl_ != nullptr || gl_ != nullptr;
}

void Window::DrawableSize(int& w, int& h) const {
    if (gl_ != nullptr) {
        SDL_GL_GetDrawableSize(window_, &w, &h);
    } else {
        SDL_GetRendererOutputSize(sdl_, &w, &h);
    }
}

void Window::Relayout() {
    int w = 0;
    int h = 0;
    DrawableSize(w, h);
    const engine::IntRect v = Letterbox(w, h);
    viewport_ = SDL_Rect{v.x, v.y, v.w, v.h};
}

engine::ScreenShape Window::screen() const {
    // A desktop window has nothing over the game: all of it is safe.
    return {viewport_.w, viewport_.h,
            engine::Rect{0.0f, 0.0f, static_cast<float>(viewport_.w), static_cast<float>(viewport_.h)}};
}

double Window::Now() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

engine::Vec2 Window::ToScreen(int x, int y) const {
    // Window coordinates to drawable pixels (they differ on high-density
    // screens), then to the game's screen inside the letterbox.
    int ww = 0;
    int wh = 0;
    int dw = 0;
    int dh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    DrawableSize(dw, dh);
    const float sx = ww > 0 ? static_cast<float>(dw) / static_cast<float>(ww) : 1.0f;
    const float sy = wh > 0 ? static_cast<float>(dh) / static_cast<float>(wh) : 1.0f;
    return {static_cast<float>(x) * sx - static_cast<float>(viewport_.x),
            static_cast<float>(y) * sy - static_cast<float>(viewport_.y)};
}

void Window::FollowFocus() {
    engine::InputField* field = session_->engine().input().focused();
    typing_.Follow(field);
    if (field != nullptr && !textInput_) {
        SDL_StartTextInput();
        textInput_ = true;
    } else if (field == nullptr && textInput_) {
        SDL_StopTextInput();
        textInput_ = false;
    }
    if (field != nullptr) {
        // The input method's candidate window opens at the field.
        SDL_Rect r = engine::ToSdl(painter_->focusRect());
        SDL_SetTextInputRect(&r);
    }
}

void Window::HandleEvent(const SDL_Event& e) {
    engine::Engine& eng = session_->engine();
    engine::EventSystem& in = eng.input();
    switch (e.type) {
        case SDL_QUIT:
            quit_ = true;
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) Relayout();
            // The display lost what the window showed: draw it whole again.
            if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                e.window.event == SDL_WINDOWEVENT_RESTORED) {
                painter_->Invalidate();
            }
            // The game goes to the background when the player can no longer
            // see it: the window minimised, or taken off the screen (SDL
            // reports that as minimised too). It comes back, once, when the
            // window is shown again, restored or maximised. A lost focus is
            // not a pause: on a desktop the game stays in sight beside the
            // window the player turned to, and goes on (music, animations)
            // as it would on a phone's split screen.
            if (e.window.event == SDL_WINDOWEVENT_MINIMIZED && !eng.paused()) {
                minimised_ = true;
                eng.Pause();
            }
            if ((e.window.event == SDL_WINDOWEVENT_RESTORED || e.window.event == SDL_WINDOWEVENT_SHOWN ||
                 e.window.event == SDL_WINDOWEVENT_MAXIMIZED) &&
                minimised_) {
                minimised_ = false;
                eng.Resume();
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
            // A full-screen ad takes every press; only its close button acts.
            if (session_->ads().Screen().fullScreenShowing()) {
                int dw = 0;
                int dh = 0;
                int ww = 0;
                int wh = 0;
                DrawableSize(dw, dh);
                SDL_GetWindowSize(window_, &ww, &wh);
                const int x = ww > 0 ? e.button.x * dw / ww : e.button.x;
                const int y = wh > 0 ? e.button.y * dh / wh : e.button.y;
                if (ads_.HitsClose(x, y)) session_->ads().CloseFullScreen();
                break;
            }
            if (e.button.button == SDL_BUTTON_LEFT) {
                dragging_ = true;
                in.QueuePointerDown(ToScreen(e.button.x, e.button.y));
            }
            break;
        case SDL_MOUSEBUTTONUP:
            if (session_->ads().Screen().fullScreenShowing() && !dragging_) break;
            if (e.button.button == SDL_BUTTON_LEFT) {
                dragging_ = false;
                in.QueuePointerUp(ToScreen(e.button.x, e.button.y));
            }
            break;
        case SDL_MOUSEMOTION: {
            const engine::Vec2 p = ToScreen(e.motion.x, e.motion.y);
            in.QueuePointerMove(p);
            if (dragging_ && e.motion.yrel != 0) {
                // Drag scrolls in canvas units of the reference height.
                const float k = 1920.0f / static_cast<float>(std::max(viewport_.h, 1));
                in.QueueScroll(p, -static_cast<float>(e.motion.yrel) * k);
            }
            break;
        }
        case SDL_MOUSEWHEEL: {
            int x = 0;
            int y = 0;
            SDL_GetMouseState(&x, &y);
            in.QueueWheel(ToScreen(x, y), -static_cast<float>(e.wheel.y) * 120.0f);
            break;
        }
        case SDL_TEXTINPUT:
            typing_.Commit(e.text.text);
            break;
        case SDL_TEXTEDITING:
            typing_.Compose(e.edit.text);
            break;
        case SDL_TEXTEDITING_EXT:
            typing_.Compose(e.editExt.text != nullptr ? e.editExt.text : "");
            SDL_free(e.editExt.text);
            break;
        case SDL_KEYDOWN: {
            const SDL_Keycode k = e.key.keysym.sym;
            if (k == SDLK_F11 && e.key.repeat == 0) {
                SetFullScreen(!FullScreen());
            } else if (in.focused() != nullptr && !typing_.composing()) {
                if (k == SDLK_BACKSPACE) typing_.Backspace();
                if (k == SDLK_RETURN || k == SDLK_KP_ENTER) {
                    typing_.Finish();
                    in.QueueSubmit();
                }
                if (k == SDLK_F6) typing_.SetMode(Typing::Mode::Hiragana);
                if (k == SDLK_F7) typing_.SetMode(Typing::Mode::Katakana);
                if (k == SDLK_F10) typing_.SetMode(Typing::Mode::Latin);
                if (k == SDLK_a && (e.key.keysym.mod & KMOD_CTRL) != 0) typing_.SelectAll();
            }
            break;
        }
        default:
            break;
    }
}

bool Window::FullScreen() const {
    return coversScreen_ || (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
}

void Window::SetFullScreen(bool on) {
    // Where the desktop does it, SDL asks for it and the window manager's
    // answer comes back as size events. Without anything that does it, SDL
    // would take the window for the whole screen while the display leaves it
    // as it was; the window is then moved and sized here, and the display's
    // answer comes back in the same size events. Either way the layout
    // follows those events, never what was asked.
    if (coversScreen_ || !DesktopDoesFullScreen(window_)) {
        if (on == coversScreen_) return;
        if (on) {
            SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
            SDL_GetWindowSize(window_, &windowed_.w, &windowed_.h);
            SDL_Rect screen{0, 0, windowed_.w, windowed_.h};
            SDL_GetDisplayBounds(std::max(SDL_GetWindowDisplayIndex(window_), 0), &screen);
            SDL_SetWindowPosition(window_, screen.x, screen.y);
            SDL_SetWindowSize(window_, screen.w, screen.h);
        } else {
            SDL_SetWindowSize(window_, windowed_.w, windowed_.h);
            SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
        }
        coversScreen_ = on;
        return;
    }
    SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

bool Window::PumpEvents() {
    SDL_Event e;
    for (;;) {
        while (SDL_PollEvent(&e) != 0) HandleEvent(e);
        // In the background no frame runs and nothing is drawn: wait for the
        // window to come back, then take what came with it (it may have gone
        // again) before a frame runs.
        if (quit_ || !session_->engine().paused()) break;
        if (SDL_WaitEvent(&e) != 0) HandleEvent(e);
    }
    return !quit_;
}

void Window::Present() {
    // The boot scene shows nothing: its frames are not drawn.
    if (session_->engine().sceneName() == game::kBootScene) return;
    const engine::IntRect viewport = engine::FromSdl(viewport_);
    painter_->Draw(session_->engine(), viewport);
    ads_.Draw(*painter_, session_->ads().Screen(), viewport);
    // A frame that looks like the last one is not sent again.
    const std::span<const engine::IntRect> drawn =
        painter_->Finish(software_ ? engine::Repaint::Changed : engine::Repaint::Whole);
    // The picture memory a scene holds, once its first frame is drawn.
    if (options_.verbose && painter_->sceneStarted()) {
        session_->engine().Log(painter_->DecodedPicturesLine(session_->engine().sceneName()));
    }
    if (!drawn.empty()) {
        device_->Present(drawn);
        // The first title frame is on screen: when, for a benchmark that asks.
        if (session_->engine().sceneName() == game::kFirstScene) engine::ReportFirstFramePresented();
    }
    if (++presented_ == 1) FirstFrameShown();
    paceDue_ = true;
}

void Window::Pace() {
    // Only a frame drawn is held to the pace: the boot scene's frames and a
    // frame that ends in a scene load go on to the next at once.
    if (!paceDue_ || quit_) return;
    paceDue_ = false;
    // Game time is 1/60 s a frame: hold that pace whatever the display's
    // refresh (a blocking present only shortens the wait), asleep.
    const double now = Now();
    if (nextFrame_ == 0.0 || now > nextFrame_ + kFrameSeconds * 4) nextFrame_ = now;
    nextFrame_ += kFrameSeconds;
    if (now < nextFrame_) std::this_thread::sleep_for(std::chrono::duration<double>(nextFrame_ - now));
}

void Window::FirstFrameShown() {
    // What the first screen did not draw is decoded again when it is.
    painter_->UsePrefetch(nullptr);
    // The ready memory's thread reads the prefetched pictures: it ends first.
    ready_.Release();
    prefetch_.reset();
    // The next frame writes what the frames before the picture wrote.
    session_->engine().ResumePersist();
    // The sound device opens: now if the first frame played something.
    platform_->sound().AllowOpening();
}

void Window::EndRun() {
    engine::Engine& eng = session_->engine();
    eng.ResumePersist();
    eng.prefs().Flush();
    if (journal_) journal_->Flush();
}

bool Window::Gather(engine::Engine&) {
    if (!PumpEvents()) return false;
    FollowFocus();
    return true;
}

void Window::Show(engine::Engine& eng, bool sceneLoaded) {
    FollowFocus();
    NoteScene(eng);
    // A scene loaded at the end of this frame has not run a frame of its own:
    // its screen is not set up yet, and the last picture stays until it is.
    if (!sceneLoaded) Present();
    if (QuitDue()) quit_ = true;
}

void Window::NoteScene(const engine::Engine& eng) {
    if (eng.sceneName() != lastScene_) {
        lastScene_ = eng.sceneName();
        sceneFrame_ = eng.frame() - 1;
    }
}

void Window::StartBootAhead(engine::ScreenShape screen) {
    bootAhead_ = true;
    bootScreen_ = screen;
    auto boot = [this] {
        try {
            engine::Engine& eng = session_->engine();
            // The frames before the first picture leave their writes to the
            // store to the frame after it: no durable write delays the picture.
            eng.PutOffPersist();
            BootFrames frames(bootScreen_, [this](engine::Engine& e) { NoteScene(e); });
            engine::FrameLoop loop(eng, frames);
            session_->Boot();
            lastScene_ = eng.sceneName();
            sceneFrame_ = 0;
            loop.Run();
            bootDrawable_ = frames.drawable();
            // The first frame's banner labels, drawn while the window opens.
            if (bootDrawable_) ads_.RenderAhead(*fonts_, session_->ads().Screen(), bootViewport_);
        } catch (...) {
            bootError_ = std::current_exception();
        }
    };
    try {
        bootThread_ = std::thread(boot);
    } catch (const std::system_error&) {
        // Without a thread, here and now.
        boot();
    }
}

bool Window::FinishBootAhead() {
    if (bootThread_.joinable()) bootThread_.join();
    if (bootError_) std::rethrow_exception(bootError_);
    // Laid out for another screen than the window turned out to have: the
    // next frame, laid out for the window's, is the first drawn.
    return bootDrawable_ && screen() == bootScreen_;
}

bool Window::QuitDue() const {
    const engine::Engine& eng = session_->engine();
    if (options_.quitAfterFrames >= 0 && presented_ >= options_.quitAfterFrames) return true;
    // The scene was loaded at the end of frame sceneFrame_; its screen is set
    // up in the frame after, which has now been presented.
    return !options_.quitOnScene.empty() && eng.sceneName() == options_.quitOnScene && eng.frame() > sceneFrame_ + 1;
}

int Window::Run() {
    if (!Open()) return 1;
    try {
        // The boot ran ahead while the window opened (StartBootAhead).
        if (bootAhead_) {
            // While the boot's frames end, the window's memory comes in.
            device_->PrepareTarget();
            const bool drawable = FinishBootAhead();
            engine::FrameLoop loop(session_->engine(), *this);
            // The frame the boot left is drawn now, as its Show would have.
            if (drawable) {
                Show(session_->engine(), false);
                Pace();
            }
            loop.Run();
            EndRun();
            return 0;
        }
        // A scripted run: the frames start here, and keep the runner's rule,
        // every frame's writes on disk at its end. The window's screen is the
        // engine's before the first scene loads.
        engine::FrameLoop loop(session_->engine(), *this);
        session_->Boot();
        lastScene_ = session_->engine().sceneName();
        sceneFrame_ = 0;
        if (!options_.script.empty()) {
            std::string text;
            std::string why;
            if (!runner::ReadScriptFile(options_.script, text, why)) {
                err_ << "nekonazo: "
                     << runner::OneLine("cannot read the script " + runner::QuotedPath(options_.script) + ": " + why)
                     << "\n";
                return 2;
            }
            runner::RunnerHooks hooks = session_->RunnerHooks();
            // The player closing the window ends the script's run too.
            hooks.runFrame = [&loop] {
                if (!loop.Step()) throw WindowClosed{};
            };
            hooks.pointerTaps = true;
            runner::Runner run(session_->engine(), hooks);
            try {
                run.Run(runner::ParseScript(text));
            } catch (const WindowClosed&) {
            }
            EndRun();
            return 0;
        }
        loop.Run();
        EndRun();
        return 0;
    } catch (const runner::ScriptError& e) {
        EndRun();
        err_ << "nekonazo: " << e.what() << "\n";
        return 2;
    } catch (const std::exception& e) {
        EndRun();
        err_ << "nekonazo: " << e.what() << "\n";
        return 1;
    }
}

}  // namespace

int RunWindow(const Options& options, std::ostream& err) {
    Window w(options, err);
    return w.Run();
}

}  // namespace app
