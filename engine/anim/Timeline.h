#pragma once
// A scene animation: a timeline of key frames over objects of its scene
// (position, rotation, scale, alpha) and of events that call component
// operations (animation hooks) at fixed moments. Its time is scaled game
// time; it starts when its object is enabled.
//
// In a scene file:
//   {"type": "Timeline", "duration": 3.0,
//    "tracks": [{"object": "Canvas/Logo", "property": "scale",
//                "keys": [[0.0, [0.2, 0.2, 1]], [0.6, [1.1, 1.1, 1]], [0.8, [1, 1, 1]]]},
//               {"object": "Canvas/Logo", "property": "alpha", "keys": [[0.0, 0], [0.5, 1]]}],
//    "events": [{"time": 3.0, "call": {"object": "Logo", "component": "LogoAnimationController",
//                                      "method": "EndAnimation"}}]}
// Values between keys are interpolated linearly; before the first key the
// first value holds, after the last the last one. An event fires once, in the
// frame whose time first reaches its moment.

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Object.h"

namespace engine {

class ComponentRegistry;

class Timeline final : public Component {
    ENGINE_COMPONENT(Timeline)
public:
    enum class Property { Position, Rotation, Scale, Alpha };
    struct Key {
        float time = 0.0f;
        Vec3 value;
    };
    struct Track {
        // Reads null once the object is gone: its track is then skipped.
        ObjectRef object;
        Property property = Property::Position;
        std::vector<Key> keys;
    };
    struct Event {
        float time = 0.0f;
        std::function<void()> call;
        bool fired = false;
    };

    float duration = 0.0f;
    bool loop = false;
    bool playOnEnable = true;
    std::vector<Track> tracks;
    std::vector<Event> events;

    void OnEnable() override;
    void Update() override;
    // Starts again from time 0 (events fire anew).
    void Play();
    void Stop() { playing_ = false; }
    bool playing() const { return playing_; }
    float time() const { return time_; }
    // Puts every track at time `t` without firing events.
    void Sample(float t);

    static void Register(ComponentRegistry& registry);

private:
    bool playing_ = false;
    float time_ = 0.0f;
};

}  // namespace engine
