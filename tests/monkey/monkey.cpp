// The monkey: the whole game in-process from an empty data folder, driven for
// many frames by random input (taps on controls and on screen points, typing,
// submits, pauses, advertisement events and policies), checking after every
// frame that nothing threw and that the saved progress and the scene flow
// keep their rules:
//
//   - once "Init" is set, "OpenStage" lies between 1 and "MaxStage";
//   - "OpenStage" never falls, neither between frames nor in any write;
//   - a hint flag ("HintFirstOpen_N", "HintSecondOpen_N") once 1 stays 1;
//   - after the boot's first load of "TitleScene", every scene load comes
//     through the fader: the fader was busy at the end of the frame before;
//   - the fader never stays busy for long (a stuck fader locks every tap).
//
// Usage: monkey [--frames N] [--seed S]. The seed is printed first; the same
// seed replays the same run (the game's own random numbers are seeded from it).

#include <execinfo.h>
#include <signal.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <deque>
#include <exception>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/Options.h"
#include "app/Session.h"
#include "boot/BlackOutController.h"
#include "engine/core/Engine.h"
#include "engine/prefs/Prefs.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Ui.h"
#include "input/ClickEvent.h"
#include "screens/GameManager.h"
#include "tests/support/TestWorld.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
// Under AddressSanitizer the tool deals with fatal signals itself, so this switch leaves out the
// handlers below and hooks the crash line into the tool's own exit instead.
#define MONKEY_ASAN 1
#endif

namespace {

// Bounds the hint flags that Check reads back: two keys for each stage from 1 to 50, 100 in all.
// CheckingSink goes by key prefix and is not bound by it.
constexpr int kStages = 50;
// The fader is busy for 31 frames per change; far beyond that it is stuck.
constexpr int kFaderStuckFrames = 600;

// What a crash report needs, kept where a signal handler can read it.
volatile uint64_t gSeed = 0;
// Set in main just before each Step, so a crash names the frame being played. It is still 0 if the
// crash comes while the session boots.
volatile uint64_t gFrame = 0;

// Runs inside a signal handler, so it uses only a stack buffer and write. Digits are filled in
// from the end: 507 puts '7' at 23, '0' at 22 and '5' at 21, then writes the 3 bytes from 21. The
// do-while makes 0 print as "0", and the 20 digits of the largest 64-bit value fit in 24.
void WriteNumber(int fd, uint64_t n) {
    char buf[24];
    int i = sizeof buf;
    do {
        buf[--i] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n != 0 && i > 0);
    (void)!write(fd, buf + i, sizeof buf - i);
}

// The texts are local arrays, so sizeof gives their length at compile time; the minus one leaves
// out the closing NUL. The leading newline sets the line apart from half-written output.
void WriteCrashLine() {
    const char a[] = "\nmonkey CRASH seed ";
    (void)!write(2, a, sizeof a - 1);
    WriteNumber(2, gSeed);
    const char b[] = " frame ";
    (void)!write(2, b, sizeof b - 1);
    WriteNumber(2, gFrame);
    const char c[] = "\n";
    (void)!write(2, c, 1);
}

#if !defined(MONKEY_ASAN)
// Prints the seed line first, in case the backtrace itself fails. backtrace_symbols_fd writes
// straight to the descriptor, where backtrace_symbols would allocate from a heap that may be
// broken.
void OnFatalSignal(int sig) {
    WriteCrashLine();
    void* frames[64];
    const int n = backtrace(frames, 64);
    backtrace_symbols_fd(frames, n, 2);
    // With the default action restored, raising the signal again ends the process by that same
    // signal, so the caller sees a crash and not a normal exit.
    signal(sig, SIG_DFL);
    raise(sig);
}
#endif

void InstallCrashReport() {
#if defined(MONKEY_ASAN)
    __asan_set_death_callback(WriteCrashLine);
#else
    for (int sig : {SIGSEGV, SIGABRT, SIGFPE, SIGBUS, SIGILL}) signal(sig, OnFatalSignal);
#endif
}

struct Failure {
    uint64_t frame = 0;
    std::string what;
};

// HintKey(true, 3) gives "HintSecondOpen_3". The two prefixes must stay the same as those
// CheckingSink::Event looks for, or the two checks would watch different keys.
std::string HintKey(bool second, int stage) {
    return std::string(second ? "HintSecondOpen_" : "HintFirstOpen_") + std::to_string(stage);
}

// Sees every trace event of the game: checks scene loads against the fader
// and every preference write against the progress rules. Keeps nothing else.
class CheckingSink final : public engine::TraceSink {
public:
    // The fader's state at the end of the last completed frame.
    bool fadingBefore = false;
    // Holds the first broken rule only; main stops the run once it is set.
    std::optional<Failure> failure;
    std::map<std::string, int> sceneLoads;
    uint64_t events = 0;

    // Sees each write as it is reported, so a value that drops and recovers within one frame is
    // caught here, though Check, which reads the store after the frame, would miss it. A broken
    // rule is recorded and not thrown, so the frame runs to its end.
    void Event(uint64_t frame, std::string_view ev, const nlohmann::json& members) override {
        ++events;
        if (ev == "scene") {
            const std::string name = members.value("name", std::string());
            ++sceneLoads[name];
            // Loads up to and including the first "TitleScene" are exempt; the next one is the
            // first to be held against the fader.
            if (!pastBoot_) {
                if (name == "TitleScene") pastBoot_ = true;
                return;
            }
            // While a frame runs, fadingBefore still has the value Check stored after the previous
            // frame. The fader's present state would not do, since it may have changed within this
            // frame.
            if (!fadingBefore) Fail(frame, "scene \"" + name + "\" loaded without the fader (not busy in the frame before)");
        } else if (ev == "pref") {
            const std::string key = members.value("key", std::string());
            // Looking up a missing key on a const json object neither adds it nor throws, so a
            // "pref" event has to carry "value".
            const nlohmann::json& value = members["value"];
            if (key == "OpenStage") {
                if (!value.is_number_integer()) {
                    Fail(frame, "OpenStage written as a non-int: " + value.dump());
                    return;
                }
                const int v = value.get<int>();
                // The first write is taken as it comes, and writing the same value again is
                // allowed.
                if (lastOpenStage_ && v < *lastOpenStage_) {
                    Fail(frame, "OpenStage written lower: " + std::to_string(*lastOpenStage_) + " -> " + std::to_string(v));
                }
                // Keeps the highest value seen, not the latest: after 7 and then 5 the mark stays
                // at 7.
                if (!lastOpenStage_ || v > *lastOpenStage_) lastOpenStage_ = v;
            } else if (key.rfind("HintFirstOpen_", 0) == 0 || key.rfind("HintSecondOpen_", 0) == 0) {
                // The type test comes first because get<int> throws on a string. Anything but the
                // integer 1 counts as not set, which is a fault only if this key was 1 earlier; a
                // 0 written before that passes.
                const bool one = value.is_number_integer() && value.get<int>() == 1;
                if (one) {
                    openHints_.insert(key);
                } else if (openHints_.count(key) != 0) {
                    Fail(frame, key + " was 1 and is written as " + value.dump());
                }
            }
        }
    }

    // Later calls change nothing, so the report names the first fault and not its consequences.
    // Monkey and main record their own findings here too.
    void Fail(uint64_t frame, std::string what) {
        if (!failure) failure = Failure{frame, std::move(what)};
    }

private:
    bool pastBoot_ = false;
    std::optional<int> lastOpenStage_;
    std::set<std::string> openHints_;
};

// Random inputs of every kind the player (or the platform) can give.
class Monkey {
public:
    // Keeps references to the session, its engine and the sink, so all of them must outlive the
    // monkey. The hint keys are built once here because Check goes through all 100 after every
    // frame.
    Monkey(uint64_t seed, app::Session& session, CheckingSink& sink)
        : rng_(seed), session_(session), engine_(session.engine()), sink_(sink) {
        for (int s = 1; s <= kStages; ++s) {
            hintKeys_.push_back(HintKey(false, s));
            hintKeys_.push_back(HintKey(true, s));
        }
    }

    // One frame: maybe an input, then the frame itself, then the checks.
    void Step() {
        // One draw picks at most one branch, and the width of each range is its chance: 4% tap a
        // control, 1% tap a point, 2.5% type, and so on up to 0.0885. So about 91% of frames get
        // no input, which gives fades and animations time to run.
        const double r = Uniform();
        if (r < 0.040) {
            TapControl();
        } else if (r < 0.050) {
            TapPoint();
        } else if (r < 0.075) {
            Type();
        } else if (r < 0.079) {
            Note("submit");
            engine_.input().QueueSubmit();
        } else if (r < 0.081) {
            PauseAndResume();
        } else if (r < 0.086) {
            AdEvent();
        } else if (r < 0.0875) {
            AdPolicy();
        } else if (r < 0.0885) {
            Note("close full-screen ad");
            session_.ads().CloseFullScreen();
        }
        // The input goes in before the frame and the checks come after it; Check relies on this
        // for its frame number and for the fader state it hands to the sink.
        engine_.RunFrame();
        Check();
    }

    // The last actions, for a failure report.
    std::string Recent() const {
        std::ostringstream out;
        for (const auto& line : recent_) out << "  " << line << "\n";
        return out.str();
    }

    // Covers faults found by the sink during the frame as well as those found by Check, since both
    // end up in the sink.
    std::optional<Failure> failure() const { return sink_.failure; }
    int maxOpenStage() const { return lastOpenStage_.value_or(0); }
    size_t openHints() const { return openHints_.size(); }
    const std::map<std::string, int>& actions() const { return actionCounts_; }

private:
    // Every random choice of the monkey draws from rng_ through these helpers. Adding, removing or
    // reordering a draw shifts all later ones, so a seed noted earlier then replays a different
    // run.
    double Uniform() { return std::uniform_real_distribution<double>(0.0, 1.0)(rng_); }
    // Both ends are included, so callers that pick an index pass size - 1, and the list must not
    // be empty.
    int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    bool Chance(double p) { return Uniform() < p; }

    // The text up to the first space is the kind that gets counted: "ad-event BannerAdLoaded"
    // counts as "ad-event", and "submit", having no space, counts whole. Only the latest 24 lines
    // are kept for the report.
    void Note(const std::string& what) {
        std::string kind = what.substr(0, what.find(' '));
        ++actionCounts_[kind];
        recent_.push_back("frame " + std::to_string(engine_.frame()) + " [" + engine_.sceneName() + "]: " + what);
        if (recent_.size() > 24) recent_.pop_front();
    }

    static bool IsControl(const engine::GameObject& o) {
        for (const auto& c : o.components()) {
            if (dynamic_cast<const engine::Button*>(c.get()) != nullptr) return true;
            if (dynamic_cast<const engine::InputField*>(c.get()) != nullptr) return true;
            if (dynamic_cast<const game::ClickEventBase*>(c.get()) != nullptr) return true;
        }
        return false;
    }

    // Collects the controls anew for each tap, because a scene load can replace the objects and
    // leave kept pointers dangling.
    void TapControl() {
        std::vector<engine::GameObject*> controls;
        engine_.Walk([&](engine::GameObject& o) {
            if (IsControl(o)) controls.push_back(&o);
        }, true);
        if (controls.empty()) return;
        engine::GameObject* target = controls[static_cast<size_t>(Int(0, static_cast<int>(controls.size()) - 1))];
        engine::EventSystem& in = engine_.input();
        // Most taps are the full press, release and click. The others send one event alone, so
        // handlers also meet a release without a press or a click out of nowhere.
        if (Chance(0.85)) {
            Note("tap " + target->name());
            in.QueueDirect(target, engine::PointerEventKind::Down);
            in.QueueDirect(target, engine::PointerEventKind::Up);
            in.QueueDirect(target, engine::PointerEventKind::Click);
        } else {
            static constexpr engine::PointerEventKind kKinds[] = {
                engine::PointerEventKind::Down, engine::PointerEventKind::Up, engine::PointerEventKind::Click,
                engine::PointerEventKind::Enter, engine::PointerEventKind::Exit};
            // The range must match the five entries of kKinds; the note gives the index, so 0 is
            // Down and 4 is Exit.
            const int k = Int(0, 4);
            Note("pointer-event " + std::to_string(k) + " " + target->name());
            in.QueueDirect(target, kKinds[k]);
        }
    }

    void TapPoint() {
        const engine::DeviceInfo& d = engine_.device();
        // Reaches 40 units past each edge, so some taps fall outside the screen. Braces fix the
        // order of evaluation, x before y, which a replay needs.
        const engine::Vec2 p{static_cast<float>(Int(-40, d.screenWidth + 40)),
                             static_cast<float>(Int(-40, d.screenHeight + 40))};
        Note("tap-at " + std::to_string(static_cast<int>(p.x)) + " " + std::to_string(static_cast<int>(p.y)));
        engine::EventSystem& in = engine_.input();
        in.QueuePointerMove(p);
        in.QueuePointerDown(p);
        // One tap in ten is never released, so a later tap can press while the pointer is still
        // down.
        if (Chance(0.9)) in.QueuePointerUp(p);
    }

    // The count n is in pieces, not bytes: a piece takes from 2 bytes ("é") to 4 ("😺"). With n = 0
    // the result is empty.
    std::string RandomJapanese(int n) {
        static const std::vector<std::string> kPieces = {
            "あ", "い", "う", "ね", "こ", "な", "ぞ", "ん", "ア", "ネ", "コ", "ー", "猫", "謎", "答", "え",
            "１", "Ａ", "、", "。", "　", "ゃ", "っ", "が", "ぱ", "😺", "𠮷", "é"};
        std::string s;
        for (int i = 0; i < n; ++i) s += kPieces[static_cast<size_t>(Int(0, static_cast<int>(kPieces.size()) - 1))];
        return s;
    }

    std::string RandomAscii(int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += static_cast<char>(Int(0x20, 0x7e));
        return s;
    }

    // Each step adds a listed sequence (half the time), a random high byte (a quarter) or a proper
    // character (a quarter), so broken bytes also stand next to sound text. A short result can
    // turn out well formed.
    std::string RandomInvalidUtf8() {
        static const std::vector<std::string> kBad = {
            "\x80", "\xbf", "\xc0\x80", "\xc3", "\xe3\x81", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xf5", "\xfe", "\xff",
            "\xf0\x9f\x98"};
        std::string s;
        const int n = Int(1, 8);
        for (int i = 0; i < n; ++i) {
            if (Chance(0.5)) {
                s += kBad[static_cast<size_t>(Int(0, static_cast<int>(kBad.size()) - 1))];
            } else if (Chance(0.5)) {
                s += static_cast<char>(Int(0x80, 0xff));
            } else {
                s += RandomJapanese(1);
            }
        }
        return s;
    }

    std::string RandomControl() {
        std::string s;
        const int n = Int(1, 10);
        for (int i = 0; i < n; ++i) {
            if (Chance(0.6)) {
                static const char kCtl[] = {'\0', '\n', '\r', '\t', '\x1b', '\x7f', '\b', '\x01'};
                // Appends a single char, so '\0' goes into the string like any other; appending it
                // as a C string would add nothing.
                s += kCtl[Int(0, 7)];
            } else {
                s += RandomAscii(1);
            }
        }
        return s;
    }

    std::string TypedText() {
        const double r = Uniform();
        const auto& answers = *game::GameManager::questData.answer;
        // Random text would hardly ever match an answer, and the run would stay at the first
        // riddles. When this condition fails, draws below 0.40 fall through to the next line, so
        // elsewhere Japanese text gets 50% and not 10%.
        if (r < 0.40 && engine_.sceneName() == "GameScene" && !answers.empty()) {
            return answers[static_cast<size_t>(Int(0, static_cast<int>(answers.size()) - 1))];
        }
        if (r < 0.50) return RandomJapanese(Int(1, 12));
        if (r < 0.65) return RandomAscii(Int(1, 20));
        if (r < 0.75) return RandomInvalidUtf8();
        if (r < 0.85) return RandomControl();
        if (r < 0.92) return std::string();
        // The remaining 8% are very long texts: 10000 characters of 3 bytes each, 30000 bytes in
        // all, or 10000 ASCII characters.
        if (Chance(0.5)) {
            std::string s;
            s.reserve(30000);
            for (int i = 0; i < 10000; ++i) s += "ね";
            return s;
        }
        return RandomAscii(10000);
    }

    void Type() {
        engine::InputField* field = engine_.input().FocusedOrFirstField();
        if (field == nullptr) return;
        const std::string text = TypedText();
        // The text may be invalid UTF-8, on which dump throws by default; main would then report
        // the monkey's own note as a failure of the game. The replace handler prevents that, and
        // dump's escapes keep line breaks out of the note.
        Note("type (" + std::to_string(text.size()) + " bytes) " + nlohmann::json(text).dump(
                                                                       -1, ' ', false, nlohmann::json::error_handler_t::replace)
                                                                       .substr(0, 60));
        field->SetTextFromTyping(text);
        if (Chance(0.5)) {
            Note("submit");
            engine_.input().QueueSubmit();
        }
    }

    // Pause and resume fall in the same Step with no frame between them. One time in five an
    // advertisement event arrives while the game is paused.
    void PauseAndResume() {
        Note("pause");
        engine_.Pause();
        if (Chance(0.2)) AdEvent();
        Note("resume");
        engine_.Resume();
    }

    // Picks among the events evenly, without regard to what is on screen, so a "Closed" can come
    // with no "Opened" before it. Only the arguments are kept to the form each event takes.
    void AdEvent() {
        enum class Args { None, Flag, Reward, Error };
        struct Named {
            const char* name;
            Args args;
        };
        static const Named kEvents[] = {
            {"RewardedVideoAdOpened", Args::None},
            {"RewardedVideoAdClosed", Args::None},
            {"RewardedVideoAvailabilityChanged", Args::Flag},
            {"RewardedVideoAdStarted", Args::None},
            {"RewardedVideoAdEnded", Args::None},
            {"RewardedVideoAdRewarded", Args::Reward},
            {"RewardedVideoAdShowFailed", Args::Error},
            {"InterstitialAdReady", Args::None},
            {"InterstitialAdLoadFailed", Args::Error},
            {"InterstitialAdShowSucceeded", Args::None},
            {"InterstitialAdShowFail", Args::Error},
            {"InterstitialAdClicked", Args::None},
            {"InterstitialAdOpened", Args::None},
            {"InterstitialAdClosed", Args::None},
            {"InterstitialAdRewarded", Args::None},
            {"BannerAdLoaded", Args::None},
            {"BannerAdLoadFailed", Args::Error},
            {"BannerAdClicked", Args::None},
            {"BannerAdScreenPresented", Args::None},
            {"BannerAdScreenDismissed", Args::None},
            {"BannerAdLeftApplication", Args::None},
        };
        const Named& e = kEvents[Int(0, static_cast<int>(std::size(kEvents)) - 1)];
        std::vector<std::string> args;
        switch (e.args) {
            case Args::None:
                break;
            case Args::Flag:
                args = {Chance(0.5) ? "true" : "false"};
                break;
            case Args::Reward:
                // The elements of a braced list are evaluated from left to right, so the draws
                // keep their order in a replay. One reward in five has an odd amount, possibly
                // negative or 0, and the name can be empty.
                args = {std::to_string(Chance(0.8) ? 1 : Int(-5, 1000)), Chance(0.8) ? "reward" : RandomJapanese(Int(0, 4))};
                break;
            case Args::Error:
                args = {std::to_string(Chance(0.5) ? 509 : Int(-1, 1000)), Chance(0.5) ? "no fill" : RandomAscii(Int(0, 30))};
                break;
        }
        std::string line = std::string("ad-event ") + e.name;
        for (const auto& a : args) line += " " + a;
        Note(line);
        // An empty result means the event was accepted. Since the arguments fit the event, a
        // refusal is recorded as a failure of the run.
        const std::string why = session_.ads().RaiseEvent(e.name, args);
        if (!why.empty()) sink_.Fail(engine_.frame(), "the stand-in refused a well-formed " + line + ": " + why);
    }

    // Entries listed twice are twice as likely: "reward" and "show" come up 2 times in 7 each, the
    // other three once in 7.
    void AdPolicy() {
        static const std::pair<const char*, const char*> kPolicies[] = {
            {"video", "reward"}, {"video", "reward"}, {"video", "skip"}, {"video", "fail"},
            {"interstitial", "show"}, {"interstitial", "show"}, {"interstitial", "fail"}};
        const auto& [kind, outcome] = kPolicies[Int(0, static_cast<int>(std::size(kPolicies)) - 1)];
        Note(std::string("ad-policy ") + kind + " " + outcome);
        if (!session_.ads().SetPolicy(kind, outcome)) {
            sink_.Fail(engine_.frame(), std::string("ad-policy refused: ") + kind + " " + outcome);
        }
    }

    void Check() {
        // The engine's counter has already moved on when the frame is over, so one less is the
        // frame just played.
        const uint64_t f = engine_.frame() - 1;
        engine::Prefs& prefs = engine_.prefs();
        // Reads the store itself, so a value lost or changed without a trace event is caught here,
        // where the sink would see nothing.
        const int open = prefs.GetInt("OpenStage");
        if (prefs.GetInt("Init") == 1) {
            const int max = prefs.GetInt("MaxStage");
            if (open < 1 || open > max) {
                sink_.Fail(f, "OpenStage " + std::to_string(open) + " outside 1.." + std::to_string(max) + " with Init set");
            }
        }
        // Unlike the range check above, this one also holds before "Init" is set.
        if (lastOpenStage_ && open < *lastOpenStage_) {
            sink_.Fail(f, "OpenStage fell: " + std::to_string(*lastOpenStage_) + " -> " + std::to_string(open));
        }
        if (!lastOpenStage_ || open > *lastOpenStage_) lastOpenStage_ = open;

        for (const std::string& key : hintKeys_) {
            const bool one = prefs.GetInt(key) == 1;
            if (one) {
                openHints_.insert(key);
            } else if (openHints_.count(key) != 0) {
                sink_.Fail(f, key + " was 1 and now reads " + std::to_string(prefs.GetInt(key)));
            }
        }

        const bool fading = game::BlackOutController::isBlackOuting;
        // Counts busy frames in a row, and one idle frame starts it again from 0. A normal
        // 31-frame change stays far below the limit; the 601st busy frame in a row fails.
        busyFrames_ = fading ? busyFrames_ + 1 : 0;
        if (busyFrames_ > kFaderStuckFrames) {
            sink_.Fail(f, "the fader has been busy for " + std::to_string(busyFrames_) + " frames");
        }
        // Must come after the frame: the sink takes it as the state before the next frame's scene
        // loads.
        sink_.fadingBefore = fading;
    }

    std::mt19937_64 rng_;
    app::Session& session_;
    engine::Engine& engine_;
    CheckingSink& sink_;
    std::vector<std::string> hintKeys_;
    std::optional<int> lastOpenStage_;
    std::set<std::string> openHints_;
    int busyFrames_ = 0;
    std::deque<std::string> recent_;
    std::map<std::string, int> actionCounts_;
};

// Status 2 marks a wrong command line, apart from 1 for a failed run and 0 for a good one.
int Usage() {
    std::cerr << "usage: monkey [--frames N] [--seed S]\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    uint64_t frames = 200000;
    std::optional<uint64_t> seedArg;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // An option given last, without its value, falls through to the usage text.
        if ((a == "--frames" || a == "--seed") && i + 1 < argc) {
            try {
                // stoull throws when the text does not start with a number or the number does not
                // fit; both end in the usage text.
                const uint64_t v = std::stoull(argv[++i]);
                if (a == "--frames") {
                    frames = v;
                } else {
                    seedArg = v;
                }
            } catch (const std::exception&) {
                return Usage();
            }
        } else {
            return Usage();
        }
    }
    uint64_t seed = 0;
    if (seedArg) {
        seed = *seedArg;
    } else {
        std::random_device rd;
        // Each draw gives 32 bits: the first fills the upper half of the seed and the second the
        // lower.
        seed = (static_cast<uint64_t>(rd()) << 32) ^ rd();
    }
    // Stored before the handlers are installed, so no crash line can show a seed of 0 in place of
    // the real one. The endl below flushes, so the seed is out even if the boot crashes.
    gSeed = seed;
    std::cout << "monkey seed " << seed << std::endl;
    InstallCrashReport();

    // Every frame that changed a preference ends with a durable write of the
    // store; a memory-backed folder keeps that cheap.
    std::error_code ec;
    // The error code makes a system without this folder read as false instead of throwing. The
    // variable has to be set before the temporary folder below is made.
    if (std::filesystem::is_directory("/dev/shm", ec) && access("/dev/shm", W_OK) == 0) setenv("TMPDIR", "/dev/shm", 1);

    int status = 0;
    std::optional<Failure> failure;
    std::string recent;
    uint64_t ran = 0;
    {
        // Declared first in this block so that it is destroyed last, after the session that keeps
        // its data there.
        testing_support::TempDir data;
        app::Options options;
        options.headless = true;
        options.language = "Japanese";
        options.assets = NEKONAZO_TEST_ASSETS;
        options.dataDir = data.path();
        options.seed = seed;
        CheckingSink sink;
        // Optionals let both be built inside the try and still be used by the handlers and the
        // report. They stay empty if the building throws.
        std::optional<app::Session> session;
        std::optional<Monkey> monkey;
        try {
            session.emplace(options, &sink);
            session->Boot();
            monkey.emplace(seed, *session, sink);
            for (; ran < frames; ++ran) {
                gFrame = session->engine().frame();
                monkey->Step();
                // Leaves before ran is raised, so ran counts only the frames that passed.
                if (monkey->failure()) break;
            }
        } catch (const std::exception& e) {
            // Has no effect if a rule was already broken in the same frame; that earlier fault is
            // the one reported.
            sink.Fail(session ? session->engine().frame() : 0, std::string("exception: ") + e.what());
        } catch (...) {
            sink.Fail(session ? session->engine().frame() : 0, "exception of an unknown type");
        }
        failure = sink.failure;
        if (monkey) recent = monkey->Recent();
        if (failure) {
            std::cout << "monkey FAILED seed " << seed << " frame " << failure->frame << ": " << failure->what << "\n"
                      << "scene: " << (session ? session->engine().sceneName() : std::string("-")) << "\n"
                      << "last actions:\n" << recent << "replay: monkey --seed " << seed << " --frames " << frames
                      << "\n0 passed, 1 failed" << std::endl;
            status = 1;
        } else if (monkey) {
            std::cout << "monkey ran " << ran << " frames, seed " << seed << ", highest OpenStage "
                      << monkey->maxOpenStage() << ", hint flags set " << monkey->openHints() << ", trace events "
                      << sink.events << "\nscene loads:";
            for (const auto& [name, n] : sink.sceneLoads) std::cout << " " << name << "=" << n;
            std::cout << "\nactions:";
            for (const auto& [name, n] : monkey->actions()) std::cout << " " << name << "=" << n;
            std::cout << "\n1 passed, 0 failed" << std::endl;
        }
        // The monkey refers into the session, and the session was given the sink's address, so
        // they are taken down in this order while the sink and the data folder still exist.
        monkey.reset();
        session.reset();
    }
    return status;
}
