#pragma once
// A square screen with one canvas, drawn by a painter on a recording device:
// the set-up of the painter's and the UI drawing's tests.

#include <gtest/gtest.h>

#include <memory>

#include "engine/core/Engine.h"
#include "engine/platform/Headless.h"
#include "engine/render/Painter.h"
#include "engine/ui/Ui.h"
#include "tests/support/RecordingDevice.h"
#include "tests/support/TestWorld.h"

namespace testing_support {

class CanvasScene : public ::testing::Test {
protected:
    static constexpr int kSide = 400;

    CanvasScene() {
        engine::EngineConfig config;
        config.assets = assets_.path();
        config.device.screenWidth = kSide;
        config.device.screenHeight = kSide;
        config.device.safeArea = {0.0f, 0.0f, static_cast<float>(kSide), static_cast<float>(kSide)};
        engine_ = std::make_unique<engine::Engine>(config, platform_);
        canvas_ = &engine_->CreateObject("Canvas");
        canvas_->AddComponent<engine::Canvas>();
        painter_ = std::make_unique<engine::Painter>(device_, text_);
    }

    // A UI object of `size` at `position` from its parent's centre.
    engine::GameObject& Panel(const char* name, engine::GameObject& parent, engine::Vec2 position, engine::Vec2 size) {
        engine::GameObject& o = engine_->CreateObject(name);
        o.SetParent(&parent);
        o.transform().isRect = true;
        o.transform().sizeDelta = size;
        o.transform().localPosition = {position.x, position.y, 0.0f};
        return o;
    }
    engine::GameObject& Panel(const char* name, engine::Vec2 position, engine::Vec2 size) {
        return Panel(name, *canvas_, position, size);
    }

    TempDir assets_;
    engine::HeadlessPlatform platform_;
    std::unique_ptr<engine::Engine> engine_;
    engine::GameObject* canvas_ = nullptr;
    RecordingDevice device_{kSide, kSide};
    BlankText text_;
    std::unique_ptr<engine::Painter> painter_;
};

}  // namespace testing_support
