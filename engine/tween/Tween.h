#pragma once
// Tweens and sequences of tweens, advanced once per frame by Tweens::Step.
//
//   Tweens& tw = engine.tweens();
//   tw.LocalMove(t, {0.0f, 120.0f, 0.0f}, 0.4f).SetEase(Ease::OutBack).SetDelay(0.1f);
//   Sequence s = tw.CreateSequence();
//   s.Append(tw.LocalScale(t, {1.2f, 1.2f, 1.0f}, 0.2f))
//       .Join(tw.Fade(go, image, 0.0f, 0.2f))
//       .AppendInterval(0.5f)
//       .AppendCallback([] { ... })
//       .SetLoops(-1);
//
// Time. Step(dt) is the only clock. A tween made before a Step is advanced by
// that Step's whole dt; one made inside a Step (from a callback) waits for the
// next one. Time left over when a tween's delay or a loop pass ends carries
// into what comes next, so looping never drifts.
//
// Values. A tween reads its start value ("from") when it first runs, after
// its delay, unless From() gave one. It writes the exact end value when it
// reaches its end. Every tween eases with Ease::OutQuad unless told otherwise.
// Rotations take the short way on each axis (350 to 10 turns +20), except
// relative ones, which turn by the amount given.
//
// Sequences. A sequence lays its children out on its own time line and only
// hands them its time. Children are run in order of their start time: when a
// frame jumps past a child, the child is run to its end (end value written,
// completion callback fired) before later children start. A sequence loops
// by restarting: the children it has run jump back to their start values, in
// reverse order, and play again. A tween or sequence added to a sequence
// belongs to it: its own settings are fixed from then on, it cannot be paused
// or killed on its own, and an endless loop count becomes one pass.
//
// Targets. The engine calls KillTarget when an object is destroyed: that
// object's top-level tweens are dropped without completing, and tweens of it
// inside a sequence are skipped while the sequence goes on.
//
// Handles. Tween and Sequence are small values naming a tween by slot and
// generation; once the tween is over every call on them does nothing and
// IsActive() is false. They must not outlive the Tweens that made them.
//
// Storage. Tweens live in pooled slots that are reused after they end;
// stepping running tweens makes no heap allocation. Making a tween may
// allocate (new slots, callbacks that do not fit std::function's buffer).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/tween/ColorTarget.h"
#include "engine/tween/Ease.h"

namespace engine {

class GameObject;
class Transform;
class Tweens;

enum class LoopType : uint8_t {
    // Each pass starts again from the start values.
    Restart,
    // Every other pass plays backwards (tweens only; a sequence restarts).
    Yoyo,
};

// Slot and generation of a tween; generation 0 names nothing.
struct TweenId {
    uint32_t index = 0;
    uint32_t generation = 0;
    explicit operator bool() const { return generation != 0; }
    friend bool operator==(TweenId, TweenId) = default;
};

class Tween {
public:
    Tween() = default;
    Tween(Tweens* system, TweenId id) : system_(system), id_(id) {}

    Tween& SetEase(Ease ease);
    // A curve of the caller's own: a plain function of t in [0, 1].
    Tween& SetEase(EaseFunction ease);
    // Seconds to wait before the first pass; set before the tween runs.
    Tween& SetDelay(float seconds);
    // Number of passes; -1 loops until killed. An endless loop whose pass
    // takes no time is refused (logged, played once).
    Tween& SetLoops(int loops, LoopType type = LoopType::Restart);
    // The end value is an offset from the start value.
    Tween& SetRelative(bool relative = true);
    // Start values given by the caller instead of read when the tween starts;
    // `setNow` writes them to the target at once. Set before the tween runs.
    Tween& From(float value, bool setNow = true);
    Tween& From(Vec3 value, bool setNow = true);
    Tween& From(Color value, bool setNow = true);
    // Called once when the tween has run its last pass (for a child of a
    // sequence: each time it ends within a pass of the sequence). Not called
    // when it is killed without completing.
    Tween& OnComplete(std::function<void()> callback);
    // Ties the tween to an object: it goes with it (see Tweens::KillTarget).
    // Transform and colour tweens are tied to their target's object already.
    Tween& SetLink(const GameObject& owner);

    void Pause();
    void Play();
    // Ends the tween. With `complete` it first runs to its end (end values,
    // callbacks of the passes left, completion callback); an endless loop
    // runs to the end of its current pass.
    void Kill(bool complete = false);

    bool IsActive() const;
    // Active, and neither it nor the sequence holding it is paused.
    bool IsPlaying() const;
    TweenId id() const { return id_; }

protected:
    friend class Sequence;
    Tweens* system_ = nullptr;
    TweenId id_;
};

class Sequence : public Tween {
public:
    Sequence() = default;
    Sequence(Tweens* system, TweenId id) : Tween(system, id) {}

    // Adds `tween` after everything already in the sequence.
    Sequence& Append(const Tween& tween);
    // Adds `tween` at the start time of the last item added.
    Sequence& Join(const Tween& tween);
    // Adds `tween` at `atSeconds` from the sequence's start.
    Sequence& Insert(float atSeconds, const Tween& tween);
    Sequence& AppendInterval(float seconds);
    // Shifts everything already added later by `seconds`.
    Sequence& PrependInterval(float seconds);
    Sequence& AppendCallback(std::function<void()> callback);
    Sequence& InsertCallback(float atSeconds, std::function<void()> callback);

    // Length of one pass, without the delay.
    float Duration() const;

    Sequence& SetDelay(float seconds) {
        Tween::SetDelay(seconds);
        return *this;
    }
    Sequence& SetLoops(int loops) {
        Tween::SetLoops(loops, LoopType::Restart);
        return *this;
    }
    Sequence& OnComplete(std::function<void()> callback) {
        Tween::OnComplete(std::move(callback));
        return *this;
    }
    Sequence& SetLink(const GameObject& owner) {
        Tween::SetLink(owner);
        return *this;
    }
    // A sequence only hands time to its children: it has no curve, no values.
    Sequence& SetEase(Ease) = delete;
    Sequence& SetEase(EaseFunction) = delete;
    Sequence& SetRelative(bool) = delete;
    Sequence& From(float, bool) = delete;
    Sequence& From(Vec3, bool) = delete;
    Sequence& From(Color, bool) = delete;
};

class Tweens {
public:
    using LogFunction = std::function<void(std::string_view)>;

    Tweens();
    ~Tweens();
    Tweens(const Tweens&) = delete;
    Tweens& operator=(const Tweens&) = delete;

    // Where refused requests are reported (standard error until set).
    void SetLog(LogFunction log);
    // Makes room for `count` tweens at once without growing.
    void Reserve(size_t count);

    // ----- making tweens
    // World position (Transform::position / SetPosition).
    Tween Move(Transform& target, Vec3 to, float seconds);
    Tween LocalMove(Transform& target, Vec3 to, float seconds);
    // Local Euler angles in degrees, each axis the short way.
    Tween LocalRotate(Transform& target, Vec3 toEuler, float seconds);
    Tween LocalScale(Transform& target, Vec3 to, float seconds);
    // Alpha of `target`; `owner` is the object holding it.
    Tween Fade(GameObject& owner, ColorTarget& target, float toAlpha, float seconds);
    Tween ColorTo(GameObject& owner, ColorTarget& target, Color to, float seconds);
    // Any float: the start value comes from `getter` (or From), each value
    // goes to `setter`. Not tied to an object unless SetLink says so.
    Tween To(std::function<float()> getter, std::function<void(float)> setter, float to, float seconds);
    Sequence CreateSequence();

    // ----- the clock
    // Advances every running top-level tween by `scaledDeltaSeconds`.
    void Step(float scaledDeltaSeconds);

    // ----- control
    bool IsActive(TweenId id) const;
    bool IsPlaying(TweenId id) const;
    void Kill(TweenId id, bool complete = false);
    void Pause(TweenId id);
    void Play(TweenId id);
    // Drops the top-level tweens tied to `owner` and skips the tweens of it
    // inside sequences; returns how many were dropped or skipped.
    size_t KillTarget(const GameObject* owner);
    // The same for tweens writing to `target` (a graphic destroyed on its own).
    size_t KillTarget(const ColorTarget* target);
    // Drops every tween without completing it.
    void KillAll();
    // Top-level tweens and sequences alive (children of sequences not counted).
    size_t ActiveCount() const;
    // Tweens alive that animate a value, children of sequences included
    // (sequences and callbacks themselves not counted).
    size_t LiveTweenCount() const;

private:
    friend class Tween;
    friend class Sequence;
    struct Node;
    class Scope;
    enum class Kind : uint8_t;
    enum class Place : uint8_t;

    Node& At(uint32_t index) const;
    Node* Find(TweenId id) const;
    // A top-level node that can still be set up; logs and gives null if not.
    Node* Editable(TweenId id, const char* what);
    uint32_t Allocate(Kind kind, bool topLevel);
    Tween MakeTransformTween(Kind kind, Transform& target, Vec3 to, float seconds);
    void Release(uint32_t index);
    void Flush();
    void Log(std::string_view text);

    void StepRoot(uint32_t index, float dt);
    bool Advance(uint32_t index, float dt);
    void Render(uint32_t index, float position);
    void RunChildren(uint32_t index, float position);
    void RewindChildren(uint32_t index);
    bool RunToEnd(uint32_t index);
    void FinishRoot(uint32_t index);
    static int ValueCount(Kind kind);
    void Capture(Node& n);
    void Apply(Node& n, int loopIndex, float position);
    void ReadValue(const Node& n, float* out) const;
    void WriteValue(Node& n, const float* v);

    // Called through the handles.
    void SetEase(TweenId id, EaseFunction ease);
    void SetDelay(TweenId id, float seconds);
    void SetLoops(TweenId id, int loops, LoopType type);
    void SetRelative(TweenId id, bool relative);
    void SetFrom(TweenId id, const float* value, int count, bool setNow);
    void SetOnComplete(TweenId id, std::function<void()> callback);
    void SetLink(TweenId id, const GameObject* owner);
    void AddChild(TweenId sequence, TweenId child, Place place, float at);
    void AddInterval(TweenId sequence, float seconds, bool prepend);
    void AddCallback(TweenId sequence, Place place, float at, std::function<void()> callback);
    float SequenceDuration(TweenId id) const;

    std::vector<std::unique_ptr<Node[]>> chunks_;
    // Slots handed out so far; slots below this are in chunks_.
    uint32_t slotCount_ = 0;
    std::vector<uint32_t> free_;
    // Slots released while callbacks may still be running; freed by Flush.
    std::vector<uint32_t> pending_;
    // Top-level nodes in creation order; dead ones and ones that joined a
    // sequence are taken out by Flush.
    std::vector<uint32_t> roots_;
    bool rootsDirty_ = false;
    int depth_ = 0;
    bool stepping_ = false;
    LogFunction log_;
};

}  // namespace engine
