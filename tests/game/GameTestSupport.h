#pragma once
// Shared by the game tests: code run inside a chosen frame (as game
// code runs, in the frame's update phase), a booted world, asset folders
// made on the fly and small journal queries.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "boot/BlackOutController.h"
#include "engine/core/Engine.h"
#include "tests/support/TestWorld.h"

namespace game_test {

namespace fs = std::filesystem;
using testing_support::TempDir;
using testing_support::TestWorld;

// Runs one queued callback in its update step, then nothing until the next.
class FrameDriver final : public engine::Component {
    ENGINE_COMPONENT(FrameDriver)
public:
    std::function<void()> next;
    void Update() override {
        if (!next) return;
        std::function<void()> run = std::move(next);
        next = nullptr;
        run();
    }
};

inline constexpr const char* kDriverName = "TestFrameDriver";

// The driver of `w`, made on first use on an object that survives scene loads.
inline FrameDriver& Driver(TestWorld& w) {
    engine::Engine& e = w.engine();
    for (const auto& root : e.persistentRoots()) {
        if (root->name() != kDriverName) continue;
        if (FrameDriver* d = root->GetComponent<FrameDriver>()) return *d;
    }
    engine::GameObject& o = e.CreateObject(kDriverName);
    FrameDriver& d = o.AddComponent<FrameDriver>();
    e.DontDestroyOnLoad(o);
    return d;
}

// Runs `f` inside the next frame and returns that frame's number.
inline uint64_t InFrame(TestWorld& w, std::function<void()> f) {
    FrameDriver& d = Driver(w);
    const uint64_t frame = w.engine().frame();
    d.next = std::move(f);
    w.Frames(1);
    EXPECT_FALSE(static_cast<bool>(d.next)) << "the driver did not run in frame " << frame;
    return frame;
}

// Runs frames until `frame` is the next one to run.
inline void RunUntilNext(TestWorld& w, uint64_t frame) {
    while (w.engine().frame() < frame) w.Frames(1);
}

// Boots and runs until the title scene is up and no fade is running.
inline void BootToTitle(TestWorld& w) {
    w.Boot();
    ASSERT_TRUE(w.RunUntil([&] {
        return w.engine().sceneName() == "TitleScene" && !game::BlackOutController::isBlackOuting;
    }));
}

// Options for a world whose assets are `assets`.
inline app::Options OptionsWithAssets(const fs::path& assets) {
    app::Options o = TestWorld::DefaultOptions();
    o.assets = assets;
    return o;
}

// Copies the build's scenes, object templates and sprite sheets into `dir`, so that a world
// on `dir` boots like the build and tests can add files of their own.
inline void CopyBuildScenes(const fs::path& dir) {
    const fs::path build = NEKONAZO_TEST_ASSETS;
    fs::copy(build / "Scenes", dir / "Scenes", fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    fs::copy(build / "Prefabs", dir / "Prefabs", fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    fs::copy(build / "Images", dir / "Images", fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

inline void WriteText(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out << text;
}

// A silent mono 16-bit PCM WAV file of `seconds` at `rate` samples per second.
inline void WriteWav(const fs::path& file, double seconds, uint32_t rate = 8000) {
    fs::create_directories(file.parent_path());
    const uint32_t samples = static_cast<uint32_t>(seconds * static_cast<double>(rate) + 0.5);
    const uint32_t dataSize = samples * 2u;
    std::ofstream out(file, std::ios::binary);
    auto u32 = [&out](uint32_t v) {
        const char b[4] = {static_cast<char>(v & 0xffu), static_cast<char>((v >> 8) & 0xffu),
                           static_cast<char>((v >> 16) & 0xffu), static_cast<char>((v >> 24) & 0xffu)};
        out.write(b, 4);
    };
    auto u16 = [&out](uint16_t v) {
        const char b[2] = {static_cast<char>(v & 0xffu), static_cast<char>((v >> 8) & 0xffu)};
        out.write(b, 2);
    };
    out.write("RIFF", 4);
    u32(36u + dataSize);
    out.write("WAVE", 4);
    out.write("fmt ", 4);
    u32(16u);
    // PCM, one channel, the rate, bytes per second, block align, bits.
    u16(1u);
    u16(1u);
    u32(rate);
    u32(rate * 2u);
    u16(2u);
    u16(16u);
    out.write("data", 4);
    u32(dataSize);
    const std::vector<char> zeros(dataSize, 0);
    out.write(zeros.data(), static_cast<std::streamsize>(zeros.size()));
}

// Events of kind `ev` written from journal index `from` on.
inline std::vector<testing_support::Event> EventsSince(const testing_support::MemoryJournal& j, const std::string& ev,
                                                       size_t from = 0) {
    std::vector<testing_support::Event> out;
    for (size_t i = from; i < j.events.size(); ++i) {
        if (j.events[i].ev == ev) out.push_back(j.events[i]);
    }
    return out;
}

// Every object of the world (scene and persistent) with that name.
inline int CountObjects(engine::Engine& e, const std::string& name) {
    int n = 0;
    e.Walk([&](engine::GameObject& o) { n += (o.name() == name && !o.pendingDestroy()) ? 1 : 0; }, false);
    return n;
}

}  // namespace game_test
