#pragma once
// Building blocks shared by the decorative animations: one step of a looping
// sequence is an optional pause followed by one tween.

#include "engine/tween/Tween.h"

namespace anim {

// Appends `tween` to `sequence` after everything already in it, `delay`
// seconds later; the pause belongs to the sequence, so it recurs each pass.
inline engine::Sequence& AppendStep(engine::Sequence& sequence, float delay, const engine::Tween& tween) {
    if (delay > 0.0f) sequence.AppendInterval(delay);
    sequence.Append(tween);
    return sequence;
}

// Starts `sequence` looping for ever, every pass from the beginning, and ties
// it to `owner` so that it goes with the object that built it.
inline void LoopForever(engine::Sequence& sequence, const engine::GameObject& owner) {
    sequence.SetLink(owner).SetLoops(-1);
}

}  // namespace anim
