#pragma once
// What a face of the program gives the frame loop (engine/core/FrameLoop.h):
// the headless runner, the desktop window and the browser page each have one.
// Once a frame the loop asks it for what happened, has the engine run the
// frame, and asks it to show the frame and to wait for the next one. What the
// engine itself asks of the system (log, errors, addresses, sound) is the
// Platform (engine/platform/Platform.h); a face gives both.

namespace engine {

class Engine;

class Backend {
public:
    virtual ~Backend() = default;

    // Takes into the engine what happened since the last frame: pointer,
    // wheel, keys and typing (queued on its EventSystem), a new size or safe
    // area of the drawing target (its DeviceInfo), the system sending the
    // program to the background and back (Pause, Resume). May wait while the
    // program is in the background. False when the player has quit: no
    // frame runs.
    virtual bool Gather(Engine& engine) = 0;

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
