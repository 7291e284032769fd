/*
 * Runs tweens and sequences kept as nodes in chunked slots, which handles address by index and
 * generation. Step advances the unpaused top-level nodes: Advance spends time on the delay and the
 * passes, and Render either writes an interpolated value or drives a sequence's children. Delay,
 * start value, relative mode and children must be set before a node first advances, which locks
 * it. Setters, getters and callbacks may kill or create tweens in the middle of all this, so Scope
 * postpones the reuse of slots until the outermost call ends, and code that has run callbacks
 * checks that its node still exists.
 */
#include "engine/tween/Tween.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "engine/core/Object.h"

namespace engine {

namespace {

// As a parent index: the node is top level and is advanced by Step itself.
constexpr uint32_t kNone = 0xFFFFFFFFu;
constexpr uint32_t kChunkBits = 6;
constexpr uint32_t kChunkSize = 1u << kChunkBits;
// Frame times are sums of float steps: ends are met within this many seconds
// (far below a frame), so 60 steps of 1/60 s end a 1 s tween on the 60th.
constexpr float kEpsilon = 1e-5f;
// As a time step, it drives Advance through whatever delay and passes are left; Step refuses it
// from outside.
constexpr float kForever = std::numeric_limits<float>::infinity();

// Signed difference b - a brought into [-180, 180].
float ShortAngle(float a, float b) {
    // From 350 to 10 the difference is -340, which becomes +20. An exact half turn keeps the sign
    // it came with.
    float d = std::fmod(b - a, 360.0f);
    if (d > 180.0f) d -= 360.0f;
    if (d < -180.0f) d += 360.0f;
    return d;
}

// Durations and offsets: negative and NaN become zero.
float NonNegative(float seconds) { return seconds > 0.0f ? seconds : 0.0f; }

}  // namespace

enum class Tweens::Kind : uint8_t {
    Position,
    LocalPosition,
    LocalRotation,
    LocalScale,
    Alpha,
    Color,
    Float,
    Sequence,
    Callback,
};

// Append starts at the sequence's current end, Join at the start of what was added last, Insert at
// a given time.
enum class Tweens::Place : uint8_t { Append, Join, Insert };

// One slot's state, for every kind. The kind decides which pointers and callbacks are used and how
// many of the four value channels count. The generation outlives a release, which is how handles
// to an earlier use of the slot are told apart.
struct Tweens::Node {
    uint32_t generation = 0;
    bool alive = false;
    Kind kind = Kind::Float;
    LoopType loopType = LoopType::Restart;
    // Start values have been read (the first pass began).
    bool started = false;
    // Has been advanced at least once: its set-up is fixed.
    bool locked = false;
    // Ran its last pass (in a sequence: within the current pass of it).
    bool finished = false;
    // Read on top-level nodes by Step; a child runs whenever its sequence does.
    bool paused = false;
    bool relative = false;
    bool hasFrom = false;
    // Set on a child whose target was killed. The node stays so that the sequence keeps its
    // timing, but its value is no longer read or written.
    bool targetGone = false;
    // At least 1, or -1 for endless.
    int loops = 1;
    // Passes finished so far.
    int loopIndex = 0;
    float delay = 0.0f;
    // How much of the delay has been used up.
    float waited = 0.0f;
    // One pass; for a sequence, the end of its last child.
    float duration = 0.0f;
    // Position inside the current pass; may sit a hair below zero when the
    // previous pass ended within kEpsilon of its end.
    float pos = 0.0f;

    // In a sequence: the parent, the start on its time line, and how far
    // into its own time line (delay and passes) the parent has brought it.
    uint32_t parent = kNone;
    float start = 0.0f;
    float local = 0.0f;
    // Sequences: where Join puts the next child.
    float lastStart = 0.0f;

    EaseFunction ease = nullptr;
    Transform* transform = nullptr;
    ColorTarget* color = nullptr;
    // Compared by address in KillTarget, and not dereferenced here.
    const GameObject* owner = nullptr;
    // The end as given, the start, the interpolation end (short way or
    // relative applied), and the exact value written at the end.
    float target[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float from[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float to[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float end[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // Used by Float nodes; either function may be empty, in which case the value reads as 0 or the
    // write is skipped.
    std::function<float()> getter;
    std::function<void(float)> setter;
    // The completion callback; for a callback node, the callback.
    std::function<void()> onComplete;
    // Sequences: children sorted by start time, ties in the order added.
    std::vector<uint32_t> children;

    // Length of its own time line: delay and every pass.
    float Span() const { return delay + duration * static_cast<float>(std::max(loops, 1)); }
};

// Marks a call that may run user code. When the outermost one ends, released
// slots are freed and the top-level list is compacted; until then a released
// node keeps its callbacks, which may be running.
class Tweens::Scope {
public:
    explicit Scope(Tweens& t) : t_(t) { ++t_.depth_; }
    // Scopes nest when a callback calls back into the system; the count makes just the outermost
    // one flush.
    ~Scope() {
        if (--t_.depth_ == 0) t_.Flush();
    }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

private:
    Tweens& t_;
};

namespace {
// The node went away (killed) while user code ran.
template <class N>
bool Gone(const N& n, uint32_t generation) {
    // The alive flag alone is not enough: a slot that was freed and taken again is alive under a
    // new generation.
    return !n.alive || n.generation != generation;
}
}  // namespace

// ------------------------------------------------------------ handles

Tween& Tween::SetEase(Ease ease) {
    // A handle without a system ignores every call, so chained set-up needs no checks by the
    // caller.
    if (system_ != nullptr) system_->SetEase(id_, EaseFunctionOf(ease));
    return *this;
}

Tween& Tween::SetEase(EaseFunction ease) {
    if (system_ != nullptr) system_->SetEase(id_, ease);
    return *this;
}

Tween& Tween::SetDelay(float seconds) {
    if (system_ != nullptr) system_->SetDelay(id_, seconds);
    return *this;
}

Tween& Tween::SetLoops(int loops, LoopType type) {
    if (system_ != nullptr) system_->SetLoops(id_, loops, type);
    return *this;
}

Tween& Tween::SetRelative(bool relative) {
    if (system_ != nullptr) system_->SetRelative(id_, relative);
    return *this;
}

Tween& Tween::From(float value, bool setNow) {
    // The count passed along lets SetFrom refuse a value that does not fit the tween's kind.
    if (system_ != nullptr) system_->SetFrom(id_, &value, 1, setNow);
    return *this;
}

Tween& Tween::From(Vec3 value, bool setNow) {
    const float v[3] = {value.x, value.y, value.z};
    if (system_ != nullptr) system_->SetFrom(id_, v, 3, setNow);
    return *this;
}

Tween& Tween::From(Color value, bool setNow) {
    const float v[4] = {value.r, value.g, value.b, value.a};
    if (system_ != nullptr) system_->SetFrom(id_, v, 4, setNow);
    return *this;
}

Tween& Tween::OnComplete(std::function<void()> callback) {
    if (system_ != nullptr) system_->SetOnComplete(id_, std::move(callback));
    return *this;
}

Tween& Tween::SetLink(const GameObject& owner) {
    if (system_ != nullptr) system_->SetLink(id_, &owner);
    return *this;
}

void Tween::Pause() {
    if (system_ != nullptr) system_->Pause(id_);
}

void Tween::Play() {
    if (system_ != nullptr) system_->Play(id_);
}

void Tween::Kill(bool complete) {
    if (system_ != nullptr) system_->Kill(id_, complete);
}

bool Tween::IsActive() const { return system_ != nullptr && system_->IsActive(id_); }

bool Tween::IsPlaying() const { return system_ != nullptr && system_->IsPlaying(id_); }

Sequence& Sequence::Append(const Tween& tween) {
    // An id means something only within its own system, so a tween from another one is passed
    // over.
    if (system_ != nullptr && tween.system_ == system_) system_->AddChild(id_, tween.id_, Tweens::Place::Append, 0.0f);
    return *this;
}

Sequence& Sequence::Join(const Tween& tween) {
    if (system_ != nullptr && tween.system_ == system_) system_->AddChild(id_, tween.id_, Tweens::Place::Join, 0.0f);
    return *this;
}

Sequence& Sequence::Insert(float atSeconds, const Tween& tween) {
    if (system_ != nullptr && tween.system_ == system_) {
        system_->AddChild(id_, tween.id_, Tweens::Place::Insert, atSeconds);
    }
    return *this;
}

Sequence& Sequence::AppendInterval(float seconds) {
    if (system_ != nullptr) system_->AddInterval(id_, seconds, false);
    return *this;
}

Sequence& Sequence::PrependInterval(float seconds) {
    if (system_ != nullptr) system_->AddInterval(id_, seconds, true);
    return *this;
}

Sequence& Sequence::AppendCallback(std::function<void()> callback) {
    if (system_ != nullptr) system_->AddCallback(id_, Tweens::Place::Append, 0.0f, std::move(callback));
    return *this;
}

Sequence& Sequence::InsertCallback(float atSeconds, std::function<void()> callback) {
    if (system_ != nullptr) system_->AddCallback(id_, Tweens::Place::Insert, atSeconds, std::move(callback));
    return *this;
}

float Sequence::Duration() const { return system_ != nullptr ? system_->SequenceDuration(id_) : 0.0f; }

// ------------------------------------------------------------ slots

Tweens::Tweens() {
    free_.reserve(256);
    pending_.reserve(256);
    roots_.reserve(256);
}

Tweens::~Tweens() = default;

void Tweens::SetLog(LogFunction log) { log_ = std::move(log); }

void Tweens::Log(std::string_view text) {
    if (log_) {
        log_(text);
        return;
    }
    // A string_view need not end in a zero byte, hence the explicit length.
    std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
}

// Makes whole chunks ahead of time: Reserve(100) gives two chunks, 128 slots. The lists are sized
// to match, so that up to `count` nodes run without these growing.
void Tweens::Reserve(size_t count) {
    while (chunks_.size() * kChunkSize < count) chunks_.push_back(std::make_unique<Node[]>(kChunkSize));
    free_.reserve(count);
    pending_.reserve(count);
    roots_.reserve(count);
}

// Index 130 is chunk 2, slot 2. Growing chunks_ moves the pointers but not the nodes, so a Node&
// stays valid while callbacks create more tweens.
Tweens::Node& Tweens::At(uint32_t index) const { return chunks_[index >> kChunkBits][index & (kChunkSize - 1u)]; }

Tweens::Node* Tweens::Find(TweenId id) const {
    // Generation 0 belongs to empty handles; Allocate does not hand it out.
    if (id.generation == 0 || id.index >= slotCount_) return nullptr;
    Node& n = At(id.index);
    return (n.alive && n.generation == id.generation) ? &n : nullptr;
}

uint32_t Tweens::Allocate(Kind kind, bool topLevel) {
    uint32_t index = 0;
    if (!free_.empty()) {
        index = free_.back();
        free_.pop_back();
    } else {
        index = slotCount_++;
        if ((index >> kChunkBits) >= chunks_.size()) chunks_.push_back(std::make_unique<Node[]>(kChunkSize));
    }
    Node& n = At(index);
    // The new generation makes handles to the slot's previous use stale. After wrapping round it
    // skips 0, which Find treats as no tween.
    uint32_t generation = n.generation + 1;
    if (generation == 0) generation = 1;
    // Keep the child list's capacity for the slot's next sequence.
    std::vector<uint32_t> children = std::move(n.children);
    children.clear();
    n = Node{};
    n.children = std::move(children);
    n.generation = generation;
    n.alive = true;
    n.kind = kind;
    n.ease = EaseFunctionOf(Ease::OutQuad);
    if (topLevel) roots_.push_back(index);
    return index;
}

// Marks the node and, for a sequence, its whole subtree as dead, without clearing anything: a
// callback stored in it may be running right now. The early return keeps a slot from entering
// pending_ twice. Flush does the clearing.
void Tweens::Release(uint32_t index) {
    Node& n = At(index);
    if (!n.alive) return;
    n.alive = false;
    if (n.parent == kNone) rootsDirty_ = true;
    for (const uint32_t child : n.children) Release(child);
    pending_.push_back(index);
}

// Must run only when no user code is on the stack, since it destroys stored callbacks and makes
// slots available again.
void Tweens::Flush() {
    for (const uint32_t index : pending_) {
        Node& n = At(index);
        n.getter = nullptr;
        n.setter = nullptr;
        n.onComplete = nullptr;
        n.children.clear();
        n.transform = nullptr;
        n.color = nullptr;
        n.owner = nullptr;
        free_.push_back(index);
    }
    pending_.clear();
    if (rootsDirty_) {
        // Drops dead nodes and also those that have joined a sequence since they were created; the
        // latter are advanced by their parent from then on.
        std::erase_if(roots_, [this](uint32_t index) {
            const Node& n = At(index);
            return !n.alive || n.parent != kNone;
        });
        rootsDirty_ = false;
    }
}

// ------------------------------------------------------------ making tweens

Tween Tweens::MakeTransformTween(Kind kind, Transform& target, Vec3 to, float seconds) {
    // Nothing is read from the target yet: the start value is taken when the first pass begins,
    // after any delay.
    const uint32_t index = Allocate(kind, true);
    Node& n = At(index);
    n.transform = &target;
    // Lets KillTarget find the tween by its game object, without a call to SetLink.
    n.owner = &target.gameObject();
    n.duration = NonNegative(seconds);
    n.target[0] = to.x;
    n.target[1] = to.y;
    n.target[2] = to.z;
    return Tween(this, TweenId{index, n.generation});
}

Tween Tweens::Move(Transform& target, Vec3 to, float seconds) {
    return MakeTransformTween(Kind::Position, target, to, seconds);
}

Tween Tweens::LocalMove(Transform& target, Vec3 to, float seconds) {
    return MakeTransformTween(Kind::LocalPosition, target, to, seconds);
}

Tween Tweens::LocalRotate(Transform& target, Vec3 toEuler, float seconds) {
    return MakeTransformTween(Kind::LocalRotation, target, toEuler, seconds);
}

Tween Tweens::LocalScale(Transform& target, Vec3 to, float seconds) {
    return MakeTransformTween(Kind::LocalScale, target, to, seconds);
}

// The owner is passed separately because a ColorTarget offers no way to reach its game object.
Tween Tweens::Fade(GameObject& owner, ColorTarget& target, float toAlpha, float seconds) {
    const uint32_t index = Allocate(Kind::Alpha, true);
    Node& n = At(index);
    n.color = &target;
    n.owner = &owner;
    n.duration = NonNegative(seconds);
    n.target[0] = toAlpha;
    return Tween(this, TweenId{index, n.generation});
}

Tween Tweens::ColorTo(GameObject& owner, ColorTarget& target, Color to, float seconds) {
    const uint32_t index = Allocate(Kind::Color, true);
    Node& n = At(index);
    n.color = &target;
    n.owner = &owner;
    n.duration = NonNegative(seconds);
    n.target[0] = to.r;
    n.target[1] = to.g;
    n.target[2] = to.b;
    n.target[3] = to.a;
    return Tween(this, TweenId{index, n.generation});
}

Tween Tweens::To(std::function<float()> getter, std::function<void(float)> setter, float to, float seconds) {
    const uint32_t index = Allocate(Kind::Float, true);
    Node& n = At(index);
    n.getter = std::move(getter);
    n.setter = std::move(setter);
    n.duration = NonNegative(seconds);
    n.target[0] = to;
    return Tween(this, TweenId{index, n.generation});
}

// A new sequence is already top level, so the next Step will run and lock it, and an empty one
// ends there. Children have to be added before that.
Sequence Tweens::CreateSequence() {
    const uint32_t index = Allocate(Kind::Sequence, true);
    return Sequence(this, TweenId{index, At(index).generation});
}

// ------------------------------------------------------------ set-up

Tweens::Node* Tweens::Editable(TweenId id, const char* what) {
    // Common gate for set-up calls and for Pause and Play. It does not look at `locked`; callers
    // whose setting is fixed once the node runs test that themselves.
    Node* n = Find(id);
    // Calls on a tween that has ended do nothing, quietly.
    if (n == nullptr) return nullptr;
    if (n->parent != kNone) {
        Log(std::string("tween: ") + what + " on a tween inside a sequence is ignored");
        return nullptr;
    }
    return n;
}

void Tweens::SetEase(TweenId id, EaseFunction ease) {
    Node* n = Editable(id, "SetEase");
    if (n == nullptr) return;
    // A sequence has no curve because Render hands its position to the children unshaped. On a
    // running tween a new curve takes effect at the next write.
    if (ease == nullptr || n->kind == Kind::Sequence) {
        Log("tween: SetEase needs a curve and a tween, not a sequence; ignored");
        return;
    }
    n->ease = ease;
}

void Tweens::SetDelay(TweenId id, float seconds) {
    Node* n = Editable(id, "SetDelay");
    if (n == nullptr) return;
    if (n->locked) {
        Log("tween: SetDelay on a running tween is ignored");
        return;
    }
    n->delay = NonNegative(seconds);
}

void Tweens::SetLoops(TweenId id, int loops, LoopType type) {
    Node* n = Editable(id, "SetLoops");
    if (n == nullptr) return;
    if (type == LoopType::Yoyo && n->kind == Kind::Sequence) {
        Log("tween: a sequence loops by restarting; Yoyo ignored");
        type = LoopType::Restart;
    }
    // Any negative count means endless, and 0 becomes 1. The count may change while running:
    // lowering it to 2 during the sixth pass ends the tween when that pass ends.
    n->loops = loops < 0 ? -1 : std::max(loops, 1);
    n->loopType = type;
}

void Tweens::SetRelative(TweenId id, bool relative) {
    Node* n = Editable(id, "SetRelative");
    if (n == nullptr) return;
    if (n->locked || n->kind == Kind::Sequence) {
        Log("tween: SetRelative only applies to a tween before it runs; ignored");
        return;
    }
    n->relative = relative;
}

void Tweens::SetFrom(TweenId id, const float* value, int count, bool setNow) {
    Node* n = Editable(id, "From");
    if (n == nullptr) return;
    // The kind is matched by channel count alone: three values fit the four transform kinds, one
    // fits Alpha and Float, four fit Color.
    if (n->locked || ValueCount(n->kind) != count) {
        Log("tween: From needs a value of the tween's kind before it runs; ignored");
        return;
    }
    std::copy(value, value + count, n->from);
    n->hasFrom = true;
    // Shows the start value at once instead of when the delay is over. The Scope is needed because
    // a Float tween's setter is user code.
    if (setNow && !n->targetGone) {
        Scope scope(*this);
        WriteValue(*n, n->from);
    }
}

void Tweens::SetOnComplete(TweenId id, std::function<void()> callback) {
    Node* n = Editable(id, "OnComplete");
    if (n == nullptr) return;
    n->onComplete = std::move(callback);
}

void Tweens::SetLink(TweenId id, const GameObject* owner) {
    Node* n = Editable(id, "SetLink");
    if (n == nullptr) return;
    // Replaces the previous link, so killing the former owner by address no longer finds this
    // tween.
    n->owner = owner;
}

void Tweens::AddChild(TweenId sequence, TweenId child, Place place, float at) {
    Node* s = Editable(sequence, "adding to a sequence");
    if (s == nullptr) return;
    if (s->kind != Kind::Sequence || s->locked) {
        Log("tween: only a sequence that has not run yet takes children; ignored");
        return;
    }
    Node* c = Find(child);
    // Editable has already turned away a target sequence that has a parent. Together with the self
    // test here, this keeps sequences a tree without cycles.
    if (c == nullptr || child == sequence || c->parent != kNone || c->locked) {
        Log("tween: a sequence takes a live tween that has not run and has no sequence; ignored");
        return;
    }
    // The parent needs a finite end for each child to compute its own duration.
    if (c->loops < 0) {
        Log("tween: an endless loop inside a sequence plays once");
        c->loops = 1;
    }
    // Play is refused on a child, so a pause carried into the sequence could not be lifted.
    c->paused = false;
    float startAt = 0.0f;
    // Appending 1 s, appending 2 s and then joining 0.5 s gives starts 0, 1 and 1, and a duration
    // of 3.
    switch (place) {
        case Place::Append:
            startAt = s->duration;
            break;
        case Place::Join:
            startAt = s->lastStart;
            break;
        case Place::Insert:
            startAt = NonNegative(at);
            break;
    }
    s->lastStart = startAt;
    c->parent = sequence.index;
    c->start = startAt;
    c->local = 0.0f;
    // The span includes the child's delay and loops: starting at 1 with a delay of 0.5 and two
    // passes of 2 s, it ends at 5.5. The child's set-up is closed from here on, so this stays
    // correct.
    s->duration = std::max(s->duration, startAt + c->Span());
    // RunChildren stops at the first child not yet reached, so the list must stay sorted by start.
    // upper_bound places equal starts after those already there.
    const auto it = std::upper_bound(s->children.begin(), s->children.end(), startAt,
                                     [this](float v, uint32_t index) { return v < At(index).start; });
    s->children.insert(it, child.index);
    rootsDirty_ = true;
    // During a Step or a callback the flush has to wait, because loops over roots_ may be under
    // way.
    if (depth_ == 0) Flush();
}

void Tweens::AddInterval(TweenId sequence, float seconds, bool prepend) {
    Node* s = Editable(sequence, "an interval");
    if (s == nullptr) return;
    if (s->kind != Kind::Sequence || s->locked) {
        Log("tween: only a sequence that has not run yet takes intervals; ignored");
        return;
    }
    const float d = NonNegative(seconds);
    if (prepend) {
        // Moving every start by the same amount leaves the list sorted.
        for (const uint32_t index : s->children) At(index).start += d;
        s->lastStart += d;
    } else {
        // An interval is only added duration, with no node. With an end at 2, an interval of 1
        // moves the end to 3, while a Join right after it starts at 2, alongside the interval.
        s->lastStart = s->duration;
    }
    s->duration += d;
}

void Tweens::AddCallback(TweenId sequence, Place place, float at, std::function<void()> callback) {
    Node* s = Editable(sequence, "a callback");
    if (s == nullptr) return;
    if (s->kind != Kind::Sequence || s->locked) {
        Log("tween: only a sequence that has not run yet takes callbacks; ignored");
        return;
    }
    // A callback takes no time, but inserting one past the end lengthens the sequence to that
    // point.
    const float startAt = place == Place::Append ? s->duration : NonNegative(at);
    // Slots live in fixed chunks, so `s` stays valid while a slot is made.
    const uint32_t index = Allocate(Kind::Callback, false);
    Node& c = At(index);
    c.parent = sequence.index;
    c.start = startAt;
    c.onComplete = std::move(callback);
    s->lastStart = startAt;
    s->duration = std::max(s->duration, startAt);
    const auto it = std::upper_bound(s->children.begin(), s->children.end(), startAt,
                                     [this](float v, uint32_t i) { return v < At(i).start; });
    s->children.insert(it, index);
}

float Tweens::SequenceDuration(TweenId id) const {
    const Node* n = Find(id);
    // Covers one pass, without the sequence's own delay or loops.
    return (n != nullptr && n->kind == Kind::Sequence) ? n->duration : 0.0f;
}

// ------------------------------------------------------------ control

bool Tweens::IsActive(TweenId id) const {
    const Node* n = Find(id);
    // A child whose target was killed reads inactive although its node lives on. One that has
    // merely finished stays active until its sequence is released.
    return n != nullptr && !n->targetGone;
}

bool Tweens::IsPlaying(TweenId id) const {
    const Node* n = Find(id);
    if (n == nullptr || n->targetGone) return false;
    // A child plays only if no sequence above it is paused. Waiting out a delay counts as playing.
    for (;;) {
        if (n->paused) return false;
        if (n->parent == kNone) return true;
        n = &At(n->parent);
    }
}

void Tweens::Kill(TweenId id, bool complete) {
    Node* n = Find(id);
    if (n == nullptr) return;
    if (n->parent != kNone) {
        Log("tween: a tween inside a sequence goes with its sequence; Kill ignored");
        return;
    }
    Scope scope(*this);
    // Without `complete` the values stay where they are and no completion callback runs.
    if (!complete) {
        Release(id.index);
        return;
    }
    // From a callback of its own step too: the run to the end finishes what
    // that step was doing, and the step, finding it gone, stops there.
    if (RunToEnd(id.index)) FinishRoot(id.index);
}

void Tweens::Pause(TweenId id) {
    if (Node* n = Editable(id, "Pause")) n->paused = true;
}

void Tweens::Play(TweenId id) {
    if (Node* n = Editable(id, "Play")) n->paused = false;
}

// Scans all slots, because children are not listed in roots_. A top-level tween is released
// without its callback. A child is only flagged, so the rest of its sequence keeps its timing.
size_t Tweens::KillTarget(const GameObject* owner) {
    if (owner == nullptr) return 0;
    Scope scope(*this);
    size_t count = 0;
    for (uint32_t i = 0; i < slotCount_; ++i) {
        Node& n = At(i);
        if (!n.alive || n.targetGone || n.owner != owner) continue;
        ++count;
        if (n.parent == kNone) {
            Release(i);
        } else {
            n.targetGone = true;
        }
    }
    return count;
}

// Same as above, matched by the colour target, for when that goes away while the game object
// stays.
size_t Tweens::KillTarget(const ColorTarget* target) {
    if (target == nullptr) return 0;
    Scope scope(*this);
    size_t count = 0;
    for (uint32_t i = 0; i < slotCount_; ++i) {
        Node& n = At(i);
        if (!n.alive || n.targetGone || n.color != target) continue;
        ++count;
        if (n.parent == kNone) {
            Release(i);
        } else {
            n.targetGone = true;
        }
    }
    return count;
}

void Tweens::KillAll() {
    Scope scope(*this);
    // Release leaves roots_ itself untouched until the flush, so it can be walked here; children
    // go with their sequences.
    for (const uint32_t index : roots_) {
        if (At(index).parent == kNone) Release(index);
    }
}

size_t Tweens::ActiveCount() const {
    size_t count = 0;
    for (const uint32_t index : roots_) {
        const Node& n = At(index);
        // Until the next flush roots_ may still list dead or adopted nodes. A sequence counts as
        // one, and paused tweens are included.
        if (n.alive && n.parent == kNone) ++count;
    }
    return count;
}

size_t Tweens::LiveTweenCount() const {
    size_t count = 0;
    for (uint32_t index = 0; index < slotCount_; ++index) {
        const Node& n = At(index);
        // Counts the tweens that carry values, inside sequences too, including children that have
        // already finished their pass.
        if (n.alive && n.kind != Kind::Sequence && n.kind != Kind::Callback) ++count;
    }
    return count;
}

// ------------------------------------------------------------ time

void Tweens::Step(float scaledDeltaSeconds) {
    // A nested step would advance nodes whose own Advance is still in progress further up the
    // stack.
    if (stepping_) {
        Log("tween: Step inside a tween callback is ignored");
        return;
    }
    // Written as a negation so that NaN is refused as well.
    if (!(scaledDeltaSeconds >= 0.0f) || scaledDeltaSeconds == kForever) {
        Log("tween: Step needs a finite time of zero or more; ignored");
        return;
    }
    Scope scope(*this);
    stepping_ = true;
    // Clears the flag on every way out, also when a callback throws; otherwise later steps would
    // be ignored.
    struct ClearOnExit {
        bool& flag;
        ~ClearOnExit() { flag = false; }
    } clear{stepping_};
    // Tweens made by callbacks during this step are appended: they wait for
    // the next step.
    const size_t count = roots_.size();
    for (size_t k = 0; k < count; ++k) {
        // Read by index on each turn because a callback may append to roots_ and move its storage.
        // Nodes killed earlier in this step are still listed and are skipped below.
        const uint32_t index = roots_[k];
        const Node& n = At(index);
        if (!n.alive || n.parent != kNone || n.paused) continue;
        StepRoot(index, scaledDeltaSeconds);
    }
}

void Tweens::StepRoot(uint32_t index, float dt) {
    Node& n = At(index);
    const uint32_t generation = n.generation;
    const bool done = Advance(index, dt);
    // A callback may have killed or completed this node during Advance; finishing it again would
    // run its completion twice.
    if (Gone(n, generation)) return;
    if (done) FinishRoot(index);
}

// Plays the rest of the node at once, children and callbacks included. Returns false when user
// code removed the node on the way, and the caller must then leave it alone.
bool Tweens::RunToEnd(uint32_t index) {
    Node& n = At(index);
    const uint32_t generation = n.generation;
    // An endless loop ends with its current pass.
    if (n.loops < 0) n.loops = n.loopIndex + 1;
    const bool done = Advance(index, kForever);
    return !Gone(n, generation) && done;
}

void Tweens::FinishRoot(uint32_t index) {
    // This reference outlives the release only because the callers hold a Scope.
    Node& n = At(index);
    // Over before its callback runs: inside it the handle reads inactive.
    // Released slots keep their callbacks until the outermost Scope ends.
    Release(index);
    if (n.onComplete) n.onComplete();
}

// Moves a node along its own time line by dt and returns true once its last pass is over. It can
// return false both for a node still running and for one killed by a callback, so callers check
// for the second case themselves. It does not call the node's own onComplete; that is up to the
// caller.
bool Tweens::Advance(uint32_t index, float dt) {
    Node& n = At(index);
    const uint32_t generation = n.generation;
    n.locked = true;
    if (n.finished) return true;
    // With a delay of 0.5, 0.4 already waited and a step of 0.2, the first pass receives 0.1.
    if (n.waited < n.delay) {
        n.waited += dt;
        if (n.waited < n.delay - kEpsilon) return false;
        // What is left of this step after the delay goes to the first pass.
        dt = n.waited - n.delay;
        n.waited = n.delay;
    }
    if (!n.started) {
        // With a pass of no length the loop below would use up no time and never end. Children
        // need no such test, since AddChild has made their loops finite.
        if (n.parent == kNone && n.loops < 0 && n.duration <= kEpsilon) {
            Log("tween: an endless loop whose pass takes no time is played once");
            n.loops = 1;
        }
        // Done once per node: later passes reuse the same start and end values.
        Capture(n);
    }
    // Each turn handles one pass. With a duration of 1 and a step of 2.5 from the start, it
    // renders the end of two passes and leaves the third at 0.5, so a long frame does not skip
    // what a sequence does at its end.
    for (;;) {
        const float next = n.pos + dt;
        if (next < n.duration - kEpsilon) {
            n.pos = next;
            Render(index, std::max(next, 0.0f));
            return false;
        }
        n.pos = n.duration;
        Render(index, n.duration);
        // Rendering may have run a setter or a child's callback that killed this node.
        if (Gone(n, generation)) return false;
        // Counted after rendering, so that Apply still saw the index of the pass just ended, which
        // decides the direction for Yoyo.
        ++n.loopIndex;
        if (n.loops >= 0 && n.loopIndex >= n.loops) {
            n.finished = true;
            return true;
        }
        // The time past the end of this pass carries into the next one.
        dt = next - n.duration;
        n.pos = 0.0f;
        // Makes the children unfinished again, so that the next pass replays them and their
        // callbacks.
        if (n.kind == Kind::Sequence) RewindChildren(index);
    }
}

void Tweens::Render(uint32_t index, float position) {
    Node& n = At(index);
    if (n.kind == Kind::Sequence) {
        RunChildren(index, position);
    } else if (n.kind != Kind::Callback) {
        Apply(n, n.loopIndex, position);
    }
}

// Brings each child to where the sequence's position puts it. A child starting at 1 with a span of
// 2 has a local time of 0.5 at position 1.5; when the position moves to 4, local is capped at 2
// and the child advances by 1.5.
void Tweens::RunChildren(uint32_t index, float position) {
    Node& s = At(index);
    const uint32_t generation = s.generation;
    // Children cannot be added once a sequence runs, so the list is fixed.
    for (size_t k = 0; k < s.children.size(); ++k) {
        const uint32_t ci = s.children[k];
        Node& c = At(ci);
        // Sorted by start: the rest have not been reached either.
        if (c.start > position + kEpsilon) break;
        // Finished children are skipped until RewindChildren resets them, so a completion runs
        // once per pass of the sequence.
        if (c.finished || c.targetGone) continue;
        if (c.kind == Kind::Callback) {
            // Set before the call: if the callback completes its own sequence, the run to the end
            // comes through here again and must not call it twice.
            c.finished = true;
            if (c.onComplete) c.onComplete();
            if (Gone(s, generation)) return;
            continue;
        }
        const float span = c.Span();
        const float local = std::min(std::max(position - c.start, 0.0f), span);
        const float dt = local - c.local;
        c.local = local;
        bool done = Advance(ci, dt);
        if (Gone(s, generation)) return;
        // Rounding may leave a child a hair short of the end its parent has
        // passed: the end is where the parent says it is.
        if (!done && local >= span - kEpsilon) {
            done = Advance(ci, kForever);
            if (Gone(s, generation)) return;
        }
        if (done && c.onComplete) {
            c.onComplete();
            if (Gone(s, generation)) return;
        }
    }
}

// Puts the children back to their start values and clears their progress. `started` and the
// captured values are kept, so each pass of the sequence plays between the same values, relative
// children included.
void Tweens::RewindChildren(uint32_t index) {
    Node& s = At(index);
    // Latest first, so that where two children drive one value the earliest
    // one's start value is what remains.
    for (size_t k = s.children.size(); k-- > 0;) {
        const uint32_t ci = s.children[k];
        Node& c = At(ci);
        if (c.kind == Kind::Sequence) {
            RewindChildren(ci);
        } else if (c.kind != Kind::Callback && c.started && !c.targetGone) {
            Apply(c, 0, 0.0f);
        }
        c.finished = false;
        c.loopIndex = 0;
        c.pos = 0.0f;
        c.waited = 0.0f;
        c.local = 0.0f;
    }
}

// ------------------------------------------------------------ values

int Tweens::ValueCount(Kind kind) {
    // Number of value channels in use; 0 marks the kinds that carry no value of their own.
    switch (kind) {
        case Kind::Position:
        case Kind::LocalPosition:
        case Kind::LocalRotation:
        case Kind::LocalScale:
            return 3;
        case Kind::Alpha:
        case Kind::Float:
            return 1;
        case Kind::Color:
            return 4;
        case Kind::Sequence:
        case Kind::Callback:
            return 0;
    }
    return 0;
}

void Tweens::Capture(Node& n) {
    n.started = true;
    const int count = ValueCount(n.kind);
    if (count == 0) return;
    // A start given through From takes precedence over the target's current value.
    if (!n.hasFrom && !n.targetGone) ReadValue(n, n.from);
    for (int k = 0; k < count; ++k) {
        // From 2 with a relative 3 ends at 5. A relative rotation is not shortened, so 720 makes
        // two full turns.
        if (n.relative) {
            n.to[k] = n.from[k] + n.target[k];
            n.end[k] = n.to[k];
        } else if (n.kind == Kind::LocalRotation) {
            // From 350 to 10, interpolation runs to 370, the short way round, while `end` stays at
            // 10, so the angle written last is the one asked for.
            n.to[k] = n.from[k] + ShortAngle(n.from[k], n.target[k]);
            n.end[k] = n.target[k];
        } else {
            n.to[k] = n.target[k];
            n.end[k] = n.target[k];
        }
    }
}

void Tweens::Apply(Node& n, int loopIndex, float position) {
    if (n.targetGone) return;
    const int count = ValueCount(n.kind);
    // A duration of zero counts as complete, which writes the end value straight away.
    float t = n.duration > 0.0f ? position / n.duration : 1.0f;
    t = std::clamp(t, 0.0f, 1.0f);
    // Odd passes run backwards: a quarter of the way into the second pass, t is 0.75. Mirroring
    // the time rather than the result retraces the same curve.
    if (n.loopType == LoopType::Yoyo && (loopIndex % 2) == 1) t = 1.0f - t;
    float v[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // Both ends bypass the curve, so the exact values are written whatever a custom curve returns
    // there and without rounding from the blend.
    if (t >= 1.0f) {
        std::copy(n.end, n.end + count, v);
    } else if (t <= 0.0f) {
        std::copy(n.from, n.from + count, v);
    } else {
        const float e = n.ease(t);
        // e may leave [0, 1] for curves that overshoot, and the value then goes past its end
        // points too.
        for (int k = 0; k < count; ++k) v[k] = n.from[k] * (1.0f - e) + n.to[k] * e;
    }
    WriteValue(n, v);
}

void Tweens::ReadValue(const Node& n, float* out) const {
    Vec3 v3;
    switch (n.kind) {
        case Kind::Position:
            v3 = n.transform->position();
            break;
        case Kind::LocalPosition:
            v3 = n.transform->localPosition;
            break;
        case Kind::LocalRotation:
            v3 = n.transform->localEulerAngles;
            break;
        case Kind::LocalScale:
            v3 = n.transform->localScale;
            break;
        case Kind::Alpha:
            out[0] = n.color->GetColor().a;
            return;
        case Kind::Color: {
            const Color c = n.color->GetColor();
            out[0] = c.r;
            out[1] = c.g;
            out[2] = c.b;
            out[3] = c.a;
            return;
        }
        case Kind::Float:
            out[0] = n.getter ? n.getter() : 0.0f;
            return;
        case Kind::Sequence:
        case Kind::Callback:
            return;
    }
    out[0] = v3.x;
    out[1] = v3.y;
    out[2] = v3.z;
}

void Tweens::WriteValue(Node& n, const float* v) {
    // Built for every kind, so v must have at least three readable floats even when only the first
    // counts; the callers pass arrays of four.
    const Vec3 v3{v[0], v[1], v[2]};
    switch (n.kind) {
        case Kind::Position:
            // The only kind written in world space; the other transform kinds assign local fields
            // directly.
            n.transform->SetPosition(v3);
            break;
        case Kind::LocalPosition:
            n.transform->localPosition = v3;
            break;
        case Kind::LocalRotation:
            n.transform->localEulerAngles = v3;
            break;
        case Kind::LocalScale:
            n.transform->localScale = v3;
            break;
        case Kind::Alpha: {
            // The colour is read afresh on each write, so a fade replaces the alpha alone and
            // keeps changes others make to red, green and blue.
            Color c = n.color->GetColor();
            c.a = v[0];
            n.color->SetColor(c);
            break;
        }
        case Kind::Color:
            n.color->SetColor(Color{v[0], v[1], v[2], v[3]});
            break;
        case Kind::Float:
            if (n.setter) n.setter(v[0]);
            break;
        case Kind::Sequence:
        case Kind::Callback:
            break;
    }
}

}  // namespace engine
