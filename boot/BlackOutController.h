#pragma once
// The black-out fader that covers every scene change: darkens in 14 frames,
// runs its finish action, holds black for three frames and lightens in 14.
// One fader lives for the whole run; its state is class-level.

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

    static void ResetStatics();

private:
    static void SetAlpha(float alpha);
    engine::Task BlackOut(std::function<void()> finishAction);
    engine::Task BlackIn();
};

}  // namespace game
