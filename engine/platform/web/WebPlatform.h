#pragma once
// The browser's platform: log lines on the page's console, addresses opened
// in a new tab, messages shared through the browser's own share (or the
// page that posts them), sound through WebAudio, and the data folder kept in
// the page's database (WebStorage), whose copies make the store's writes last.

#include <string>

#include "engine/audio/BufferAudio.h"
#include "engine/platform/Platform.h"
#include "engine/platform/web/Storage.h"
#include "engine/platform/web/WebAudioOut.h"

namespace engine {

class WebPlatform final : public Platform {
public:
    // Debug lines reach the console only with `echoLog`; errors always do.
    // A message shared where the browser has no share of its own opens
    // `sharePage` with it.
    WebPlatform(std::string dataFolder, std::string sharePage, bool echoLog);
    ~WebPlatform() override;
    void Log(std::string_view text) override;
    void Error(std::string_view text) override;
    // Only web addresses, in a new tab that does not reach back to the game.
    void OpenURL(const std::string& url) override;
    void Share(const std::string& text, const std::string& url) override;
    AudioBackend& audio() override { return audio_; }
    Durability* durability() override { return storageUsable_ ? &storage_.durability() : nullptr; }

    WebStorage& storage() { return storage_; }
    // The data folder could not be kept in the database: it is in memory
    // only, and there is nothing to copy.
    void StorageInMemory() { storageUsable_ = false; }
    // The player's first tap or key: sound may start.
    void UnlockSound() { out_.Unlock(); }

private:
    WebStorage storage_;
    bool storageUsable_ = true;
    std::string sharePage_;
    bool echoLog_ = false;
    WebAudioOut out_;
    BufferAudio audio_;
};

}  // namespace engine
