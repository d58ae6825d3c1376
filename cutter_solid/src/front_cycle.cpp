/*
 * Keeps an ordered list of vertex ids read as a closed ring, with a cursor marking the current
 * edge, and cuts rings that visit a vertex twice into simple ones. The cursor readers go through
 * cursor_offset, which wraps around the end, while lookups, ranges and splits use plain list
 * positions. Inserting, erasing and removing shift positions, so each sets the cursor back to 0
 * and a walk in progress starts again. generate_simple_cycles works on a copy, alternating
 * tie_vertex and split_cycle until no ring repeats a vertex.
 */
#include "talvo/cutter_solid/front_cycle.h"

#include <algorithm>
#include <deque>
#include <utility>

#include <absl/container/flat_hash_set.h>
#include <absl/container/inlined_vector.h>
#include <absl/strings/str_cat.h>

#include "talvo/cutter_solid/cutter_solid_exception.h"

namespace talvo {
namespace {

TalvoCommonCutterSolidException out_of_range(index_t position, index_t size) {
  return {nullptr, ExceptionType::data,
          absl::StrCat("[FrontCycle::vertex_at_position] Requesting position ", position,
                       ": out of range (", size, ")")};
}

}  // namespace

FrontCycle::FrontCycle(std::vector<index_t> vertices) : vertices_(std::move(vertices)) {}

index_t FrontCycle::cursor_offset(index_t offset) const {
  // An empty ring would make the modulo below divide by zero.
  if (vertices_.empty()) {
    throw out_of_range(current_, 0);
  }
  // 64-bit sum: current_ + offset cannot wrap around for any 32-bit size.
  return static_cast<index_t>((std::uint64_t{current_} + offset) % vertices_.size());
}

void FrontCycle::increment() { current_ = cursor_offset(1); }

index_t FrontCycle::vertex_at_position(index_t position) const {
  if (position >= vertices_.size()) {
    throw out_of_range(position, size());
  }
  return vertices_[position];
}

// With vertices 6, 7, 8, 9 and the cursor at 3, vertex0 is 9, vertex1 wraps to 6, next is 7 and
// previous is 8.
index_t FrontCycle::vertex0() const { return vertex_at_position(current_); }
index_t FrontCycle::vertex1() const { return vertex_at_position(cursor_offset(1)); }
index_t FrontCycle::next() const { return vertex_at_position(cursor_offset(2)); }
// The empty case passes 0 so that size() - 1 does not underflow; cursor_offset then throws.
index_t FrontCycle::previous() const {
  // One step back is size - 1 steps on.
  return vertex_at_position(cursor_offset(vertices_.empty() ? 0 : size() - 1));
}

std::optional<index_t> FrontCycle::position_in_cycle(index_t vertex) const {
  const auto found = std::find(vertices_.begin(), vertices_.end(), vertex);
  if (found == vertices_.end()) {
    return std::nullopt;
  }
  return static_cast<index_t>(found - vertices_.begin());
}

void FrontCycle::insert_before(index_t vertex, index_t new_vertex) {
  const auto found = std::find(vertices_.begin(), vertices_.end(), vertex);
  // If the vertex is absent, found is the end and the new vertex is appended.
  vertices_.insert(found, new_vertex);
  current_ = 0;
}

void FrontCycle::insert_after(index_t vertex, index_t new_vertex) {
  const auto found = std::find(vertices_.begin(), vertices_.end(), vertex);
  // An absent vertex puts the new one at the front, since found + 1 would step past the end.
  vertices_.insert(found == vertices_.end() ? vertices_.begin() : found + 1, new_vertex);
  current_ = 0;
}

// The range is half-open, so begin == end passes, even at size().
void FrontCycle::check_range(index_t begin, index_t end, const char* operation) const {
  if (begin > end || end > vertices_.size()) {
    throw TalvoCommonCutterSolidException{
        nullptr, ExceptionType::data,
        absl::StrCat("[FrontCycle::", operation, "] Range [", begin, ", ", end,
                     ") out of range (", size(), ")")};
  }
}

FrontCycle FrontCycle::extract_range(index_t begin, index_t end) const {
  check_range(begin, end, "extract_range");
  return FrontCycle{std::vector<index_t>(vertices_.begin() + begin, vertices_.begin() + end)};
}

void FrontCycle::erase_range(index_t begin, index_t end) {
  check_range(begin, end, "erase_range");
  vertices_.erase(vertices_.begin() + begin, vertices_.begin() + end);
  current_ = 0;
}

void FrontCycle::remove_vertex(index_t vertex) {
  vertices_.erase(std::remove(vertices_.begin(), vertices_.end(), vertex), vertices_.end());
  current_ = 0;
}

// Returns the vertex whose second occurrence comes first: 1, 2, 3, 2, 1 gives 2, not 1. The
// stretch between its first two occurrences therefore holds no repeat.
std::optional<index_t> FrontCycle::tie_vertex() const {
  absl::flat_hash_set<index_t> seen;
  seen.reserve(vertices_.size());
  for (const index_t vertex : vertices_) {
    if (!seen.insert(vertex).second) {
      return vertex;
    }
  }
  return std::nullopt;
}

FrontCycle FrontCycle::split_cycle(index_t tie) {
  absl::InlinedVector<index_t, 2> occurrences;
  for (index_t position = 0; position < size() && occurrences.size() < 2; ++position) {
    if (vertices_[position] == tie) {
      occurrences.push_back(position);
    }
  }
  if (occurrences.size() < 2) {
    throw TalvoCommonCutterSolidException{
        nullptr, ExceptionType::internal,
        "[split_cycle] Tie vertex not present in at least two occcurrences"};
  }
  // Copy before erasing, as both calls use the same positions. For 1, 2, 3, 4, 2, 5 and tie 2 the
  // range is [1, 4): the loop is 2, 3, 4 and this ring becomes 1, 2, 5, each keeping one 2.
  FrontCycle loop = extract_range(occurrences[0], occurrences[1]);
  erase_range(occurrences[0], occurrences[1]);
  return loop;
}

std::vector<FrontCycle> FrontCycle::generate_simple_cycles() const {
  std::deque<FrontCycle> to_process;
  to_process.push_back(*this);
  std::vector<FrontCycle> simple_cycles;
  // Terminates because both parts of a split are non-empty and shorter than the ring they came
  // from.
  while (!to_process.empty()) {
    FrontCycle cycle = std::move(to_process.back());
    to_process.pop_back();
    if (const std::optional<index_t> tie = cycle.tie_vertex()) {
      FrontCycle loop = cycle.split_cycle(*tie);
      // The remainder goes on top: it is processed next and keeps the input's id.
      to_process.push_back(std::move(loop));
      to_process.push_back(std::move(cycle));
    } else if (cycle.size() > 2) {
      // Rings of one or two vertices enclose nothing and are dropped, so 1, 2, 1, 3 yields an
      // empty result.
      simple_cycles.push_back(std::move(cycle));
    }
  }
  return simple_cycles;
}

}  // namespace talvo
