#pragma once
// The headless backend: no window, no audio device, no network. Sound keeps
// its time silently; addresses to open and messages to share are only traced
// by the engine and the stand-ins. Its frames are the script's: what the
// player does the runner queues straight into the engine, nothing is drawn
// and nothing waits, and its clock is the scripted time.

#include <cstdio>

#include "engine/audio/Audio.h"
#include "engine/core/Engine.h"
#include "engine/platform/Backend.h"
#include "engine/platform/Platform.h"

namespace engine {

class HeadlessPlatform final : public Platform {
public:
    // With `echoLog`, debug lines also go to standard error.
    explicit HeadlessPlatform(bool echoLog = false) : echoLog_(echoLog) {}
    void Log(std::string_view text) override {
        if (echoLog_) std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
    }
    // Said with or without `echoLog`, once.
    void DataLost(std::string_view text) override {
        std::fprintf(stderr, "nekonazo: %.*s\n", static_cast<int>(text.size()), text.data());
    }
    void OpenURL(const std::string&) override {}
    AudioBackend& audio() override { return audio_; }

private:
    bool echoLog_ = false;
    HeadlessAudio audio_;
};

class HeadlessBackend final : public Backend {
public:
    bool Gather(Engine& engine) override {
        now_ = engine.realtime();
        return true;
    }
    double Now() const override { return now_; }
    void Show(Engine&, bool) override {}
    void Pace() override {}

private:
    double now_ = 0.0;
};

}  // namespace engine
