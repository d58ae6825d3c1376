// SplitEdge: splits an edge at a new vertex p. Every tetrahedron around the edge (w0, w1) is
// replaced by two halves joined at p: half A keeps w0, half B keeps w1, and both keep the
// orientation of the replaced tetrahedron.
//
// A driver builds the object with the edge's vertices and its store index (NO_ID when edges
// are not enabled), calls build_infos with the tetrahedra around the edge in rotational order,
// then creates p and calls split(p) once: a refused split has created nothing.
// `split_polyhedron_facet_edge` and `split_store_edge` below are the two drivers of the modifier.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <utility>

#include <absl/container/inlined_vector.h>

#include "talvo/basic/common.h"
#include "talvo/basic/polyhedron_elements.h"
#include "talvo/geometry/point.h"
#include "talvo/mesh/mesh_types.h"
#include "talvo/modifier_solid/tetrahedral_solid_modifier.h"

namespace talvo {
namespace internal {
class ModifierState;
}  // namespace internal

class SplitEdge {
 public:
  // One tetrahedron around the edge.
  struct TetrahedronInfo {
    index_t tetrahedron{NO_ID};
    absl::InlinedVector<index_t, 4> vertices;
    // Local positions of w0 and w1.
    std::array<std::uint32_t, 2> edge_positions{{NO_ID, NO_ID}};
    // Local positions o0, o1 of the two other vertices, such that (e0, e1, o0, o1) is an odd
    // permutation of (0, 1, 2, 3).
    std::array<std::uint32_t, 2> opposite_positions{{NO_ID, NO_ID}};
    std::array<std::optional<PolyhedronFacet>, 4> adjacents;
    // The new tetrahedra A (keeps w0) and B (keeps w1).
    std::array<index_t, 2> halves{{NO_ID, NO_ID}};
  };

  SplitEdge(TetrahedralSolidModifier& modifier, internal::ModifierState& state,
            const std::array<index_t, 2>& edge_vertices, index_t edge);

  // Reads every tetrahedron of `around`, in order. Throws when the list is empty or holds an
  // inactive tetrahedron; nothing is created then.
  void build_infos(const PolyhedraAroundEdge& around);

  // Replaces every tetrahedron by its two halves at `new_vertex`.
  SplitEdgeInfo split(index_t new_vertex);

 private:
  // Tetrahedra around an edge are few: a linear scan is cheaper than hashing.
  class TetrahedronPositions {
   public:
    static constexpr std::size_t NOT_FOUND = static_cast<std::size_t>(-1);

    // Keeps the first position of a tetrahedron listed twice.
    void insert(index_t tetrahedron, std::size_t position);
    // NOT_FOUND when the tetrahedron is not around the edge.
    std::size_t find(index_t tetrahedron) const;

   private:
    absl::InlinedVector<std::pair<index_t, std::size_t>, 16> entries_;
  };

  void create_halves(index_t new_vertex);
  void connect_halves(const TetrahedronInfo& info);
  // The halves of the info of `tetrahedron`, or NO_ID for both when it is not around the edge.
  std::array<index_t, 2> halves_of(index_t tetrahedron) const;
  void add_edges(SplitEdgeInfo& result) const;
  void add_facets(SplitEdgeInfo& result);
  void record_replacements(const SplitEdgeInfo& result);

  TetrahedralSolidModifier& modifier_;
  internal::ModifierState& state_;
  std::array<index_t, 2> edge_vertices_;
  index_t edge_;
  absl::InlinedVector<TetrahedronInfo, 8> infos_;  // in the order of the around list
  TetrahedronPositions positions_;
};

// Splits the edge of the polyhedron facet edge `edge` at a new vertex at `point`; the walk
// around the edge starts at the facet edge's tetrahedron.
SplitEdgeInfo split_polyhedron_facet_edge(TetrahedralSolidModifier& modifier,
                                          internal::ModifierState& state,
                                          const PolyhedronFacetEdge& edge, const Point<3>& point);
// Splits the edge `edge` of the edge store at a new vertex at `point`.
// REQUIRES: edges enabled.
SplitEdgeInfo split_store_edge(TetrahedralSolidModifier& modifier, internal::ModifierState& state,
                               index_t edge, const Point<3>& point);

}  // namespace talvo
