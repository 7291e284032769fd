#pragma once
// What a face of the program gives the frame loop (engine/core/FrameLoop.h):
// the headless runner, the desktop window and the browser page each have one.
// Once a frame the loop asks it for what happened, has the engine run the
// frame, and asks it to show the frame and to wait for the next one. What the
// engine itself asks of the system (log, errors, addresses, sharing, sound,
// the durability of saved data) is the Platform (engine/platform/Platform.h);
// a face gives both.

#include "engine/core/Math.h"

namespace engine {

class Engine;

// The game's screen on a face's drawing target: its size in pixels and its
// safe area (pixels, origin bottom-left). A zero size: the face has no
// target of its own, and the engine keeps the screen it was made with.
struct ScreenShape {
    int width = 0;
    int height = 0;
    Rect safeArea{};
    bool none() const { return width <= 0 || height <= 0; }
    friend bool operator==(const ScreenShape&, const ScreenShape&) = default;
};

class Backend {
public:
    virtual ~Backend() = default;

    // Takes into the engine what happened since the last frame: pointer,
    // wheel, keys and typing (queued on its EventSystem), the system sending
    // the program to the background and back (Pause, Resume). May wait
    // while the program is in the background. False when the player has
    // quit: no frame runs.
    virtual bool Gather(Engine& engine) = 0;

    // The drawing target's screen as it is now; the loop hands a change to
    // the engine (its DeviceInfo) before the next frame runs.
    virtual ScreenShape screen() const { return {}; }

    // Seconds on the face's clock: a steady clock for the window, the page's
    // clock in a browser, the scripted time (frames times the frame step) in
    // the headless runner. Only differences mean anything.
    virtual double Now() const = 0;

    // What the frame that has just run looks like, drawn on the face's
    // target (nothing where there is none). `sceneLoaded`: the frame ended
    // by loading a scene, which has not run a frame of its own yet.
    virtual void Show(Engine& engine, bool sceneLoaded) = 0;

    // Until the next frame is due (at once where something else paces the
    // frames: a script, or a browser's animation frames).
    virtual void Pace() = 0;

    // True once the face wants no more frames (a quit option met); the loop
    // then stops as if the player had quit.
    virtual bool done() const { return false; }
};

}  // namespace engine
