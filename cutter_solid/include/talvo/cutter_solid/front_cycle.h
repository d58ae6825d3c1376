// A closed front of mesh vertices, walked with a moving cursor: the border of a patch while a
// solid is cut along it (cut_along_patch.h). The cutting code inserts the vertices it creates,
// removes the ones it has passed, and splits the cycle in two wherever a vertex occurs twice.
//
// Positions are 0-based places in the vertex list; the last vertex is followed, cyclically, by
// the first. The same vertex may occur several times (a tie vertex). Every change to the list
// sets the cursor back to 0; `increment` is the only operation that moves it.
//
// Copies keep the id; only `extract_range` (and through it `split_cycle`) makes a cycle with a
// fresh id, so a cycle can be recognised after it has moved between containers.
//
// Every query or move of the cursor on an empty cycle throws the out-of-range error of
// `vertex_at_position` (type data) for the cursor position, instead of wrapping around nothing.
#pragma once

#include <optional>
#include <vector>

#include <absl/types/span.h>

#include "talvo/basic/common.h"
#include "talvo/basic/uuid.h"
#include "talvo/cutter_solid/export.h"

namespace talvo {

class TALVOCOMMON_CUTTER_SOLID_EXPORT FrontCycle {
 public:
  // The cycle through `vertices` in the given order, cursor at 0, a fresh id.
  explicit FrontCycle(std::vector<index_t> vertices);

  uuid id() const { return id_; }
  index_t current() const { return current_; }
  // Number of occurrences (a tie vertex counts once per occurrence).
  index_t size() const { return static_cast<index_t>(vertices_.size()); }
  absl::Span<const index_t> vertices() const { return vertices_; }

  // Moves the cursor one place on, wrapping to 0 after the last position.
  void increment();

  // Throws TalvoCommonCutterSolidException (type data) when position >= size().
  index_t vertex_at_position(index_t position) const;
  // The vertices at the cursor, one after it, two after it and one before it (cyclically).
  index_t vertex0() const;
  index_t vertex1() const;
  index_t next() const;
  index_t previous() const;

  // Position of the first occurrence of `vertex`, if any.
  std::optional<index_t> position_in_cycle(index_t vertex) const;
  bool is_in_cycle(index_t vertex) const { return position_in_cycle(vertex).has_value(); }

  // Inserts `new_vertex` just before the first occurrence of `vertex`, or at the end when
  // `vertex` does not occur.
  void insert_before(index_t vertex, index_t new_vertex);
  // Inserts `new_vertex` just after the first occurrence of `vertex`, or at position 0 when
  // `vertex` does not occur.
  void insert_after(index_t vertex, index_t new_vertex);

  // A new cycle (fresh id, cursor 0) of the elements at positions [begin, end); this one is
  // unchanged. REQUIRES: begin <= end <= size() (else throws, type data).
  FrontCycle extract_range(index_t begin, index_t end) const;
  // Removes the elements at positions [begin, end); the cursor goes to 0 even when nothing is
  // removed. REQUIRES: begin <= end <= size() (else throws, type data).
  void erase_range(index_t begin, index_t end);
  // Removes every occurrence of `vertex`.
  void remove_vertex(index_t vertex);

  // The first vertex met for the second time walking from position 0: (a, b, c, b, a) gives b.
  std::optional<index_t> tie_vertex() const;
  // Cuts out and returns the loop from the first occurrence of `tie` up to (not including) its
  // second one; this cycle keeps its id and the second occurrence. Throws (type internal, this
  // cycle unchanged) when `tie` occurs fewer than two times.
  FrontCycle split_cycle(index_t tie);
  // The simple cycles of at least three vertices this cycle decomposes into; the first one
  // keeps this cycle's id.
  std::vector<FrontCycle> generate_simple_cycles() const;

 private:
  // Position `offset` places after the cursor, cyclically; throws on an empty cycle.
  index_t cursor_offset(index_t offset) const;
  void check_range(index_t begin, index_t end, const char* operation) const;

  std::vector<index_t> vertices_;
  index_t current_{0};
  uuid id_;
};

}  // namespace talvo
