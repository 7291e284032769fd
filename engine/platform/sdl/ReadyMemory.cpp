#include "engine/platform/sdl/ReadyMemory.h"

#include <SDL2/SDL.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <vector>

namespace engine {

namespace {

struct Block {
    void* memory = nullptr;
    // The allocation it was made for.
    size_t bytes = 0;
};

// The one pool SDL's allocator looks in: the ReadyMemory in use fills it.
struct Pool {
    std::mutex mutex;
    std::vector<Block> blocks;
    std::thread toucher;
    int handedOut = 0;
};

Pool& ThePool() {
    static Pool pool;
    return pool;
}

void* SdlMalloc(size_t bytes) { return ReadyMemory::Allocate(bytes); }
void* SdlCalloc(size_t n, size_t size) { return std::calloc(n, size); }
void* SdlRealloc(void* p, size_t bytes) { return std::realloc(p, bytes); }
void SdlFree(void* p) { std::free(p); }

void FreeBlocks(std::vector<Block>& blocks) {
    for (Block& b : blocks) std::free(b.memory);
    blocks.clear();
}

}  // namespace

ReadyMemory::ReadyMemory() {
    Pool& pool = ThePool();
    std::lock_guard<std::mutex> lock(pool.mutex);
    pool.handedOut = 0;
}

ReadyMemory::~ReadyMemory() { Release(); }

bool ReadyMemory::Install() { return SDL_SetMemoryFunctions(SdlMalloc, SdlCalloc, SdlRealloc, SdlFree) == 0; }

void ReadyMemory::Prepare(std::span<const size_t> sizes, std::vector<std::span<const uint8_t>> reads) {
    Release();
    Pool& pool = ThePool();
    std::vector<void*> made;
    {
        // The blocks are there at once (an allocation can take one already);
        // their pages are touched on the thread.
        std::lock_guard<std::mutex> lock(pool.mutex);
        for (size_t bytes : sizes) {
            void* p = std::malloc(bytes + kSlack);
            if (p == nullptr) continue;
            pool.blocks.push_back({p, bytes});
            made.push_back(p);
        }
    }
    if (made.empty() && reads.empty()) return;
    try {
        pool.toucher = std::thread([made = std::move(made), reads = std::move(reads), &pool] {
            const auto page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
            // Block by block, each with the picture it is for (the same order),
            // the first screen's first picture first.
            unsigned sum = 0;
            for (size_t i = 0; i < std::max(made.size(), reads.size()); ++i) {
                if (i < made.size()) {
                    // Under the lock, and only while the block is still the
                    // pool's: a block handed out is SDL's from then on.
                    std::lock_guard<std::mutex> lock(pool.mutex);
                    for (const Block& b : pool.blocks) {
                        if (b.memory != made[i]) continue;
                        auto* bytes = static_cast<unsigned char*>(made[i]);
                        for (size_t at = 0; at < b.bytes + kSlack; at += page) bytes[at] = 0;
                    }
                }
                // A byte of every page read: the pages are mapped from here on.
                if (i < reads.size()) {
                    const volatile uint8_t* bytes = reads[i].data();
                    for (size_t at = 0; at < reads[i].size(); at += page) sum += bytes[at];
                }
            }
            static_cast<void>(sum);
        });
    } catch (const std::system_error&) {
        // Without a thread the blocks are handed out untouched.
    }
}

void ReadyMemory::Wait() {
    Pool& pool = ThePool();
    std::thread toucher;
    {
        std::lock_guard<std::mutex> lock(pool.mutex);
        toucher.swap(pool.toucher);
    }
    if (toucher.joinable()) toucher.join();
}

void ReadyMemory::Release() {
    Wait();
    Pool& pool = ThePool();
    std::vector<Block> left;
    {
        std::lock_guard<std::mutex> lock(pool.mutex);
        left.swap(pool.blocks);
    }
    FreeBlocks(left);
}

int ReadyMemory::handedOut() const {
    Pool& pool = ThePool();
    std::lock_guard<std::mutex> lock(pool.mutex);
    return pool.handedOut;
}

void* ReadyMemory::Allocate(size_t bytes) {
    Pool& pool = ThePool();
    // Small allocations never wait for a block being touched.
    if (bytes >= size_t{1} << 20) {
        std::lock_guard<std::mutex> lock(pool.mutex);
        for (auto it = pool.blocks.begin(); it != pool.blocks.end(); ++it) {
            if (bytes >= it->bytes && bytes <= it->bytes + kSlack) {
                void* p = it->memory;
                pool.blocks.erase(it);
                ++pool.handedOut;
                return p;
            }
        }
    }
    return std::malloc(bytes);
}

}  // namespace engine
