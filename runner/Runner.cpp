/*
 * Carries out script commands one after another against an engine. Run hands each command to
 * Execute, which checks the arguments, queues input or calls the engine, and for most commands
 * runs frames through Frame so that the effect is worked off. Faults of the script are thrown as
 * ScriptError with the line of the command and end the run. What depends on the window or the
 * build comes in through RunnerHooks; an empty hook leads to a plain fallback or to an error.
 */
#include "runner/Runner.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/prefs/Prefs.h"
#include "engine/scene/Resources.h"
#include "engine/scene/Registry.h"
#include "engine/scene/SceneLoader.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Ui.h"
#include "runner/Journal.h"

namespace runner {

namespace {
// Called before Execute indexes c.args, so a command with too few arguments ends in a message and
// not in a read past the vector.
void Arity(const Command& c, size_t min, size_t max) {
    if (c.args.size() < min || c.args.size() > max) {
        std::string want = min == max ? std::to_string(min) : std::to_string(min) + " to " + std::to_string(max);
        throw ScriptError(c.line, c.name + " takes " + want + " argument(s), got " + std::to_string(c.args.size()));
    }
}

// Both bounds are inclusive. The parse must end exactly at the end of the string, and from_chars
// takes neither leading blanks nor a plus sign, so "12x", " 5", "+5" and an empty string are
// refused. A value too large for the type comes back as an error in ec.
long long Integer(const Command& c, const std::string& s, long long min, long long max) {
    long long v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || p != s.data() + s.size() || v < min || v > max) {
        throw ScriptError(c.line, c.name + ": " + Quoted(s) + " is not a whole number from " + std::to_string(min) +
                                      " to " + std::to_string(max));
    }
    return v;
}

double Number(const Command& c, const std::string& s, const char* what = "a number of seconds") {
    size_t used = 0;
    double v = 0.0;
    try {
        v = std::stod(s, &used);
    } catch (const std::exception&) {
        // Makes the size test below fail for any text that is not empty.
        used = 0;
    }
    // An empty string has used equal to its size, 0, so it needs a test of its own. "3s" stops
    // after 1 of 2 characters, and "inf" and "nan" are read in full and fail only at isfinite.
    if (used != s.size() || s.empty() || !std::isfinite(v) || v < 0.0) {
        throw ScriptError(c.line, c.name + ": " + Quoted(s) + " is not " + what);
    }
    return v;
}

// Frames a `wait` may take before its game time is judged not to advance.
constexpr long long kWaitFrameCap = 10'000'000;

// Keeps very small values visible in messages: 0.0000001 comes out as 1e-07, where std::to_string
// would print 0.000000.
std::string Decimal(double v) {
    std::ostringstream s;
    s << v;
    return s.str();
}

namespace fs = std::filesystem;

// The folder a picture goes in must be one or one that can be made, and the
// file one that can be written. Returns the reason when not; makes the
// missing folders and tells whether the file is new.
std::string PrepareShot(const std::string& file, bool& created) {
    if (file.empty()) return "a file name is needed";
    const fs::path path(file);
    std::error_code ec;
    // A trailing slash is refused even when no such folder exists yet.
    if (file.back() == '/' || fs::is_directory(path, ec)) return QuotedPath(file) + " is a folder";
    const std::string cannot = "cannot write " + QuotedPath(file) + ": ";
    const fs::path folder = path.parent_path();
    // The nearest part of the folder's path that is there must be a folder.
    for (fs::path at = folder; !at.empty(); at = at.parent_path()) {
        if (fs::exists(at, ec)) {
            if (!fs::is_directory(at, ec)) return cannot + QuotedPath(at.string()) + " is not a folder";
            break;
        }
        // The parent of a root is the root itself, so the climb would not end without this. A
        // relative path ends by becoming empty.
        if (at == at.parent_path()) break;
    }
    // Reached only when nothing but folders was found in the way. The folder is empty for a bare
    // file name, which needs none made.
    if (!folder.empty() && !fs::is_directory(folder, ec)) {
        fs::create_directories(folder, ec);
        if (ec) return cannot + "cannot make the folder " + QuotedPath(folder.string()) + ": " + ec.message();
    }
    // Must be asked before the open below, which makes a missing file. The shot command uses the
    // answer to decide whether to remove the file after a failure.
    created = !fs::exists(path, ec);
    // Opening is the test of whether the file can be written. Without O_TRUNC a picture that is
    // already there keeps its content at this point.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return cannot + std::strerror(errno);
    ::close(fd);
    return "";
}
}  // namespace

std::string SceneProblem(engine::Engine& engine, const std::string& name) {
    const std::string none = "no scene named " + Quoted(name);
    if (name.find('/') != std::string::npos) return none + " (a scene name has no folder part)";
    // OneLine rewrites control characters and bytes that are not UTF-8, so any difference means
    // the name holds one of them.
    if (name.empty() || OneLine(name) != name) return none;
    std::error_code ec;
    if (!fs::is_regular_file(engine.resources().SceneFile(name), ec)) return none;
    try {
        // Called only for the SceneError it may throw; the result is not used.
        engine.loader().Describe(name);
    } catch (const engine::SceneError& e) {
        // A file without a scene in it (a template, say) is no scene; one
        // that is a scene but damaged is the loader's failure.
        if (e.field == "scene" && e.object.empty()) return Quoted(name) + " is not a scene (" + e.what() + ")";
        throw;
    }
    return "";
}

Runner::Runner(engine::Engine& engine, RunnerHooks hooks) : engine_(engine), hooks_(std::move(hooks)) {}

void Runner::Run(const std::vector<Command>& script) {
    for (const Command& c : script) {
        Execute(c);
        if (quit_) return;
    }
}

void Runner::RequireForeground(const Command& c) const {
    if (engine_.paused()) throw ScriptError(c.line, c.name + " while the application is in the background (resume first)");
}

// Checks the foreground for each single frame, so if the engine becomes paused in the middle of a
// loop of frames, the script stops with an error at the next one.
void Runner::Frame(const Command& c) {
    RequireForeground(c);
    if (hooks_.runFrame) {
        hooks_.runFrame();
    } else {
        engine_.RunFrame();
    }
}

engine::GameObject& Runner::Named(const Command& c, const std::string& name) const {
    // Depth-first, pre-order, children in order: the first active match.
    engine::GameObject* found = nullptr;
    // The walk goes on after a match, and the null test keeps the first one. Objects waiting to be
    // destroyed are passed over, so a popup that is closing is not picked again.
    engine_.Walk(
        [&](engine::GameObject& o) {
            if (found == nullptr && o.name() == name && !o.pendingDestroy()) found = &o;
        },
        true);
    if (found == nullptr) throw ScriptError(c.line, c.name + ": no active object named " + Quoted(name));
    return *found;
}

void Runner::Execute(const Command& c) {
    const std::string& n = c.name;
    if (n == "frames") {
        Arity(c, 1, 1);
        const long long count = Integer(c, c.args[0], 0, 100'000'000);
        // Frame checks this too, but "frames 0" runs none and would otherwise pass in the
        // background.
        RequireForeground(c);
        for (long long i = 0; i < count; ++i) Frame(c);
    } else if (n == "wait") {
        Arity(c, 1, 1);
        const double seconds = Number(c, c.args[0]);
        // The game time that the frame cap covers at the configured frame length: with 0.02 s a
        // frame, 10,000,000 frames make 200,000 s. A longer wait is refused now and not after all
        // those frames have run.
        const double longest = static_cast<double>(kWaitFrameCap) * engine_.config().frameSeconds;
        if (seconds > longest) {
            throw ScriptError(c.line, "wait: " + Quoted(c.args[0]) + " is longer than the longest wait, " +
                                          std::to_string(static_cast<long long>(longest)) + " s (" +
                                          std::to_string(kWaitFrameCap) + " frames)");
        }
        RequireForeground(c);
        const double start = engine_.time();
        long long guard = 0;
        // The small allowance covers rounding in the summed frame times. If a wait of 0.3 s stands
        // at 0.2999999995, it ends there and does not run one frame more.
        while (engine_.time() - start + 1e-7 < seconds) {
            // Ends the loop when game time stands still or advances too slowly, which the test
            // above could not notice.
            if (++guard > kWaitFrameCap) {
                throw ScriptError(c.line, "wait: game time advanced only " + Decimal(engine_.time() - start) + " s in " +
                                              std::to_string(kWaitFrameCap) + " frames (time scale " +
                                              Decimal(engine_.timeScale()) + ")");
            }
            Frame(c);
        }
    } else if (n == "until-scene") {
        Arity(c, 1, 2);
        // The limit is 600 frames when none is given. With 0 no frame runs and the command only
        // tests the present state.
        const long long max = c.args.size() > 1 ? Integer(c, c.args[1], 0, 100'000'000) : 600;
        RequireForeground(c);
        // The right name is not enough: a load still pending or a running fade also counts as not
        // reached, so the next command does not act under the cover. Without a fading hook no fade
        // is assumed.
        auto done = [&] {
            return engine_.sceneName() == c.args[0] && !engine_.sceneLoadPending() && !(hooks_.fading && hooks_.fading());
        };
        long long ran = 0;
        while (!done()) {
            // Tested after done and before the frame, so at most max frames run and the state
            // after the last one is still looked at.
            if (ran >= max) {
                throw ScriptError(c.line, "until-scene " + Quoted(c.args[0]) + ": not reached within " +
                                              std::to_string(max) + " frames (scene is " + Quoted(engine_.sceneName()) +
                                              ")");
            }
            Frame(c);
            ++ran;
        }
    } else if (n == "tap" || n == "press" || n == "release") {
        Arity(c, 1, 1);
        RequireForeground(c);
        engine::GameObject& target = Named(c, c.args[0]);
        engine::EventSystem& in = engine_.input();
        // Pointer events are addressed to a point on the screen; the direct ones further down are
        // queued for the object itself, wherever it is shown.
        if (hooks_.pointerTaps) {
            const engine::Vec2 p = engine::ScreenPointOf(engine_, target);
            in.QueuePointerMove(p);
            // The two negative tests let one sequence serve three commands: press queues the down,
            // release the up, and tap both in that order.
            if (n != "release") in.QueuePointerDown(p);
            if (n != "press") in.QueuePointerUp(p);
            Frame(c);
            return;
        }
        if (n != "release") in.QueueDirect(&target, engine::PointerEventKind::Down);
        if (n != "press") in.QueueDirect(&target, engine::PointerEventKind::Up);
        // Only tap queues a click on the direct path. A press followed by a release queues just
        // the down and the up.
        if (n == "tap") in.QueueDirect(&target, engine::PointerEventKind::Click);
        Frame(c);
    } else if (n == "tap-at") {
        Arity(c, 2, 2);
        RequireForeground(c);
        const auto x = static_cast<float>(Integer(c, c.args[0], -100000, 100000));
        const auto y = static_cast<float>(Integer(c, c.args[1], -100000, 100000));
        engine::EventSystem& in = engine_.input();
        // The move comes first so that the pointer is at the point before it goes down. All three
        // events are queued before the one frame runs.
        in.QueuePointerMove({x, y});
        in.QueuePointerDown({x, y});
        in.QueuePointerUp({x, y});
        Frame(c);
    } else if (n == "drag") {
        // Press at the first point, one frame per point after it with the
        // pointer moved there, the release at the last: a stroke on a surface
        // that draws, a pan of a zoomed picture, a drag of a list.
        if (c.args.size() < 4 || c.args.size() % 2 != 0 || c.args.size() > 2000) {
            throw ScriptError(c.line, "drag takes 2 to 1000 points (X Y pairs), got " + std::to_string(c.args.size()) +
                                          " argument(s)");
        }
        RequireForeground(c);
        // All points are read before the press is queued, so a bad number late in the list stops
        // the command without leaving the pointer down.
        std::vector<engine::Vec2> points;
        for (size_t i = 0; i < c.args.size(); i += 2) {
            points.push_back({static_cast<float>(Integer(c, c.args[i], -100000, 100000)),
                              static_cast<float>(Integer(c, c.args[i + 1], -100000, 100000))});
        }
        engine::EventSystem& in = engine_.input();
        in.QueuePointerMove(points[0]);
        in.QueuePointerDown(points[0]);
        Frame(c);
        for (size_t i = 1; i < points.size(); ++i) {
            in.QueuePointerMove(points[i]);
            // The release shares a frame with the last move. A drag over three points therefore
            // takes three frames: the press, a move, and a move with the release.
            if (i + 1 == points.size()) in.QueuePointerUp(points[i]);
            Frame(c);
        }
    } else if (n == "pinch") {
        Arity(c, 3, 3);
        RequireForeground(c);
        const auto x = static_cast<float>(Integer(c, c.args[0], -100000, 100000));
        const auto y = static_cast<float>(Integer(c, c.args[1], -100000, 100000));
        const double factor = Number(c, c.args[2], "a factor above 0 and at most 100");
        // Number lets 0 through and knows no upper bound, so both ends of the range are tested
        // here.
        if (!(factor > 0.0) || factor > 100.0) {
            throw ScriptError(c.line, "pinch: " + Quoted(c.args[2]) + " is not a factor above 0 and at most 100");
        }
        engine_.input().QueuePinch({x, y}, static_cast<float>(factor));
        Frame(c);
    } else if (n == "wheel") {
        Arity(c, 3, 3);
        RequireForeground(c);
        const auto x = static_cast<float>(Integer(c, c.args[0], -100000, 100000));
        const auto y = static_cast<float>(Integer(c, c.args[1], -100000, 100000));
        // A positive count scrolls up and changes its sign below: 3 is queued as -360 and -1 as
        // 120.
        const auto notches = static_cast<float>(Integer(c, c.args[2], -100, 100));
        engine::EventSystem& in = engine_.input();
        in.QueuePointerMove({x, y});
        // A notch away from the player (up) is -120, as the window gives it.
        in.QueueWheel({x, y}, -notches * 120.0f);
        Frame(c);
    } else if (n == "type") {
        Arity(c, 1, 1);
        RequireForeground(c);
        engine::InputField* field = engine_.input().FocusedOrFirstField();
        if (field == nullptr) throw ScriptError(c.line, "type: no active text-entry field");
        // The text goes straight to the field and no frame runs, unlike for the queued input
        // above. A script that needs the effect of a frame has to ask for one.
        field->SetTextFromTyping(c.args[0]);
    } else if (n == "compose") {
        Arity(c, 1, 1);
        RequireForeground(c);
        engine::InputField* field = engine_.input().FocusedOrFirstField();
        if (field == nullptr) throw ScriptError(c.line, "compose: no active text-entry field");
        field->SetComposition(c.args[0]);
    } else if (n == "submit") {
        Arity(c, 0, 0);
        RequireForeground(c);
        engine_.input().QueueSubmit();
        Frame(c);
    } else if (n == "pause") {
        Arity(c, 0, 0);
        if (engine_.paused()) throw ScriptError(c.line, "pause: already in the background");
        // No frame follows, since Frame refuses to run while the engine is paused.
        engine_.Pause();
    } else if (n == "resume") {
        Arity(c, 0, 0);
        if (!engine_.paused()) throw ScriptError(c.line, "resume: not in the background");
        // Has to come before Frame, which throws while the application is in the background.
        engine_.Resume();
        Frame(c);
    } else if (n == "ad-policy") {
        Arity(c, 2, 2);
        // A build without the hook gives the same message as an unknown kind or outcome.
        if (!hooks_.adPolicy || !hooks_.adPolicy(c.args[0], c.args[1])) {
            throw ScriptError(c.line, "ad-policy: unknown kind or outcome " + Quoted(c.args[0] + " " + c.args[1]));
        }
    } else if (n == "ad-event") {
        Arity(c, 1, 16);
        // Arity has made sure of at least one argument, so begin() + 1 is valid; an event without
        // further arguments gets an empty list.
        const std::vector<std::string> rest(c.args.begin() + 1, c.args.end());
        const std::string why = hooks_.adEvent ? hooks_.adEvent(c.args[0], rest) : "no advertisement SDK in this build";
        if (!why.empty()) throw ScriptError(c.line, "ad-event " + Quoted(c.args[0]) + ": " + why);
    } else if (n == "dump") {
        Arity(c, 0, 0);
        // Runs no frame and does not require the foreground, so the tree shows the state the last
        // command left, even while paused.
        engine_.Trace("dump", {{"scene", engine_.sceneName()}, {"tree", DumpTree(engine_)}});
    } else if (n == "prefs") {
        Arity(c, 0, 0);
        engine_.Trace("prefs", {{"values", engine_.prefs().Values()}});
    } else if (n == "load-scene") {
        Arity(c, 1, 1);
        RequireForeground(c);
        // Asked before the load so that a wrong name is reported with its script line. A damaged
        // scene file is not turned into a ScriptError but leaves as SceneError.
        if (const std::string why = SceneProblem(engine_, c.args[0]); !why.empty()) {
            throw ScriptError(c.line, "load-scene: " + why);
        }
        engine_.LoadSceneNow(c.args[0]);
        Frame(c);
    } else if (n == "shot") {
        Arity(c, 1, 1);
        if (!hooks_.shot) throw ScriptError(c.line, "shot: this build has no renderer");
        bool created = false;
        if (const std::string why = PrepareShot(c.args[0], created); !why.empty()) {
            throw ScriptError(c.line, "shot: " + why);
        }
        try {
            hooks_.shot(c.args[0]);
        } catch (...) {
            std::error_code ec;
            // Takes away the file PrepareShot made, so a failed shot leaves no empty picture; a
            // file that was there before stays. The error code form does not throw, which lets the
            // first exception go on.
            if (created) fs::remove(c.args[0], ec);
            throw;
        }
    } else if (n == "pref-set") {
        // Sets a stored value directly, for tests that start from a given
        // progress. An int when the value is a whole number, a string
        // otherwise.
        Arity(c, 2, 2);
        int v = 0;
        const std::string& s = c.args[1];
        auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
        // Only a value that is a number to its last character and fits an int is stored as one:
        // "12" is, while "12a", "+1", an empty value and "3000000000" become strings.
        if (ec == std::errc() && p == s.data() + s.size()) {
            engine_.prefs().SetInt(c.args[0], v);
        } else {
            engine_.prefs().SetString(c.args[0], s);
        }
    } else if (n == "quit") {
        Arity(c, 0, 0);
        // Execute returns normally, and Run stops when it sees the flag.
        quit_ = true;
    } else {
        throw ScriptError(c.line, "unknown command " + Quoted(n));
    }
}

}  // namespace runner
