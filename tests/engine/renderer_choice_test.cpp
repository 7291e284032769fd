// How a window chooses to draw: the graphics card, or the processor into the
// window surface, from the device nodes present, the OpenGL renderer behind
// the accelerated renderer and what the user asked for.

#include "engine/platform/sdl/RendererChoice.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A device folder holding the given entries (a trailing '/' makes a folder).
struct DevRoot {
    explicit DevRoot(const std::vector<std::string>& entries) {
        // The process id keeps test programs running at the same time apart, and the counter keeps
        // apart the folders made within one program.
        static int n = 0;
        root = fs::temp_directory_path() /
               ("renderer-choice-" + std::to_string(::getpid()) + "-" + std::to_string(n++));
        fs::create_directories(root);
        for (const std::string& e : entries) {
            const fs::path p = root / e;
            // The empty check comes first because back() on an empty string is undefined.
            if (!e.empty() && e.back() == '/') {
                fs::create_directories(p);
            } else {
                // An ofstream makes no folders, so "dri/card0" needs "dri" made first; for
                // "nvidia0" the parent is the root, which already exists.
                fs::create_directories(p.parent_path());
                // The node is a plain one-byte file, so the cases expecting Gpu under "auto" hold
                // only while detection accepts a regular file.
                std::ofstream(p).put('\0');
            }
        }
    }
    ~DevRoot() {
        std::error_code ec;
        // The error_code overload reports failure without throwing, since an exception leaving a
        // destructor would end the program.
        fs::remove_all(root, ec);
    }
    fs::path root;
};

enum class Draws { Gpu, Software };

TEST(RendererChoice, FollowsDevicesGlRendererAndWish) {
    // Both names contain "LLVM 15.0.6", so that word alone cannot mark a processor rasteriser.
    const std::string radeon = "AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49)";
    const std::string llvmpipe = "llvmpipe (LLVM 15.0.6, 256 bits)";
    struct Case {
        const char* name;
        std::string wish;
        std::vector<std::string> devices;
        std::string glRenderer;
        Draws expected;
    };
    // The first two cases name a real card's renderer, so only the missing node can lead to
    // Software.
    const Case cases[] = {
        {"auto without a device node", "auto", {}, radeon, Draws::Software},
        {"auto with an empty dri folder", "auto", {"dri/", "dri/by-path/"}, radeon, Draws::Software},
        {"auto with a render node", "auto", {"dri/renderD128"}, radeon, Draws::Gpu},
        {"auto with a card node", "auto", {"dri/card0"}, radeon, Draws::Gpu},
        {"auto with the proprietary node", "auto", {"nvidia0"}, "NVIDIA GeForce RTX 3060/PCIe/SSE2", Draws::Gpu},
        {"auto with llvmpipe behind a node", "auto", {"dri/card0"}, llvmpipe, Draws::Software},
        {"auto with softpipe", "auto", {"dri/renderD128"}, "softpipe", Draws::Software},
        {"auto with the old rasteriser", "auto", {"dri/renderD128"}, "Mesa DRI Intel(R) Software Rasterizer",
         Draws::Software},
        {"gpu without a device node", "gpu", {}, llvmpipe, Draws::Gpu},
        {"software with a graphics card", "software", {"dri/renderD128", "nvidia0"}, radeon, Draws::Software},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::RendererWish wish{};
        ASSERT_TRUE(engine::ParseRendererWish(c.wish, wish));
        const DevRoot dev(c.devices);
        // Both answers must be yes. For "auto" with llvmpipe behind dri/card0, the node lets the
        // first pass, but the renderer's name fails the second, giving Software. With "gpu",
        // neither a missing node nor llvmpipe may turn it down.
        const bool gpu = engine::TriesAccelerated(wish, engine::HasGraphicsDevice(dev.root)) &&
                         engine::KeepsAccelerated(wish, engine::IsProcessorRasteriser(c.glRenderer));
        EXPECT_EQ(gpu ? Draws::Gpu : Draws::Software, c.expected);
    }
}

TEST(RendererChoice, NoDeviceFolderAtAllMeansNoGraphicsDevice) {
    EXPECT_FALSE(engine::HasGraphicsDevice(fs::temp_directory_path() / "renderer-choice-no-such-folder"));
}

TEST(RendererChoice, ParsesOnlyTheFourNames) {
    // Each name parsed below differs from the value held before it, so a parse that returns true
    // without storing fails.
    engine::RendererWish wish = engine::RendererWish::Gpu;
    ASSERT_TRUE(engine::ParseRendererWish("software", wish));
    EXPECT_EQ(wish, engine::RendererWish::Software);
    ASSERT_TRUE(engine::ParseRendererWish("auto", wish));
    EXPECT_EQ(wish, engine::RendererWish::Auto);
    ASSERT_TRUE(engine::ParseRendererWish("gl", wish));
    EXPECT_EQ(wish, engine::RendererWish::Gl);
    ASSERT_TRUE(engine::ParseRendererWish("gpu", wish));
    EXPECT_EQ(wish, engine::RendererWish::Gpu);
    // Matching is exact: neither another case nor a shortened name is accepted.
    for (const char* bad : {"", "GPU", "opengl", "soft", "GL"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(engine::ParseRendererWish(bad, wish));
        EXPECT_EQ(wish, engine::RendererWish::Gpu);  // left as it was
    }
}

}  // namespace
