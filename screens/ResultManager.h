#pragma once
// The result screen ("ResultScene"): right or wrong, the opening of the
// next stage, and the ways on: next riddle or story page, retry, map, share.

#include <memory>

#include "boot/LayoutController.h"
#include "boot/ObjectController.h"

namespace game {

class ResultManager final : public LayoutController {
    ENGINE_COMPONENT(ResultManager)
public:
    std::shared_ptr<ObjectDictionary> GO = std::make_shared<ObjectDictionary>();

    engine::Task OnActiveLayout() override;

    void OnClickButtonNext();
    void OnClickButtonRetry();
    void OnClickButtonMap();
    void OnClickButtonTwitter();

    // The last stage: the stored "MaxStage", or the number of riddles when
    // the stored value is absent or names stages that have no riddle.
    static int LastStage();

private:
    void SetShown(const std::string& name, bool shown) const;
};

}  // namespace game
