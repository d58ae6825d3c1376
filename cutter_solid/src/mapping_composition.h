// Composition of replacement lists: a cut records, operation by operation, which element
// replaced which; an element it created may itself be replaced later, so a raw list names
// intermediate elements as sources. Composing follows every such source back to the elements
// that existed before the cut, so the caller sees only (element now, elements it came from).
//
// An entry's element counts as "created by the cut" when it is the element of some entry of the
// same list. A source that is such an element is replaced by that element's sources, recursively;
// every other source (an element that existed before, or NO_ID) is kept. When one element is the
// element of several entries, its sources are the union of theirs. A chain that comes back to an
// element already being followed (an entry naming itself, as a path edge along an existing edge
// does) stops there and keeps that element as a source. Each source list ends sorted, without
// repeats.
//
// Linear in the total size of the lists and of the composed results: every element is resolved
// once (hash map from element to its entries, memoised results) and chains are followed with an
// explicit stack, so long chains need no deep recursion.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include <absl/container/flat_hash_map.h>
#include <absl/container/inlined_vector.h>
#include <absl/types/span.h>

#include "talvo/basic/common.h"
#include "talvo/basic/mapping.h"

namespace talvo::internal {

// Composes the source lists of `entries` in place. `element_of(entry)` gives the entry's element
// (an index_t), `sources_of(entry)` a mutable reference to its list of sources (an
// absl::InlinedVector<index_t, N>).
template <typename Entry, typename ElementOf, typename SourcesOf>
void compose_source_lists(absl::Span<Entry> entries, ElementOf element_of, SourcesOf sources_of) {
  constexpr index_t NONE = NO_ID;
  // Each distinct element gets a slot; its entries are chained from the slot's first entry.
  absl::flat_hash_map<index_t, index_t> slot_of;
  slot_of.reserve(entries.size());
  std::vector<index_t> first_entry_of_slot;
  std::vector<index_t> last_entry_of_slot;
  std::vector<index_t> next_entry(entries.size(), NONE);
  for (index_t e = 0; e < entries.size(); ++e) {
    const index_t element = element_of(entries[e]);
    if (element == NO_ID) {
      continue;
    }
    const auto [it, inserted] =
        slot_of.try_emplace(element, static_cast<index_t>(first_entry_of_slot.size()));
    if (inserted) {
      first_entry_of_slot.push_back(e);
      last_entry_of_slot.push_back(e);
    } else {
      next_entry[last_entry_of_slot[it->second]] = e;
      last_entry_of_slot[it->second] = e;
    }
  }
  const auto slot_of_element = [&](index_t element) -> index_t {
    if (element == NO_ID) {
      return NONE;
    }
    const auto it = slot_of.find(element);
    return it == slot_of.end() ? NONE : it->second;
  };

  // The composed sources of each slot, as a range of `pool`, computed once.
  enum class State : std::uint8_t { unvisited, in_progress, done };
  const std::size_t nb_slots = first_entry_of_slot.size();
  std::vector<State> state(nb_slots, State::unvisited);
  std::vector<std::pair<std::size_t, std::size_t>> resolved(nb_slots);
  std::vector<index_t> pool;
  // Sources gathered so far; every frame of the stack owns the tail from its start.
  std::vector<index_t> scratch;
  struct Frame {
    index_t slot;
    index_t entry;       // entry of the slot being read, NONE once all are read
    std::size_t source;  // next source of that entry
    std::size_t scratch_start;
  };
  std::vector<Frame> stack;

  const auto sort_unique_from = [](std::vector<index_t>& values, std::size_t start) {
    const auto begin = values.begin() + static_cast<std::ptrdiff_t>(start);
    std::sort(begin, values.end());
    values.erase(std::unique(begin, values.end()), values.end());
  };
  const auto append_resolved = [&](index_t slot) {
    const auto [begin, end] = resolved[slot];
    scratch.insert(scratch.end(), pool.begin() + static_cast<std::ptrdiff_t>(begin),
                   pool.begin() + static_cast<std::ptrdiff_t>(end));
  };
  const auto push_frame = [&](index_t slot) {
    state[slot] = State::in_progress;
    stack.push_back({slot, first_entry_of_slot[slot], 0, scratch.size()});
  };
  // Appends the composed sources of `source` to the scratch tail.
  const auto append_composed = [&](index_t source) {
    const index_t source_slot = slot_of_element(source);
    if (source_slot == NONE || state[source_slot] == State::in_progress) {
      // Existed before the cut, or a chain closing on itself: the element stays a source.
      scratch.push_back(source);
      return;
    }
    if (state[source_slot] == State::done) {
      append_resolved(source_slot);
      return;
    }
    push_frame(source_slot);
  };
  const auto run_stack = [&] {
    while (!stack.empty()) {
      Frame& frame = stack.back();
      if (frame.entry == NONE) {
        sort_unique_from(scratch, frame.scratch_start);
        const index_t slot = frame.slot;
        const std::size_t begin = pool.size();
        pool.insert(pool.end(), scratch.begin() + static_cast<std::ptrdiff_t>(frame.scratch_start),
                    scratch.end());
        resolved[slot] = {begin, pool.size()};
        state[slot] = State::done;
        scratch.resize(frame.scratch_start);
        stack.pop_back();
        // Handed to whoever asked: the frame below, or the entry being composed.
        append_resolved(slot);
        continue;
      }
      const auto& sources = sources_of(entries[frame.entry]);
      if (frame.source == sources.size()) {
        frame.entry = next_entry[frame.entry];
        frame.source = 0;
        continue;
      }
      // May push a frame and invalidate `frame`.
      append_composed(sources[frame.source++]);
    }
  };

  for (Entry& entry : entries) {
    auto& sources = sources_of(entry);
    scratch.clear();
    for (const index_t source : sources) {
      append_composed(source);
      run_stack();
    }
    sort_unique_from(scratch, 0);
    sources.assign(scratch.begin(), scratch.end());
  }
}

// (element, sources) lists: facets, edges, vertices.
inline void compose_mappings(std::vector<MultiMapping<index_t>>& mappings) {
  compose_source_lists(
      absl::MakeSpan(mappings), [](const MultiMapping<index_t>& m) { return m.new_element; },
      [](MultiMapping<index_t>& m) -> absl::InlinedVector<index_t, 1>& { return m.old_elements; });
}

// (element, one source) lists: tetrahedra. A source created by the cut is followed back along its
// chain to the element it started from; the first entry of an element is the one followed.
inline void compose_mappings(std::vector<Mapping<index_t>>& mappings) {
  absl::flat_hash_map<index_t, index_t> entry_of;
  entry_of.reserve(mappings.size());
  for (index_t e = 0; e < mappings.size(); ++e) {
    if (mappings[e].new_element != NO_ID) {
      entry_of.try_emplace(mappings[e].new_element, e);
    }
  }
  // Origin of each entry's element once known, so every chain is walked once.
  std::vector<index_t> origin(mappings.size(), NO_ID);
  std::vector<bool> known(mappings.size(), false);
  std::vector<bool> on_chain(mappings.size(), false);
  std::vector<index_t> chain;
  for (index_t e = 0; e < mappings.size(); ++e) {
    // Walk up from entry e until an element that existed before, a known origin or a loop.
    chain.clear();
    index_t current = e;
    index_t found = NO_ID;
    while (true) {
      if (known[current]) {
        found = origin[current];
        break;
      }
      if (on_chain[current]) {
        // A loop closes on this element: it stays the source.
        found = mappings[current].new_element;
        break;
      }
      on_chain[current] = true;
      chain.push_back(current);
      const index_t source = mappings[current].old_element;
      const auto it = source == NO_ID ? entry_of.end() : entry_of.find(source);
      if (it == entry_of.end()) {
        found = source;
        break;
      }
      current = it->second;
    }
    for (const index_t link : chain) {
      origin[link] = found;
      known[link] = true;
      on_chain[link] = false;
    }
  }
  for (index_t e = 0; e < mappings.size(); ++e) {
    mappings[e].old_element = origin[e];
  }
}

}  // namespace talvo::internal
