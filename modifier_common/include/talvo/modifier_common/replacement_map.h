// ReplacementMap: which new elements replaced an old element since the last clean.
//
// Modifiers record one (new, old) pair per replacement; a caller holding an old index asks for
// its current replacements, that is the leaves of its replacement chains in depth-first order.
// An index nobody replaced resolves to itself, and an index looked up before it was replaced
// still finds its replacements. A lookup shortens every chain it walks: each visited entry then
// points directly at the leaves of its own chains (an inner entry never inherits its siblings),
// which keeps repeated lookups cheap; this is why the const lookup still writes (the storage is
// mutable).
//
// The returned reference points into a node of the map: it stays valid until `clear()` or the
// destruction of the map, but later records and lookups may change what it holds, so copy it
// before recording further replacements.
//
// Shared by the tetrahedron, facet and edge replacement books of the modifiers. One thread at a
// time per map, lookups included.
//
// Storage: recording or looking up an entry allocates nothing per element. Entries live in a
// pool of fixed-size chunks (they never move, and a clear keeps the chunks for the next round);
// each element finds its entry through a paged index table, one array read per page.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

#include <absl/container/flat_hash_map.h>
#include <absl/container/inlined_vector.h>

#include "talvo/basic/common.h"
#include "talvo/basic/mapping.h"
#include "talvo/basic/small_set.h"

namespace talvo {

class ReplacementMap {
 public:
  using Replacements = SmallSet<index_t, 10>;

  // The current replacements of `element`; {element} when it was never replaced.
  const Replacements& updated(index_t element) const {
    if (Replacements* entry = entries_.find(element)) {
      resolve_into(element, *entry);
      return *entry;
    }
    Replacements& entry = entries_.create(element);
    entry.insert(element);
    return entry;
  }

  // Records that `mapping.new_element` replaces `mapping.old_element`.
  void set_updated(const Mapping<index_t>& mapping) {
    Replacements* entry = entries_.find(mapping.old_element);
    if (entry == nullptr) {
      entry = &entries_.create(mapping.old_element);
    }
    entry->insert(mapping.new_element);
  }

  // Records that each of `new_elements`, in order, replaces `old_element`: as many set_updated
  // calls, with one entry lookup.
  template <typename Elements>
  void set_updated_all(index_t old_element, const Elements& new_elements) {
    Replacements* entry = entries_.find(old_element);
    if (entry == nullptr) {
      entry = &entries_.create(old_element);
    }
    for (const index_t new_element : new_elements) {
      entry->insert(new_element);
    }
  }

  // Forgets every record; references returned earlier dangle afterwards.
  void clear() { entries_.clear(); }

  bool empty() const { return entries_.empty(); }

 private:
  // The entry of each element that was replaced or looked up. Entries are handed out by
  // reference and never move until clear().
  class EntryTable {
   public:
    EntryTable() = default;
    // The chunks move with their entries, so the last entry found stays valid in the new owner.
    EntryTable(EntryTable&& other) noexcept
        : pages_(std::move(other.pages_)),
          chunks_(std::move(other.chunks_)),
          elements_(std::move(other.elements_)),
          size_(std::exchange(other.size_, 0)),
          last_element_(std::exchange(other.last_element_, NO_ID)),
          last_entry_(std::exchange(other.last_entry_, nullptr)) {}
    EntryTable& operator=(EntryTable&& other) noexcept {
      if (this != &other) {
        pages_ = std::move(other.pages_);
        chunks_ = std::move(other.chunks_);
        elements_ = std::move(other.elements_);
        size_ = std::exchange(other.size_, 0);
        last_element_ = std::exchange(other.last_element_, NO_ID);
        last_entry_ = std::exchange(other.last_entry_, nullptr);
      }
      return *this;
    }
    EntryTable(const EntryTable& other) { copy_entries(other); }
    EntryTable& operator=(const EntryTable& other) {
      if (this != &other) {
        clear();
        copy_entries(other);
      }
      return *this;
    }

    // nullptr when the element has no entry.
    Replacements* find(index_t element) const {
      // An operation records all the children of one element in a row.
      if (element == last_element_) {
        return last_entry_;
      }
      const std::size_t page = element >> kPageBits;
      if (page >= pages_.size() || !pages_[page]) {
        return nullptr;
      }
      const index_t slot = (*pages_[page])[element & kPageMask];
      if (slot == NO_ID) {
        return nullptr;
      }
      remember(element, entry(slot));
      return last_entry_;
    }
    // A new, empty entry. REQUIRES: the element has none.
    Replacements& create(index_t element) {
      const std::size_t page = element >> kPageBits;
      if (page >= pages_.size()) {
        pages_.resize(page + 1);
      }
      if (!pages_[page]) {
        pages_[page] = std::unique_ptr<Page>{new Page};
        pages_[page]->fill(NO_ID);
      }
      if (size_ == chunks_.size() * kChunkSize) {
        chunks_.push_back(std::make_unique<Replacements[]>(kChunkSize));
      }
      const index_t slot = static_cast<index_t>(size_++);
      (*pages_[page])[element & kPageMask] = slot;
      elements_.push_back(element);
      Replacements& created = entry(slot);
      created.clear();
      remember(element, created);
      return created;
    }
    // Forgets every entry; keeps the pages and chunks for the next round. Linear in the number
    // of entries, not in the largest element.
    void clear() {
      for (const index_t element : elements_) {
        (*pages_[element >> kPageBits])[element & kPageMask] = NO_ID;
      }
      elements_.clear();
      size_ = 0;
      last_element_ = NO_ID;
      last_entry_ = nullptr;
    }
    bool empty() const { return size_ == 0; }

   private:
    static constexpr std::size_t kPageBits = 12;
    static constexpr std::size_t kPageMask = (std::size_t{1} << kPageBits) - 1;
    static constexpr std::size_t kChunkSize = 256;
    using Page = std::array<index_t, std::size_t{1} << kPageBits>;

    Replacements& entry(index_t slot) const { return chunks_[slot / kChunkSize][slot % kChunkSize]; }
    void remember(index_t element, Replacements& found) const {
      last_element_ = element;
      last_entry_ = &found;
    }

    void copy_entries(const EntryTable& other) {
      for (std::size_t slot = 0; slot < other.size_; ++slot) {
        create(other.elements_[slot]) = other.entry(static_cast<index_t>(slot));
      }
    }

    // Slot of each element in the pool, NO_ID when it has no entry; pages are allocated when an
    // element of their range first gets an entry.
    std::vector<std::unique_ptr<Page>> pages_;
    std::vector<std::unique_ptr<Replacements[]>> chunks_;
    // The element of each slot in use, to reset the pages on clear().
    std::vector<index_t> elements_;
    std::size_t size_{0};
    // The entry found or created last (entries never move until clear()); NO_ID when none.
    mutable index_t last_element_{NO_ID};
    mutable Replacements* last_entry_{nullptr};
  };

  // Where each entry met by one lookup stands in the walk. Chains are short, so a linear search
  // is enough until the walk grows past a few dozen entries; then a hash map keeps it linear.
  class WalkMarks {
   public:
    enum class Mark { kUnseen, kOnPath, kDone };

    Mark mark(index_t element) const {
      if (!large_.empty()) {
        const auto found = large_.find(element);
        return found == large_.end() ? Mark::kUnseen : found->second;
      }
      for (const auto& [seen, mark] : small_) {
        if (seen == element) {
          return mark;
        }
      }
      return Mark::kUnseen;
    }
    void set(index_t element, Mark mark) {
      if (!large_.empty()) {
        large_[element] = mark;
        return;
      }
      for (auto& [seen, old_mark] : small_) {
        if (seen == element) {
          old_mark = mark;
          return;
        }
      }
      small_.emplace_back(element, mark);
      if (small_.size() > kLinearLimit) {
        large_.insert(small_.begin(), small_.end());
      }
    }

   private:
    static constexpr std::size_t kLinearLimit = 32;
    absl::InlinedVector<std::pair<index_t, Mark>, 8> small_;
    absl::flat_hash_map<index_t, Mark> large_;
  };

  // Depth-first walk over the chains below `root`. Each visited entry is pointed at the leaves of
  // its own chains (not at the root's: a replaced child of the root must not report its
  // siblings), and the root's leaves are the union of its children's in order. An entry reached
  // twice (two chains merging) is walked once; an entry reached again while it is still on the
  // walk's path (a cycle a faulty caller recorded) is skipped, so the walk always ends.
  void resolve_into(index_t root, Replacements& root_entry) const {
    using Mark = WalkMarks::Mark;
    struct Frame {
      index_t element;
      Replacements* entry;
      std::size_t next_child;
      Replacements leaves;
    };
    WalkMarks marks;
    absl::InlinedVector<Frame, 8> stack;

    // Returns whether the entry still has children to walk; otherwise it is a leaf.
    const auto is_replaced = [](index_t element, Replacements& entry) {
      if (!entry.contains(element)) {
        return true;
      }
      if (entry.size() == 1) {
        return false;
      }
      // Recorded by a lookup before the element was replaced: it is no leaf any more.
      entry.erase(element);
      return true;
    };

    if (!is_replaced(root, root_entry)) {
      return;
    }
    marks.set(root, Mark::kOnPath);
    stack.push_back({root, &root_entry, 0, {}});
    while (!stack.empty()) {
      Frame& frame = stack.back();
      if (frame.next_child == frame.entry->size()) {
        *frame.entry = frame.leaves;
        marks.set(frame.element, Mark::kDone);
        Frame finished = std::move(frame);
        stack.pop_back();
        if (!stack.empty()) {
          for (const index_t leaf : finished.leaves) {
            stack.back().leaves.insert(leaf);
          }
        }
        continue;
      }
      const index_t child = (*frame.entry)[frame.next_child++];
      Replacements* const found = entries_.find(child);
      if (found == nullptr) {
        frame.leaves.insert(child);
        continue;
      }
      Replacements& child_entry = *found;
      switch (marks.mark(child)) {
        case Mark::kOnPath:
          continue;
        case Mark::kDone:
          for (const index_t leaf : child_entry) {
            frame.leaves.insert(leaf);
          }
          continue;
        case Mark::kUnseen:
          break;
      }
      if (!is_replaced(child, child_entry)) {
        frame.leaves.insert(child);
        marks.set(child, Mark::kDone);
        continue;
      }
      marks.set(child, Mark::kOnPath);
      // Invalidates `frame`; the loop starts over from the new top.
      stack.push_back({child, &child_entry, 0, {}});
    }
  }

  mutable EntryTable entries_;
};

}  // namespace talvo
