#pragma once
// The share button: composes the message of the current riddle and hands it
// to the share plug-in.

#include <optional>
#include <string>

#include "engine/core/Object.h"

namespace game {

class ShareController final : public engine::Component {
    ENGINE_COMPONENT(ShareController)
public:
    // Message and link; both may come from the scene and are overwritten by
    // a share where the run state or the platform says so.
    std::string text;
    std::string url;

    void OnClickShare();
    // Frame task: composes at the end of the frame, waits a second, shares.
    engine::Task Share();

    // The message for a share text number and stage, or nothing for an
    // unknown number (the text then stays as it is).
    static std::optional<std::string> TextFor(int twitterTextNumber, int stage);

    // The file name under the persistent data folder of the shared picture.
    static constexpr const char* kImageFileName = "/EacapeWrenfold5Image.png";

private:
    std::string imagePath() const;
};

}  // namespace game
