#pragma once
// The black-out fader that covers every scene change: darkens in 14 frames,
// runs its finish action, holds black for three frames and lightens in 14.
// One fader lives for the whole run; its state is class-level.
//
// One change at a time: a darkening asked for while another darkens is
// ignored (the first one's finish action loads); one asked for while the
// fader holds black or lightens stops the lightening and darkens from the
// alpha shown, so exactly one load follows either way.

#include <functional>

#include "engine/core/Object.h"
#include "engine/ui/Ui.h"

namespace game {

class BlackOutController final : public engine::Component {
    ENGINE_COMPONENT(BlackOutController)
public:
    static inline engine::ObjectRef GO;
    static inline engine::SpriteRenderer* SR = nullptr;
    static inline BlackOutController* blackOutController = nullptr;
    static inline engine::TaskHandle blackOutCoroutine;
    static inline engine::TaskHandle blackInCoroutine;
    static constexpr float fadeFrameCount = 14.0f;
    static inline bool isBlackOuting = false;

    void Awake() override;
    void OnDestroy() override;

    static void ToBlack(std::function<void()> finishAction);
    static void FromBlack();
    static void DirectBlack();
    static void ForceDisable();

    // True while the screen below is on its way out or not yet shown: the
    // fader darkens, holds black or stays black. False while it lightens
    // over the new screen and while it is hidden.
    static bool IsCovering();

    static void ResetStatics();

private:
    enum class Fade { None, Darkening, Holding, Lightening };
    // The running fade task's phase; None once it ended or was stopped.
    static inline Fade fade_ = Fade::None;
    static inline float alpha_ = 0.0f;

    static void SetAlpha(float alpha);
    // Darkens from the step `from` (alpha from / 14, 0 for a fresh darkening).
    engine::Task BlackOut(std::function<void()> finishAction, float from);
    engine::Task BlackIn();
};

}  // namespace game
