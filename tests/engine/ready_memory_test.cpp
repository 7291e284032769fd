// Memory made ready ahead for SDL's large allocations: a block goes to the
// one allocation it was made for (within its slack) and to no other, a
// texture drawn on the processor starts on it and holds its pixels, and what
// is not handed out is freed (the sanitizer build finds a leak).

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/platform/sdl/ReadyMemory.h"

namespace {

constexpr size_t kMiB = size_t{1} << 20;

class ReadyMemoryTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(engine::ReadyMemory::Install()); }
};

TEST_F(ReadyMemoryTest, ABlockGoesToTheAllocationItWasMadeForOnly) {
    struct Case {
        size_t asked;
        bool served;
    };
    const size_t made = 2 * kMiB;
    const std::vector<Case> cases = {
        {made, true},
        {made + 72, true},  // SDL's alignment on top
        {made + engine::ReadyMemory::kSlack, true},
        {made - 1, false},
        {made + engine::ReadyMemory::kSlack + 1, false},
        {made / 2, false},
    };
    for (const Case& c : cases) {
        engine::ReadyMemory ready;
        const size_t sizes[] = {made};
        ready.Prepare(sizes);
        ready.Wait();
        // The first such allocation only, the next one as usual.
        for (int i = 0; i < 2; ++i) {
            auto* p = static_cast<unsigned char*>(SDL_malloc(c.asked));
            ASSERT_NE(p, nullptr);
            std::memset(p, 0x5a, c.asked);
            EXPECT_EQ(p[c.asked - 1], 0x5a);
            SDL_free(p);
            EXPECT_EQ(ready.handedOut(), c.served ? 1 : 0) << c.asked << " #" << i;
        }
    }
}

TEST_F(ReadyMemoryTest, ATextureOnTheProcessorStartsOnItsBlockAndKeepsItsPixels) {
    constexpr int w = 600;
    constexpr int h = 500;
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    ASSERT_NE(target, nullptr);
    SDL_Renderer* soft = SDL_CreateSoftwareRenderer(target);
    ASSERT_NE(soft, nullptr);
    engine::ReadyMemory ready;
    const size_t sizes[] = {static_cast<size_t>(w) * h * 4};
    ready.Prepare(sizes);
    SDL_Texture* t = SDL_CreateTexture(soft, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, w, h);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(ready.handedOut(), 1);
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = 0xff000000u | static_cast<uint32_t>(i * 2654435761u >> 8);
    ASSERT_EQ(SDL_UpdateTexture(t, nullptr, pixels.data(), w * 4), 0);
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_NONE);
    SDL_RenderCopy(soft, t, nullptr, nullptr);
    SDL_RenderPresent(soft);
    std::vector<uint32_t> back(pixels.size());
    ASSERT_EQ(SDL_RenderReadPixels(soft, nullptr, SDL_PIXELFORMAT_RGBA32, back.data(), w * 4), 0);
    EXPECT_EQ(back, pixels);
    SDL_DestroyTexture(t);
    SDL_DestroyRenderer(soft);
    SDL_FreeSurface(target);
}

TEST_F(ReadyMemoryTest, BlocksNotHandedOutAreFreedAndPreparedAgain) {
    engine::ReadyMemory ready;
    const size_t sizes[] = {3 * kMiB, 4 * kMiB};
    ready.Prepare(sizes);
    ready.Prepare(sizes);  // the first two go
    void* p = SDL_malloc(4 * kMiB);
    EXPECT_EQ(ready.handedOut(), 1);
    SDL_free(p);
    ready.Release();  // the 3 MiB one goes
    p = SDL_malloc(3 * kMiB);
    EXPECT_EQ(ready.handedOut(), 1);
    SDL_free(p);
}

}  // namespace
