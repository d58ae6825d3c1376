// DoSwapEdge: removes an edge (e0, e1) by retetrahedralising its shell from an apex.
//
// The n tetrahedra around the edge are replaced by a fan from the apex, a vertex of the edge's
// ring: for every pair of consecutive ring vertices (v, w) that does not touch the apex, two
// tetrahedra (apex, v, w, e1) and (e0, apex, v, w) are created. The ring is read with its wrap
// (its last vertex is followed by its first) even when it is open, so on a border edge whose apex
// is not at an end of the ring the fan also closes the gap between the ring's ends. The new
// outer facets take over the neighbours of the shell; the old tetrahedra and, with facets
// enabled, the facets (e0, e1, r) for every ring vertex r are flagged inactive. Replacement
// records and attributes are not touched. Whether the swap is geometrically or topologically
// acceptable is for the checks to decide.
//
// A driver builds the object (which reads and checks the shell without changing anything) and
// calls swap() once.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>

#include <absl/container/fixed_array.h>
#include <absl/container/inlined_vector.h>

#include "talvo/basic/common.h"
#include "talvo/basic/polyhedron_elements.h"
#include "talvo/modifier_solid/tetrahedral_solid_modifier.h"

namespace talvo::internal {

class ModifierState;

class DoSwapEdge {
 public:
  // One tetrahedron of the shell: where e0 and e1 stand in it, the neighbours across its facets
  // opposite them, and its two other vertices a (lower local index) and b.
  struct ShellTetrahedron {
    index_t tetrahedron{NO_ID};
    local_index_t local_e1{NO_LID};
    local_index_t local_e0{NO_LID};
    std::optional<PolyhedronFacet> across_opposite_e1;
    std::optional<PolyhedronFacet> across_opposite_e0;
    index_t a{NO_ID};
    local_index_t local_a{NO_LID};
    index_t b{NO_ID};
    local_index_t local_b{NO_LID};
  };

  // Reads the shell of `edge` and its ring. Throws TalvoCommonModifierSolidException (data: the
  // edge barycenter, type 0) when the ring has fewer than three vertices or does not hold
  // `apex`, and (data: the vertex's point, type 1) when a shell tetrahedron holds e0 or e1
  // twice; nothing has changed then.
  DoSwapEdge(ModifierState& state, const PolyhedronFacetEdge& edge, index_t apex);

  // Replaces the shell by the fan. Throws (type 1) when the fan meets the apex next to a ring
  // position without shell tetrahedron where the shell's outer facets must be disconnected; the
  // mesh is then partly modified.
  SwapEdgeInfo swap();

 private:
  enum class RingState : std::uint8_t { created = 1, apex_first = 2, apex_second = 3 };

  // What the fan does at ring position i, between ring[i] and ring[i + 1].
  struct RingPosition {
    RingState state{RingState::created};
    index_t below_apex{NO_ID};  // T1 = (apex, v, w, e1)
    index_t above_apex{NO_ID};  // T2 = (e0, apex, v, w)
  };

  // Ordered vertex pair -> shell record. Shells are small, so a sorted inline array of packed
  // pairs beats a hash table; the first record inserted for a pair wins.
  class VertexPairIndex {
   public:
    void insert(const std::array<index_t, 2>& pair, index_t record);
    // Sorts the entries; call once, after the last insert.
    void freeze();
    std::optional<index_t> find(const std::array<index_t, 2>& pair) const;

   private:
    absl::InlinedVector<std::pair<std::uint64_t, index_t>, 20> entries_;
  };

  // Shells up to this size find their records by a scan, which costs less than sorting an
  // index; larger ones build the index.
  static constexpr std::size_t MAX_SCANNED_SHELL = 8;

  ShellTetrahedron read_shell_tetrahedron(index_t tetrahedron) const;
  index_t ring_vertex(std::size_t i) const { return ring_[i % ring_.size()]; }
  std::size_t previous(std::size_t i) const { return i == 0 ? ring_.size() - 1 : i - 1; }
  std::size_t next(std::size_t i) const { return i + 1 == ring_.size() ? 0 : i + 1; }
  const ShellTetrahedron* find_record(index_t v, index_t w) const;

  SwapEdgeInfo swap_ring_of_three();
  // Retires the shell, updates the facet flags and lists what was removed.
  void finish(SwapEdgeInfo& info);
  void create_fan(SwapEdgeInfo& info);
  // The two new tetrahedra between ring vertices v and w, glued to each other, to the outer
  // neighbours of the shell tetrahedron (e0, e1, v, w) where it exists, and listed in `info`.
  RingPosition create_position(index_t v, index_t w, SwapEdgeInfo& info);
  void glue_fan(SwapEdgeInfo& info);
  // Copies the shell tetrahedron's assignable attributes to the position's two new tetrahedra.
  void inherit_attributes(const ShellTetrahedron& record, const RingPosition& position);
  // Glues two new facets to the neighbours across the shell tetrahedron's facets opposite e0
  // and e1 (each if it has one) and reports the pairs.
  void take_over_outer_facets(const ShellTetrahedron& record, const PolyhedronFacet& opposite_e0,
                              const PolyhedronFacet& opposite_e1, SwapEdgeInfo& info);
  void connect(const std::optional<PolyhedronFacet>& neighbour, const PolyhedronFacet& created);
  void disconnect_external_facets(index_t ring_vertex);
  void update_facet_flags(const SwapEdgeInfo& info);

  ModifierState& state_;
  const TetrahedralSolid<3>& solid_;
  TetrahedralSolidBuilder<3>& builder_;
  index_t apex_;
  std::array<index_t, 2> edge_vertices_;
  PolyhedraAroundEdge around_;
  absl::FixedArray<index_t> ring_;
  absl::InlinedVector<ShellTetrahedron, 10> records_;
  VertexPairIndex vertex_pair_to_tetrahedron_info_;
  absl::InlinedVector<RingPosition, 10> positions_;
};

// Swaps `edge` to `apex` (see DoSwapEdge).
SwapEdgeInfo swap_edge(TetrahedralSolidModifier& modifier, const PolyhedronFacetEdge& edge,
                       index_t apex);

}  // namespace talvo::internal
