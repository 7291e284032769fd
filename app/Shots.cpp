#include "app/Shots.h"

#include <memory>

#include "app/AdOverlay.h"
#include "app/Session.h"
#include "engine/platform/sdl/Fonts.h"
#include "engine/platform/sdl/SdlDevice.h"

namespace app {

std::function<void(const std::string& file)> MakeShots(Session& session) {
    auto fonts = std::make_shared<std::unique_ptr<engine::Fonts>>();
    return [&session, fonts](const std::string& file) {
        if (!*fonts) *fonts = std::make_unique<engine::Fonts>();
        // The stand-in ads are in the picture, as they are in the window.
        engine::SavePicture(session.engine(), **fonts, file, [&session](engine::Painter& p, engine::IntRect viewport) {
            AdOverlay overlay;
            overlay.Draw(p, session.ads().Screen(), viewport);
        });
    };
}

}  // namespace app
