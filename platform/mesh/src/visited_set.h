// A set of indices for walks, in three stages so that usual walks never allocate and rare huge
// neighbourhoods do not turn quadratic: a linear scan over the first few entries (most edge
// rings), then a small open-addressing table on the stack (most vertex neighbourhoods), then a
// heap hash set.
#pragma once

#include <absl/base/attributes.h>
#include <absl/container/flat_hash_set.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "talvo/basic/common.h"

namespace talvo::internal {

class VisitedSet {
 public:
  VisitedSet() { linear_.fill(NO_ID); }

  // Returns whether `value` was not in the set yet. REQUIRES: value != NO_ID.
  ABSL_ATTRIBUTE_ALWAYS_INLINE bool insert(index_t value) {
    if (stage_ == Stage::linear) {
      if (linear_contains(value)) {
        return false;
      }
      if (size_ < LINEAR_CAPACITY) {
        linear_[size_++] = value;
        return true;
      }
      move_to_table();
    }
    if (stage_ == Stage::table) {
      std::size_t slot = first_slot(value);
      while (table_[slot] != NO_ID) {
        if (table_[slot] == value) {
          return false;
        }
        slot = (slot + 1) & (TABLE_CAPACITY - 1);
      }
      if (size_ < TABLE_CAPACITY / 2) {
        table_[slot] = value;
        ++size_;
        return true;
      }
      move_to_heap();
    }
    return insert_in_heap(value);
  }

  bool contains(index_t value) const {
    switch (stage_) {
      case Stage::linear:
        return linear_contains(value);
      case Stage::table:
        for (std::size_t slot = first_slot(value); table_[slot] != NO_ID;
             slot = (slot + 1) & (TABLE_CAPACITY - 1)) {
          if (table_[slot] == value) {
            return true;
          }
        }
        return false;
      case Stage::heap:
        break;
    }
    return heap_.contains(value);
  }

 private:
  enum class Stage { linear, table, heap };
  static constexpr std::size_t LINEAR_CAPACITY = 8;
  static constexpr int TABLE_BITS = 7;
  static constexpr std::size_t TABLE_CAPACITY = std::size_t{1} << TABLE_BITS;

  static std::size_t first_slot(index_t value) {
    // Fibonacci hashing: neighbouring indices land far apart.
    return (static_cast<std::uint32_t>(value) * 2654435769u) >> (32 - TABLE_BITS);
  }

  // Every slot is compared, unused ones hold NO_ID: a fixed-length loop without early exit,
  // which the compiler turns into a few vector compares.
  bool linear_contains(index_t value) const {
    bool found = false;
    for (const index_t stored : linear_) {
      found |= stored == value;
    }
    return found;
  }

  // Out of line, so that the two usual stages inline into the walks.
  ABSL_ATTRIBUTE_NOINLINE bool insert_in_heap(index_t value) { return heap_.insert(value).second; }

  ABSL_ATTRIBUTE_NOINLINE void move_to_table() {
    table_.fill(NO_ID);
    for (const index_t stored : linear_) {
      std::size_t slot = first_slot(stored);
      while (table_[slot] != NO_ID) {
        slot = (slot + 1) & (TABLE_CAPACITY - 1);
      }
      table_[slot] = stored;
    }
    stage_ = Stage::table;
  }

  ABSL_ATTRIBUTE_NOINLINE void move_to_heap() {
    for (const index_t stored : table_) {
      if (stored != NO_ID) {
        heap_.insert(stored);
      }
    }
    stage_ = Stage::heap;
  }

  Stage stage_{Stage::linear};
  std::size_t size_{0};
  std::array<index_t, LINEAR_CAPACITY> linear_;
  std::array<index_t, TABLE_CAPACITY> table_;
  absl::flat_hash_set<index_t> heap_;
};

}  // namespace talvo::internal
