// The replaced global allocator of the benchmarks that count heap allocations: every form of
// operator new bumps talvo::bench::heap_allocations (operations_bench_memory.h), and a benchmark
// reads the count before and after its timed loop.
//
// Replacement allocation functions may not be inline: include this header in exactly one
// source file of an executable.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>

#include "operations_bench_memory.h"

namespace talvo::bench {

inline void* counted_allocation(std::size_t size) {
  count_heap_allocation();
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}

}  // namespace talvo::bench

void* operator new(std::size_t size) { return talvo::bench::counted_allocation(size); }
void* operator new[](std::size_t size) { return talvo::bench::counted_allocation(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  talvo::bench::count_heap_allocation();
  return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  talvo::bench::count_heap_allocation();
  return std::malloc(size == 0 ? 1 : size);
}
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
