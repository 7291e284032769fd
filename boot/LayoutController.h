#pragma once
// Base of every screen and popup controller: the scene change through the
// fader, the delayed set-up hook one frame after each enabling, and lookups
// of the layout's children.

#include <string>

#include "engine/core/Object.h"

namespace game {

class LayoutController : public engine::Component {
public:
    // Darkens, loads `sceneName` when fully black (14 frames later) and
    // lightens over the new scene.
    static void ChangeScene(const std::string& sceneName);

    void OnEnable() override;
    // The screen's set-up, started one frame after the component is enabled.
    virtual engine::Task OnActiveLayout();

    engine::GameObject* Find(const std::string& target) const;
    engine::Transform* FindTransform(const std::string& target) const;
    // Absent names are ignored.
    void Show(const std::string& target) const;
    void Hide(const std::string& target) const;

private:
    engine::Task OneFrameWaiter();
};

}  // namespace game
