#pragma once
// Memory made ready ahead for SDL's large allocations.
//
// A texture drawn on the processor is an SDL surface: its pixels are a fresh
// allocation that SDL clears and then fills. Fresh memory costs a fault into
// the kernel for every page the first time it is touched (about 2000 for one
// sheet page of the title), which is most of what making the texture costs.
// A ReadyMemory lets that happen on another thread, ahead: Prepare allocates
// blocks of the sizes to come and touches their pages on a thread of its
// own; SDL's allocator (installed with SDL_SetMemoryFunctions) hands a ready
// block to the next allocation it fits and takes every other one from the C
// library. A ready block is a C library allocation too, freed as any other.
//
// SDL has one allocator for the whole process: Install is called once, before
// SDL allocates anything (before SDL_Init), and the functions stay for the
// life of the process. One ReadyMemory is in use at a time.

#include <cstddef>
#include <cstdint>
#include <span>
#include <thread>
#include <vector>

namespace engine {

class ReadyMemory {
public:
    // How much larger than the size it was made for an allocation a block
    // serves may be (SDL aligns its pixel rows and blocks).
    static constexpr size_t kSlack = 4096;

    ReadyMemory();
    // Waits for the thread and frees the blocks not handed out.
    ~ReadyMemory();
    ReadyMemory(const ReadyMemory&) = delete;
    ReadyMemory& operator=(const ReadyMemory&) = delete;

    // Makes SDL allocate through the blocks of the ReadyMemory in use (the C
    // library's functions while there is none). False when SDL refused.
    static bool Install();

    // Allocates one block for each size (bytes of an allocation to come) and
    // starts touching their pages on a thread of its own; replaces blocks
    // not yet handed out. A block handed out before its pages are touched
    // is simply not ready ahead. Then the thread reads a byte of every page
    // of `reads` (pixels mapped from a file, which fault in page by page when
    // first read): they must stay mapped, and unwritten, until Wait or
    // Release returns.
    void Prepare(std::span<const size_t> sizes, std::vector<std::span<const uint8_t>> reads = {});
    // Until the pages of every block are touched and `reads` read.
    void Wait();
    // Frees the blocks not handed out.
    void Release();
    // Blocks handed to SDL so far.
    int handedOut() const;

    // The allocation SDL asks for (for the installed functions).
    static void* Allocate(size_t bytes);
};

}  // namespace engine
