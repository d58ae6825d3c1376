// VertexTupleTable: the lookup of the facet and edge stores, from a sorted tuple of N vertices to
// the index of the element.
//
// Open addressing with linear probing over slots that hold the key and the value side by side:
// a lookup usually reads a single cache line, where a general hash map reads a control array
// and a slot array. The table never erases one key on its own: a compaction of the store drops
// and renumbers entries in one sweep of the slots (`compact`), a renumbering of the vertices
// refills it (`assign`, in the order of the slots, so that even a table much larger than the
// caches is written front to back).
//
// A mesh operation asks for the same few elements several times (every new tetrahedron of a split
// brings the facets and edges its siblings brought already, and the operation then looks the new
// ones up to report them). A small direct-mapped memo of the last keys stored or found by
// find_or_insert answers those repeats without touching the large table. Only find_or_insert, a
// mutation, writes the memo; find reads it, so concurrent finds stay read-only.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "talvo/basic/common.h"

namespace talvo::detail {

// Asks the processor to bring the cache line at `address` in for a write, without waiting.
#if defined(__GNUC__)
inline void prefetch_for_write(const void* address) { __builtin_prefetch(address, 1); }
#else
inline void prefetch_for_write(const void* /*address*/) {}
#endif

template <std::size_t N>
class VertexTupleTable {
 public:
  using Key = std::array<index_t, N>;

  std::size_t size() const { return size_; }

  // The value stored for `key`; NO_ID when there is none.
  index_t find(const Key& key) const {
    if (size_ == 0) {
      return NO_ID;
    }
    const std::uint64_t hash = hash_of(key);
    const Slot& memo = memo_[memo_slot(hash)];
    if (memo.value != NO_ID && same_key(memo.key, key)) {
      return memo.value;
    }
    for (std::size_t slot = home(hash);; slot = (slot + 1) & mask_) {
      const Slot& candidate = slots_[slot];
      if (candidate.value == NO_ID) {
        return NO_ID;
      }
      if (same_key(candidate.key, key)) {
        return candidate.value;
      }
    }
  }

  // The value stored for `key`, storing `value` first when there is none; second: whether it
  // was stored. REQUIRES: value != NO_ID.
  std::pair<index_t, bool> find_or_insert(const Key& key, index_t value) {
    const std::uint64_t hash = hash_of(key);
    Slot& memo = memo_[memo_slot(hash)];
    if (memo.value != NO_ID && same_key(memo.key, key)) {
      return {memo.value, false};
    }
    if (4 * (size_ + 1) > 3 * slots_.size()) {
      rehash(capacity_for(size_ + 1));
    }
    for (std::size_t slot = home(hash);; slot = (slot + 1) & mask_) {
      Slot& candidate = slots_[slot];
      if (candidate.value == NO_ID) {
        candidate = Slot{key, value};
        ++size_;
        memo = candidate;
        return {value, true};
      }
      if (same_key(candidate.key, key)) {
        memo = candidate;
        return {candidate.value, false};
      }
    }
  }

  // Starts loading the home slot of `key`, so that the probes of several keys that follow
  // (the facets or edges one new tetrahedron brings) wait for their cache misses together
  // rather than one after another. Changes nothing.
  void prefetch(const Key& key) const {
    if (!slots_.empty()) {
      prefetch_for_write(&slots_[home(hash_of(key))]);
    }
  }

  // Renumbers every value through old_to_new, dropping the keys whose value maps to NO_ID; the
  // table keeps its size and every other key its slot. One sweep renumbers the values and marks
  // the dropped keys, a second removes them by backward shifting within their clusters, so that
  // a compaction of the store costs no rehash. REQUIRES: every value < old_to_new.size().
  void compact(const std::vector<index_t>& old_to_new) {
    memo_.fill(Slot{});
    bool any_dropped = false;
    for (Slot& slot : slots_) {
      if (slot.value != NO_ID) {
        const index_t value = old_to_new[slot.value];
        slot.value = value == NO_ID ? DROPPED : value;
        any_dropped |= value == NO_ID;
      }
    }
    if (!any_dropped) {
      return;
    }
    for (std::size_t slot = 0; slot < slots_.size(); ++slot) {
      while (slots_[slot].value == DROPPED) {
        erase_at(slot);
      }
    }
    // A cluster that wraps around the end may have shifted a dropped key back into its start.
    for (std::size_t slot = 0; slot < slots_.size() && slots_[slot].value != NO_ID; ++slot) {
      while (slots_[slot].value == DROPPED) {
        erase_at(slot);
      }
    }
  }

  // Room for `nb_keys` keys in all without growing.
  void reserve(std::size_t nb_keys) {
    if (capacity_for(nb_keys) > slots_.size()) {
      rehash(capacity_for(nb_keys));
    }
  }

  void clear() {
    slots_.assign(slots_.size(), Slot{});
    size_ = 0;
    memo_.fill(Slot{});
  }

  // Replaces the content with key_of(i) -> i for i < nb_keys.
  // REQUIRES: the keys are distinct; key_of(i) returns a Key.
  template <typename KeyOf>
  void assign(std::size_t nb_keys, KeyOf&& key_of) {
    // Keeps the room a reserve made: a store refilled after a renumbering or a compaction then
    // grows into it without rehashing.
    resize_empty(std::max(capacity_for(nb_keys), slots_.size()));
    memo_.fill(Slot{});
    // Inserted in the order of their home slots: the slots are written front to back.
    for (const Slot& entry : in_slot_order(nb_keys, key_of)) {
      std::size_t slot = home(hash_of(entry.key));
      while (slots_[slot].value != NO_ID) {
        slot = (slot + 1) & mask_;
      }
      slots_[slot] = entry;
    }
    size_ = nb_keys;
  }

  // Calls found(value) for every i < nb_queries whose key key_of(i) is in the table, in the order
  // of the slots rather than of i: a table much larger than the caches is then read front to
  // back instead of at random. REQUIRES: key_of(i) returns a Key.
  template <typename KeyOf, typename Found>
  void find_all(std::size_t nb_queries, KeyOf&& key_of, Found&& found) const {
    if (size_ == 0) {
      return;
    }
    for (const Slot& query : in_slot_order(nb_queries, key_of)) {
      const index_t value = find(query.key);
      if (value != NO_ID) {
        found(value);
      }
    }
  }

  // Bytes held by the slots.
  std::size_t memory_bytes() const { return slots_.capacity() * sizeof(Slot); }

 private:
  struct Slot {
    Key key{};
    // NO_ID: the slot is empty.
    index_t value{NO_ID};
  };

  // The value of a key that a compaction is removing (no stored element has this index).
  static constexpr index_t DROPPED = NO_ID - 1;

  // Empties `slot` and shifts back the keys after it in its cluster that may move (those whose
  // home slot is not between the emptied slot and theirs), as linear probing requires.
  void erase_at(std::size_t slot) {
    --size_;
    std::size_t hole = slot;
    for (std::size_t next = (hole + 1) & mask_; slots_[next].value != NO_ID;
         next = (next + 1) & mask_) {
      const std::size_t home_slot = home(hash_of(slots_[next].key));
      // Whether home_slot lies cyclically in (hole, next]: then the key must stay.
      const bool stays = hole <= next ? (hole < home_slot && home_slot <= next)
                                      : (hole < home_slot || home_slot <= next);
      if (!stays) {
        slots_[hole] = slots_[next];
        hole = next;
      }
    }
    slots_[hole] = Slot{};
  }

  // At most three quarters full. Linear probing then reads a few consecutive slots, most often
  // within one cache line; a sparser table would spend more cache misses than it saves probes.
  static std::size_t capacity_for(std::size_t nb_keys) {
    std::size_t capacity = 16;
    while (3 * capacity < 4 * nb_keys) {
      capacity *= 2;
    }
    return capacity;
  }

  static bool same_key(const Key& a, const Key& b) {
    bool same = true;
    for (std::size_t i = 0; i < N; ++i) {
      same &= a[i] == b[i];
    }
    return same;
  }

  static constexpr std::size_t MEMO_BITS = 7;

  // Multiplicative hashing: the leading bits of the mixed product pick the slot, the bits below
  // them the memo entry.
  static std::uint64_t hash_of(const Key& key) {
    constexpr std::array<std::uint64_t, 3> MULTIPLIERS{
        {0x9E3779B97F4A7C15ull, 0xC2B2AE3D27D4EB4Full, 0x165667B19E3779F9ull}};
    std::uint64_t hash = 0;
    for (std::size_t i = 0; i < N; ++i) {
      hash ^= key[i] * MULTIPLIERS[i % 3];
    }
    hash ^= hash >> 29;
    return hash * 0xBF58476D1CE4E5B9ull;
  }
  std::size_t home(std::uint64_t hash) const { return static_cast<std::size_t>(hash >> shift_); }
  static std::size_t memo_slot(std::uint64_t hash) {
    return static_cast<std::size_t>(hash >> 20) & ((std::size_t{1} << MEMO_BITS) - 1);
  }

  int capacity_bits() const { return 64 - shift_; }

  // {key_of(i), i} for i < nb_keys, sorted by the leading bits of their home slots (a counting
  // sort: two passes over the keys).
  template <typename KeyOf>
  std::vector<Slot> in_slot_order(std::size_t nb_keys, KeyOf&& key_of) const {
    constexpr int BUCKET_BITS = 16;
    const int bucket_shift = capacity_bits() > BUCKET_BITS ? capacity_bits() - BUCKET_BITS : 0;
    std::vector<index_t> bucket_begin((slots_.size() >> bucket_shift) + 1, 0);
    for (std::size_t i = 0; i < nb_keys; ++i) {
      ++bucket_begin[(home(hash_of(key_of(i))) >> bucket_shift) + 1];
    }
    for (std::size_t b = 1; b < bucket_begin.size(); ++b) {
      bucket_begin[b] += bucket_begin[b - 1];
    }
    std::vector<Slot> sorted(nb_keys);
    for (std::size_t i = 0; i < nb_keys; ++i) {
      const Key key = key_of(i);
      sorted[bucket_begin[home(hash_of(key)) >> bucket_shift]++] =
          Slot{key, static_cast<index_t>(i)};
    }
    return sorted;
  }

  void resize_empty(std::size_t capacity) {
    slots_.assign(capacity, Slot{});
    mask_ = capacity - 1;
    shift_ = 64;
    while ((std::size_t{1} << (64 - shift_)) < capacity) {
      --shift_;
    }
    size_ = 0;
  }

  void rehash(std::size_t capacity) {
    std::vector<Slot> old = std::move(slots_);
    resize_empty(capacity);
    for (const Slot& slot : old) {
      if (slot.value != NO_ID) {
        std::size_t position = home(hash_of(slot.key));
        while (slots_[position].value != NO_ID) {
          position = (position + 1) & mask_;
        }
        slots_[position] = slot;
        ++size_;
      }
    }
  }

  std::vector<Slot> slots_;
  // Entries of the table, each at the memo slot of its key; value NO_ID when unused.
  std::array<Slot, std::size_t{1} << MEMO_BITS> memo_{};
  std::size_t size_{0};
  std::size_t mask_{0};
  // 64 minus the number of slot bits.
  int shift_{64};
};

}  // namespace talvo::detail
