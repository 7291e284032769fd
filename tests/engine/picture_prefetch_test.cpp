// Pictures decoded ahead on worker threads: a picture taken is the one the
// renderer would have decoded itself, a file that does not decode falls back
// to the renderer's own decoding with the same error, and the first scene's
// pictures are found from its data as the loader finds its sprites.

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <fstream>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <span>
#include <vector>

#include "engine/render/PicturePrefetch.h"
#include "engine/platform/sdl/SdlDevice.h"
#include "engine/platform/sdl/Fonts.h"
#include "engine/scene/Resources.h"
#include "engine/ui/Ui.h"
#include "game/Game.h"
#include "tests/support/SoftwareTarget.h"
#include "tests/support/TestWorld.h"

namespace {

namespace fs = std::filesystem;
using testing_support::TempDir;

// A picture of `w` x `h` whose pixels all differ from their neighbours'.
void WritePicture(const fs::path& file, int w, int h, uint8_t seed) {
    engine::Picture p(w, h);
    ASSERT_TRUE(p);
    for (int y = 0; y < h; ++y) {
        uint8_t* row = p.pixels() + static_cast<size_t>(y) * static_cast<size_t>(p.pitch());
        for (int x = 0; x < w; ++x) {
            row[x * 4 + 0] = static_cast<uint8_t>(x + seed);
            row[x * 4 + 1] = static_cast<uint8_t>(y * 3 + seed);
            row[x * 4 + 2] = static_cast<uint8_t>(x ^ y);
            row[x * 4 + 3] = static_cast<uint8_t>(255 - x);
        }
    }
    std::string why;
    ASSERT_TRUE(engine::WritePng(file, w, h, p.pixels(), p.pitch(), &why)) << why;
}

bool SamePicture(const engine::Picture& a, const engine::Picture& b) {
    if (!a || !b || a.width() != b.width() || a.height() != b.height()) return false;
    return std::memcmp(a.pixels(), b.pixels(), a.bytes()) == 0;
}

// Decoded on worker threads, or in a child process: the same pictures either way.
enum class Mode { Threads, ChildProcess };

class Prefetch : public ::testing::TestWithParam<Mode> {
protected:
    void SetUp() override {
        a_ = dir_.path() / "a.png";
        b_ = dir_.path() / "b.png";
        WritePicture(a_, 96, 64, 1);
        WritePicture(b_, 64, 96, 2);
    }
    std::unique_ptr<engine::PicturePrefetch> Make(std::function<engine::PicturePrefetch::FileList()> list,
                                                  int threads = 2) const {
        if (GetParam() == Mode::ChildProcess) {
            return std::make_unique<engine::PicturePrefetch>(std::move(list),
                                                             engine::PicturePrefetch::InChildProcess{});
        }
        return std::make_unique<engine::PicturePrefetch>(std::move(list), threads);
    }
    std::unique_ptr<engine::PicturePrefetch> Make(const engine::PicturePrefetch::FileList& files,
                                                  int threads = 2) const {
        if (GetParam() == Mode::ChildProcess) return Make([files] { return files; });
        return std::make_unique<engine::PicturePrefetch>(files, threads);
    }
    TempDir dir_;
    fs::path a_;
    fs::path b_;
};

// Until the workers have decoded `n` pictures (a few seconds at most).
bool AwaitDecoded(engine::PicturePrefetch& prefetch, int n) {
    for (int i = 0; i < 1000 && prefetch.decodedAhead() < n; ++i) SDL_Delay(10);
    return prefetch.decodedAhead() == n;
}

TEST_P(Prefetch, APictureTakenIsTheOneDecodedDirectly) {
    // The same file under another spelling of its path is one file.
    auto prefetch = Make({a_, b_, dir_.path() / "." / "a.png"});
    ASSERT_TRUE(AwaitDecoded(*prefetch, 2));
    for (const fs::path& f : {b_, a_}) {
        engine::Picture ahead = prefetch->Take(f);
        const engine::Picture direct = engine::ReadPng(f);
        ASSERT_TRUE(ahead) << f;
        EXPECT_TRUE(SamePicture(ahead, direct)) << f;
        // A picture taken is the taker's to change.
        ahead.pixels()[0] ^= 0xff;
        EXPECT_FALSE(SamePicture(ahead, direct)) << f;
    }
    EXPECT_EQ(prefetch->taken(), 2);
    // Once only, and nothing for a file it was not asked for.
    EXPECT_FALSE(prefetch->Take(a_));
    EXPECT_FALSE(prefetch->Take(dir_.path() / "c.png"));
    EXPECT_EQ(prefetch->taken(), 2);
}

TEST_P(Prefetch, ThePixelsMappedAheadAreThePictureTaken) {
    auto prefetch = Make({a_, b_});
    ASSERT_TRUE(AwaitDecoded(*prefetch, 2));
    const std::vector<std::span<const uint8_t>> ready = prefetch->MapReady();
    ASSERT_EQ(ready.size(), 2u);
    // Asked again, the same memory: a picture is mapped once.
    const std::vector<std::span<const uint8_t>> again = prefetch->MapReady();
    ASSERT_EQ(again.size(), 2u);
    for (size_t i = 0; i < 2; ++i) EXPECT_EQ(again[i].data(), ready[i].data());
    // Taken, each picture is the memory handed out ahead (what was read
    // ahead is what gets drawn), with the pixels decoded directly.
    std::vector<engine::Picture> taken;
    for (const fs::path& f : {a_, b_}) {
        engine::Picture p = prefetch->Take(f);
        ASSERT_TRUE(p) << f;
        EXPECT_TRUE(SamePicture(p, engine::ReadPng(f))) << f;
        const bool mappedAhead = std::any_of(ready.begin(), ready.end(), [&](std::span<const uint8_t> r) {
            return r.data() == p.pixels() && r.size() == p.bytes();
        });
        EXPECT_TRUE(mappedAhead) << f;
        taken.push_back(std::move(p));
    }
    // What is taken is no longer handed out ahead.
    EXPECT_TRUE(prefetch->MapReady().empty());
}

TEST_P(Prefetch, LoadPictureTakesTheReadyPictureThenDecodesItself) {
    auto prefetch = Make({a_});
    ASSERT_TRUE(AwaitDecoded(*prefetch, 1));
    const engine::Picture direct = engine::ReadPng(a_);
    const engine::Picture first = engine::LoadPicture(prefetch.get(), a_);
    EXPECT_EQ(prefetch->taken(), 1);
    const engine::Picture second = engine::LoadPicture(prefetch.get(), a_);
    const engine::Picture other = engine::LoadPicture(prefetch.get(), b_);
    EXPECT_EQ(prefetch->taken(), 1);
    EXPECT_TRUE(SamePicture(first, direct));
    EXPECT_TRUE(SamePicture(second, direct));
    ASSERT_TRUE(other);
    EXPECT_EQ(other.width(), 64);
}

TEST_P(Prefetch, AFileThatDoesNotDecodeFallsBackWithTheSameError) {
    const fs::path damaged = dir_.path() / "damaged.png";
    std::ofstream(damaged) << "\x89PNG\r\n\x1a\n not a picture";
    const fs::path missing = dir_.path() / "missing.png";
    for (const fs::path& f : {damaged, missing}) {
        std::string expected;
        ASSERT_FALSE(engine::ReadPng(f, &expected));
        ASSERT_FALSE(expected.empty());

        auto prefetch = Make({f, a_});
        std::string why;
        EXPECT_FALSE(engine::LoadPicture(prefetch.get(), f, &why)) << f;
        EXPECT_EQ(why, expected) << f;
        EXPECT_EQ(prefetch->taken(), 0);
        // The files after it are still decoded ahead.
        EXPECT_TRUE(prefetch->Take(a_)) << f;
    }
}

TEST_P(Prefetch, TheFilesAWorkerFindsAreWaitedFor) {
    // Asked for before the files are found, a picture is still the
    // prefetch's; a list that fails leaves the decoding to the caller.
    auto prefetch = Make([this] {
        SDL_Delay(50);
        return engine::PicturePrefetch::FileList{a_};
    });
    const engine::Picture taken = prefetch->Take(a_);
    const engine::Picture direct = engine::ReadPng(a_);
    EXPECT_TRUE(SamePicture(taken, direct));
    EXPECT_EQ(prefetch->taken(), 1);

    auto failed = Make([]() -> engine::PicturePrefetch::FileList { throw std::runtime_error("unreadable"); });
    EXPECT_FALSE(failed->Take(a_));
    const engine::Picture loaded = engine::LoadPicture(failed.get(), a_);
    EXPECT_TRUE(SamePicture(loaded, direct));
    EXPECT_EQ(failed->taken(), 0);
}

TEST_P(Prefetch, EndsCleanlyWhileDecodingAndFreesWhatWasNotTaken) {
    // More files than workers, ended at once, after one picture, after all:
    // the workers are joined (the child ended) and every picture not taken,
    // or handed back, is freed (the sanitizer build finds a leak).
    std::vector<fs::path> files;
    for (int i = 0; i < 12; ++i) {
        files.push_back(dir_.path() / ("p" + std::to_string(i) + ".png"));
        WritePicture(files.back(), 256, 256, static_cast<uint8_t>(i));
    }
    for (int take : {0, 1, 12}) {
        auto prefetch = Make(files, 3);
        for (int i = 0; i < take; ++i) {
            engine::Picture p = prefetch->Take(files[static_cast<size_t>(i)]);
            EXPECT_TRUE(p);
            if (i % 2 == 0) prefetch->Spent(std::move(p));
        }
        EXPECT_EQ(prefetch->taken(), take);
    }
    // And once all of them are decoded, none taken.
    auto prefetch = Make(files, 3);
    EXPECT_TRUE(AwaitDecoded(*prefetch, 12));
    prefetch.reset();
    // No child process is left behind, not even one that has not ended.
    errno = 0;
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

INSTANTIATE_TEST_SUITE_P(Ways, Prefetch, ::testing::Values(Mode::Threads, Mode::ChildProcess),
                         [](const auto& info) { return info.param == Mode::Threads ? "Threads" : "ChildProcess"; });

TEST(PrefetchThreads, APictureNoWorkerStartedOnIsDecodedByTheCaller) {
    TempDir dir;
    const fs::path a = dir.path() / "a.png";
    const fs::path b = dir.path() / "b.png";
    WritePicture(a, 96, 64, 1);
    WritePicture(b, 64, 96, 2);
    engine::PicturePrefetch prefetch({a, b}, 0);
    const engine::Picture direct = engine::ReadPng(b);
    const engine::Picture taken = prefetch.Take(b);
    EXPECT_TRUE(SamePicture(taken, direct));
    EXPECT_FALSE(prefetch.Take(b));
    EXPECT_EQ(prefetch.taken(), 1);
    EXPECT_EQ(prefetch.decodedAhead(), 0);
}

TEST(PrefetchChild, AChildThatDiesLeavesTheDecodingToTheCaller) {
    TempDir dir;
    const fs::path a = dir.path() / "a.png";
    WritePicture(a, 96, 64, 1);
    // The list is made in the child: it dies there, before telling anything.
    engine::PicturePrefetch prefetch(
        []() -> engine::PicturePrefetch::FileList {
            ::raise(SIGKILL);
            return {};
        },
        engine::PicturePrefetch::InChildProcess{});
    EXPECT_FALSE(prefetch.Take(a));
    const engine::Picture loaded = engine::LoadPicture(&prefetch, a);
    EXPECT_TRUE(SamePicture(loaded, engine::ReadPng(a)));
    EXPECT_EQ(prefetch.decodedAhead(), 0);
}

// ------------------------------------------------------------ a scene's pictures

void Write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

TEST(ScenePictures, ThePagesTheActiveSpritesLieOn) {
    TempDir dir;
    const fs::path& a = dir.path();
    Write(a / "Images/One.sheet.json", R"({"image": "One.png", "width": 8, "height": 8,
        "sprites": [{"name": "ui/Star.png", "x": 0, "y": 0, "w": 4, "h": 4}]})");
    Write(a / "Images/Paged.sheet.json", R"({"pages": [{"image": "Paged.png", "width": 8, "height": 8},
                  {"image": "Paged.1.png", "width": 8, "height": 8}],
        "sprites": [{"name": "Front", "x": 0, "y": 0, "w": 4, "h": 4},
                    {"name": "Back", "page": 1, "x": 0, "y": 0, "w": 4, "h": 4}]})");
    Write(a / "Images/Hidden.sheet.json", R"({"image": "Hidden.png", "width": 8, "height": 8,
        "sprites": [{"name": "H", "x": 0, "y": 0, "w": 4, "h": 4}]})");
    Write(a / "Prefabs/Shown.json", R"({"template": "Prefabs/Shown", "objects": [{"name": "S",
        "components": [{"type": "SpriteRenderer", "sprite": "Images/Paged:Back"}]}]})");
    Write(a / "Prefabs/Unseen.json", R"({"template": "Prefabs/Unseen", "objects": [{"name": "U",
        "components": [{"type": "Image", "sprite": "Images/Hidden:H"}]}]})");
    Write(a / "Scenes/S.json", R"({"scene": "S", "objects": [
        {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
            {"name": "Clock", "components": [{"type": "Text", "text": "12:30"}]},
            {"name": "Star", "components": [{"type": "Image", "sprite": "Images/One:Star"}]},
            {"name": "Again", "components": [{"type": "Image", "sprite": "Images/One:Star"}]},
            {"name": "Nothing", "components": [{"type": "Image", "sprite": "Images/One:NoSuchSprite"}]},
            {"name": "Outside", "components": [{"type": "Image", "sprite": "../Images/One:Star"}]},
            {"name": "Off", "active": false, "children": [
                {"name": "Under", "components": [{"type": "Image", "sprite": "Images/Hidden:H"}]}]},
            {"template": "Prefabs/Unseen", "name": "Closed", "active": false},
            {"template": "Prefabs/Shown", "name": "Open"},
            {"template": "Prefabs/Shown", "name": "OpenToo"}]},
        {"name": "Front", "components": [{"type": "SpriteRenderer", "sprite": "Images/Paged:Front"}]}]})");
    const std::vector<fs::path> expected = {a / "Images/One.png", a / "Images/Paged.1.png", a / "Images/Paged.png"};
    EXPECT_EQ(engine::ScenePictures(a, "S"), expected);
    // A scene that is not there, or not a scene's name, shows nothing.
    EXPECT_TRUE(engine::ScenePictures(a, "Missing").empty());
    EXPECT_TRUE(engine::ScenePictures(a, "../Scenes/S").empty());
    Write(a / "Scenes/Broken.json", R"({"scene": "Broken", "objects": [)");
    EXPECT_TRUE(engine::ScenePictures(a, "Broken").empty());
}

// The game's first scene as the loader builds it: the pictures of its active
// sprites are the ones found from its file.
TEST(ScenePictures, TheFirstScenesPicturesAreTheOnesItsSpritesUse) {
    testing_support::TestWorld world;
    world.engine().LoadSceneNow(game::kFirstScene);
    std::set<fs::path> used;
    world.engine().Walk([&](engine::GameObject& o) {
        if (const auto* image = o.GetComponent<engine::Image>(); image != nullptr && image->sprite != nullptr) {
            used.insert(image->sprite->sheet->pages[static_cast<size_t>(image->sprite->page)].image);
        }
    }, true);
    const std::vector<fs::path> found = engine::ScenePictures(world.engine().resources().root(), game::kFirstScene);
    ASSERT_FALSE(used.empty());
    EXPECT_EQ(std::set<fs::path>(found.begin(), found.end()), used);
}

// The renderer decodes a sheet's picture through LoadPicture with the prefetch it is given: drawn with the
// first scene's pictures decoded ahead, the title is the same picture.
TEST(ScenePictures, TheTitleDrawnWithItsPicturesDecodedAheadIsTheSame) {
    engine::Fonts fonts;
    app::Options o = testing_support::TestWorld::DefaultOptions();
    o.screenW = 270;
    o.screenH = 480;
    testing_support::TestWorld world(o);
    world.Boot();
    ASSERT_TRUE(world.RunUntil([&] { return world.engine().sceneName() == game::kFirstScene; }, 1200));
    world.Frames(2);
    const engine::IntRect viewport{0, 0, o.screenW, o.screenH};
    testing_support::SoftwareTarget direct(fonts, o.screenW, o.screenH);
    direct.painter->Draw(world.engine(), viewport);
    direct.painter->Finish(engine::Repaint::Whole);

    engine::PicturePrefetch prefetch(engine::ScenePictures(world.engine().resources().root(), game::kFirstScene));
    testing_support::SoftwareTarget ahead(fonts, o.screenW, o.screenH);
    ahead.painter->UsePrefetch(&prefetch);
    ahead.painter->Draw(world.engine(), viewport);
    ahead.painter->Finish(engine::Repaint::Whole);
    ahead.painter->UsePrefetch(nullptr);
    EXPECT_GE(prefetch.taken(), 1);
    EXPECT_TRUE(ahead.SamePicture(direct));
}

}  // namespace
