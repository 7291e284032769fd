#pragma once
// Runs a script against an engine: the commands of docs/automation.md.

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "runner/Script.h"

namespace runner {

struct RunnerHooks {
    // Runs one frame; empty runs the engine's frame alone (headless). The
    // window also draws and presents it.
    std::function<void()> runFrame;
    // True in the window: taps by name go through the real pointer path, at
    // the centre of the named object.
    bool pointerTaps = false;
    // True while a scene change is covered (the black-out fader is busy).
    std::function<bool()> fading;
    // Renders the current frame to a PNG; empty where the build has no renderer.
    std::function<void(const std::string& file)> shot;
    // ad-policy KIND OUTCOME; returns false for an unknown kind or outcome.
    std::function<bool(const std::string& kind, const std::string& outcome)> adPolicy;
    // ad-event NAME ARGS...; returns an empty string when raised, else the reason.
    std::function<std::string(const std::string& name, const std::vector<std::string>& args)> adEvent;
};

// Why `name` names no scene of the asset folder: not a plain name, no such
// file, or a file with no scene in it (a template, say); empty when it names
// one. A scene file that cannot be read or holds bad objects is not judged
// here: its load throws SceneError.
std::string SceneProblem(engine::Engine& engine, const std::string& name);

class Runner {
public:
    Runner(engine::Engine& engine, RunnerHooks hooks);
    // Runs every command; throws ScriptError for a fault of the script.
    // Returns normally at the end or at `quit`.
    void Run(const std::vector<Command>& script);

private:
    void Execute(const Command& c);
    void Frame(const Command& c);
    void RequireForeground(const Command& c) const;
    engine::GameObject& Named(const Command& c, const std::string& name) const;

    engine::Engine& engine_;
    RunnerHooks hooks_;
    bool quit_ = false;
};

}  // namespace runner
