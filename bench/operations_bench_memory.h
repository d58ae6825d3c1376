// Heap handling of the side-by-side operations benchmark.
//
// - A count of heap allocations: operations_bench.cpp replaces the global operator new, which
//   bumps `heap_allocations`; a benchmark reads the count before and after its timed loop.
// - A resident heap: each pass reserves the storage it grows into (the solid's arrays and stores,
//   CGAL's cell and vertex containers), but a modifier's own records still grow on the way and
//   the stores reserve by an estimate, and each growth would otherwise touch fresh pages and time the
//   kernel's page faults instead of the operation. `keep_heap_resident` makes every allocation
//   come from the main heap, forbids giving freed pages back, and faults a large block in once
//   before any timing: storage that grows later lands on pages that are already resident. The
//   copies a growing container makes stay in the timing: they are the library's own cost.
// - Cold caches: `evict_caches` writes a buffer twice the size of the shared last-level cache,
//   so that the next operation finds none of the mesh in any cache level.
#pragma once

#include <malloc.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <vector>

namespace talvo::bench {

// The benchmark runs on one thread: a relaxed load and store, no locked read-modify-write.
inline std::atomic<std::size_t> heap_allocations{0};

inline void count_heap_allocation() {
  heap_allocations.store(heap_allocations.load(std::memory_order_relaxed) + 1,
                         std::memory_order_relaxed);
}

// REQUIRES: called once, before the first timing.
inline void keep_heap_resident(std::size_t bytes) {
  mallopt(M_MMAP_MAX, 0);
  mallopt(M_TRIM_THRESHOLD, -1);
  mallopt(M_TOP_PAD, 64 << 20);
  char* block = static_cast<char*>(std::malloc(bytes));
  if (block == nullptr) {
    return;
  }
  // Volatile writes, one per page: a compiler may drop a malloc/memset/free sequence whole.
  volatile char* pages = block;
  for (std::size_t offset = 0; offset < bytes; offset += 4096) {
    pages[offset] = 1;
  }
  std::free(block);
}

// Twice the 32 MiB L3 of the benchmark machine: every line of the mesh is evicted.
inline constexpr std::size_t EVICTION_BYTES = std::size_t{64} << 20;

inline void evict_caches() {
  static std::vector<char> buffer(EVICTION_BYTES, 0);
  // Volatile writes, one per cache line, so that the loop is neither dropped nor vectorised away.
  volatile char* lines = buffer.data();
  for (std::size_t offset = 0; offset < buffer.size(); offset += 64) {
    lines[offset] = static_cast<char>(lines[offset] + 1);
  }
}

}  // namespace talvo::bench
