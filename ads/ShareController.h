#pragma once
// The share button: composes the message of the current riddle and hands it
// to the share plug-in.

#include <string>

#include "engine/core/Object.h"

namespace game {

class ShareController final : public engine::Component {
    ENGINE_COMPONENT(ShareController)
public:
    std::string text;
    std::string url;

    void OnClickShare();
    engine::Task Share();
};

}  // namespace game
