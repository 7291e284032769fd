/*
 * Animates scene objects from key frames and fires timed calls. Play rewinds and shows the first
 * pose; each Update then advances the time, samples the tracks, fires the events that are due and
 * finally loops or stops. Register reads tracks and events from the scene data and leaves object
 * references and calls to be filled in later by callbacks. Sampling relies on the ascending key
 * order that loading enforces.
 */
#include "engine/anim/Timeline.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/scene/Registry.h"
#include "engine/tween/ColorTarget.h"

namespace engine {

namespace {
// Finds the first key at or after t and blends from the one before it. With keys 0.0 -> 0.2 and
// 0.6 -> 1.1, t = 0.3 lies halfway and gives 0.65. Two inner keys at the same time make a jump:
// the earlier value holds at exactly that time, the later one right after it.
Vec3 ValueAt(const std::vector<Timeline::Key>& keys, float t) {
    if (keys.empty()) return {};
    if (t <= keys.front().time) return keys.front().value;
    if (t >= keys.back().time) return keys.back().value;
    for (size_t i = 1; i < keys.size(); ++i) {
        if (t <= keys[i].time) {
            const Timeline::Key& a = keys[i - 1];
            const Timeline::Key& b = keys[i];
            const float span = b.time - a.time;
            // The guard keeps a zero span from dividing by zero; the later key's value is used
            // then.
            return Lerp(a.value, b.value, span > 0.0f ? (t - a.time) / span : 1.0f);
        }
    }
    return keys.back().value;
}

// Changes every colour-bearing component on the object itself, not on its children. The colour is
// read first so that red, green and blue survive.
void SetAlpha(GameObject& o, float a) {
    for (const auto& c : o.components()) {
        if (auto* target = dynamic_cast<ColorTarget*>(c.get())) {
            Color col = target->GetColor();
            col.a = a;
            target->SetColor(col);
        }
    }
}
}  // namespace

void Timeline::OnEnable() {
    if (playOnEnable) Play();
}

void Timeline::Play() {
    time_ = 0.0f;
    playing_ = true;
    for (Event& e : events) e.fired = false;
    // Shows the starting pose at once, without waiting for the next Update. Events at time 0 still
    // wait for that Update.
    Sample(0.0f);
}

void Timeline::Sample(float t) {
    for (Track& track : tracks) {
        GameObject* object = track.object.get();
        if (object == nullptr) continue;
        const Vec3 v = ValueAt(track.keys, t);
        Transform& tr = object->transform();
        switch (track.property) {
            case Property::Position:
                tr.localPosition = v;
                break;
            case Property::Rotation:
                tr.localEulerAngles = v;
                break;
            case Property::Scale:
                tr.localScale = v;
                break;
            case Property::Alpha:
                SetAlpha(*object, v.x);
                break;
        }
    }
}

void Timeline::Update() {
    if (!playing_) return;
    time_ += engine().deltaTime();
    // Clamped so that a long frame still ends on the final pose: with duration 3.0 and time 3.1
    // the tracks are sampled at 3.0. Sampling comes before the events, so hooks see the objects
    // already in place.
    Sample(std::min(time_, duration));
    // Hooks may deactivate or destroy this object: fire by index and stop
    // when it is no longer live.
    for (size_t i = 0; i < events.size(); ++i) {
        Event& e = events[i];
        // The small tolerance lets a sum of frame times that lands a hair short of the moment
        // still count as reaching it. Events due in the same frame fire in list order, not by
        // time.
        if (e.fired || time_ + 1e-6f < e.time) continue;
        // Marked before the call: if the hook calls Play, the flags it clears must stay cleared
        // for the new run.
        e.fired = true;
        if (e.call) e.call();
        if (!isActiveAndEnabled()) return;
    }
    if (time_ >= duration) {
        if (loop && duration > 0.0f) {
            // Keeps the overshoot so that loops don't drift: 3.1 with duration 3.0 goes on from
            // 0.1. The tracks show the new pass from the next Update.
            time_ -= duration;
            for (Event& e : events) e.fired = false;
        } else {
            playing_ = false;
        }
    }
}

void Timeline::Register(ComponentRegistry& registry) {
    registry.Add<Timeline>()
        .Field("duration", &Timeline::duration)
        .Field("loop", &Timeline::loop)
        .Field("playOnEnable", &Timeline::playOnEnable)
        .Custom("tracks",
                [](Timeline& tl, const nlohmann::json& v, LoadContext& ctx) {
                    if (!v.is_array()) ctx.Fail("expected an array of tracks");
                    // Sized in full up front because the callbacks below find their track by
                    // index. They also hold a reference to this component, which must still exist
                    // when they run.
                    tl.tracks.assign(v.size(), Track{});
                    for (size_t i = 0; i < v.size(); ++i) {
                        const nlohmann::json& t = v[i];
                        if (!t.is_object() || !t.contains("object") || !t.contains("property") || !t.contains("keys")) {
                            ctx.Fail("track " + std::to_string(i) + " needs \"object\", \"property\" and \"keys\"");
                        }
                        const std::string prop = ReadString(t["property"], ctx);
                        Track& track = tl.tracks[i];
                        if (prop == "position") {
                            track.property = Property::Position;
                        } else if (prop == "rotation") {
                            track.property = Property::Rotation;
                        } else if (prop == "scale") {
                            track.property = Property::Scale;
                        } else if (prop == "alpha") {
                            track.property = Property::Alpha;
                        } else {
                            ctx.Fail("track " + std::to_string(i) + ": unknown property " + Quoted(prop));
                        }
                        const nlohmann::json& keys = t["keys"];
                        if (!keys.is_array() || keys.empty()) ctx.Fail("track " + std::to_string(i) + ": keys must be a non-empty array");
                        // Lets a first key at 0 pass the order check. Equal times pass too, which
                        // is how a jump is written.
                        float last = -1.0f;
                        for (const auto& k : keys) {
                            if (!k.is_array() || k.size() != 2) ctx.Fail("a key is [time, value]");
                            Key key;
                            key.time = ReadFloat(k[0], ctx);
                            if (key.time < last) ctx.Fail("track " + std::to_string(i) + ": key times must not go back");
                            last = key.time;
                            // An alpha key is a single number, kept in x, where Sample picks it
                            // up. The property must therefore be known before the keys are read.
                            key.value = track.property == Property::Alpha ? Vec3{ReadFloat(k[1], ctx), 0.0f, 0.0f}
                                                                          : ReadVec3(k[1], ctx);
                            track.keys.push_back(key);
                        }
                        ctx.ResolveLater(ReadString(t["object"], ctx),
                                         [&tl, i](GameObject* o) { tl.tracks[i].object = ObjectRef(o); });
                    }
                })
        .Custom("events", [](Timeline& tl, const nlohmann::json& v, LoadContext& ctx) {
            if (!v.is_array()) ctx.Fail("expected an array of events");
            tl.events.assign(v.size(), Event{});
            for (size_t i = 0; i < v.size(); ++i) {
                const nlohmann::json& e = v[i];
                if (!e.is_object() || !e.contains("time") || !e.contains("call")) ctx.Fail("an event is {\"time\", \"call\"}");
                tl.events[i].time = ReadFloat(e["time"], ctx);
                // The call stays empty until the callback sets it; Update skips an empty call but
                // still marks the event as fired.
                ctx.BindLater(e["call"], [&tl, i](std::function<void()> call) { tl.events[i].call = std::move(call); });
            }
        });
}

}  // namespace engine
