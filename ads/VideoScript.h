#pragma once
// The receiver of the mediation SDK's events, on the long-lived object
// "VideoScript".

#include "engine/core/Object.h"

namespace game {

class VideoScript final : public engine::Component {
    ENGINE_COMPONENT(VideoScript)
};

}  // namespace game
