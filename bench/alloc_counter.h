#pragma once
// Counts heap allocations of the whole process, so that a benchmark can
// state how many a measured step made.

#include <atomic>
#include <cstddef>

namespace bench {

extern std::atomic<size_t> g_allocations;

inline size_t Allocations() { return g_allocations.load(std::memory_order_relaxed); }

}  // namespace bench
