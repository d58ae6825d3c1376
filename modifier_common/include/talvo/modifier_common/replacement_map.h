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
#pragma once

#include <algorithm>
#include <cstddef>
#include <utility>

#include <absl/container/flat_hash_map.h>
#include <absl/container/inlined_vector.h>
#include <absl/container/node_hash_map.h>

#include "talvo/basic/common.h"
#include "talvo/basic/mapping.h"
#include "talvo/basic/small_set.h"

namespace talvo {

class ReplacementMap {
 public:
  using Replacements = SmallSet<index_t, 10>;

  // The current replacements of `element`; {element} when it was never replaced.
  const Replacements& updated(index_t element) const {
    auto found = entries_.find(element);
    if (found == entries_.end()) {
      return entries_.emplace(element, Replacements{element}).first->second;
    }
    Replacements& entry = found->second;
    resolve_into(element, entry);
    return entry;
  }

  // Records that `mapping.new_element` replaces `mapping.old_element`.
  void set_updated(const Mapping<index_t>& mapping) {
    entries_[mapping.old_element].insert(mapping.new_element);
  }

  // Forgets every record; references returned earlier dangle afterwards.
  void clear() { entries_.clear(); }

  bool empty() const { return entries_.empty(); }

 private:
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
      const auto found = entries_.find(child);
      if (found == entries_.end()) {
        frame.leaves.insert(child);
        continue;
      }
      Replacements& child_entry = found->second;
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

  mutable absl::node_hash_map<index_t, Replacements> entries_;
};

}  // namespace talvo
