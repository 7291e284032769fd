/*
 * A click starts a frame task that picks a message from the run state and a link by platform and,
 * one second later, passes both to the share plug-in with the path of a picture. The task only
 * names the picture; it does not create it.
 */
#include "ads/ShareController.h"

#include "BuildSettings.h"
#include "data/UserData.h"
#include "engine/core/Engine.h"
#include "sdk/Sdk.h"

namespace game {

namespace {
// The platform names the engine reports on the phones.
constexpr const char* kAndroidPlatform = "Android";
constexpr const char* kIosPlatform = "IPhonePlayer";
constexpr const char* kHashTag = "#ポルカ堂\n";
}  // namespace

// Number 1 at stage 12 gives a text that starts with 12問目; number 3 ignores the stage.
std::optional<std::string> ShareController::TextFor(int twitterTextNumber, int stage) {
    switch (twitterTextNumber) {
        case 1:
            return std::to_string(stage) + "問目が解けない！たすけてにゃ～！\n" + kHashTag;
        case 2:
            return std::to_string(stage) + "問目解けたにゃ〜！みんなもやってみるにゃ！\n" + kHashTag;
        case 3:
            // The std::string wrap is needed because + cannot join two C strings.
            return std::string("この名探偵が50問解いてやったにゃ…！チョロいもんだにゃ！みんなもやってみるにゃ〜！\n") + kHashTag;
        default:
            return std::nullopt;
    }
}

std::string ShareController::imagePath() const {
    // kImageFileName begins with its own slash, so plain joining gives the full path.
    return engine().device().persistentDataPath.string() + kImageFileName;
}

void ShareController::OnClickShare() { StartCoroutine(Share()); }

engine::Task ShareController::Share() {
    co_await engine::WaitEndOfFrame{};
    if (std::optional<std::string> message = TextFor(UserData::twitterTextNumber, UserData::nowStage)) {
        text = std::move(*message);
    }
    const std::string& platform = engine().device().platform;
    if (platform == kAndroidPlatform) {
        url = build_settings::kShareLinkAndroid;
    } else if (platform == kIosPlatform) {
        url = build_settings::kShareLinkIos;
    }
    co_await engine::WaitSeconds{1.0f};
    sdk::Share().Share(text, url, imagePath());
}

}  // namespace game
