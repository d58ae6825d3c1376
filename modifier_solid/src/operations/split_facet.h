// SplitFacet: splits a triangular facet at a new vertex. The one or two tetrahedra sharing the
// facet are each replaced by three tetrahedra joined at the new vertex (1-to-3 on the border,
// 2-to-6 inside); the replaced tetrahedra and the split facet are flagged inactive.
//
// A driver builds the object with the facet's vertices (the first one
// is the reference vertex: every side starts its three new tetrahedra there), sets the facet
// index when the facet store is enabled, fills `first` and, when the facet has a neighbour,
// `second` with build_tetrahedral_info, then calls split() once, which creates the new vertex.
// `split_polyhedron_facet` and `split_store_facet` below are the two drivers of the modifier.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <utility>

#include <absl/container/inlined_vector.h>

#include "talvo/basic/common.h"
#include "talvo/basic/polyhedron_elements.h"
#include "talvo/geometry/point.h"
#include "talvo/modifier_solid/tetrahedral_solid_modifier.h"

namespace talvo {
namespace internal {
class ModifierState;
}  // namespace internal

class SplitFacet {
 public:
  // One side of the facet.
  struct TetrahedralInfo {
    index_t tetrahedron{NO_ID};
    absl::InlinedVector<index_t, 4> vertices;
    // The split local facet; vertices[facet] is the apex of this side.
    local_index_t facet{NO_LID};
    // Positions in `vertices` of the facet's vertices, in the tetrahedron's facet order.
    std::array<std::uint32_t, 3> facet_vertex_positions{{NO_ID, NO_ID, NO_ID}};
    // The same positions rotated so that the reference vertex comes first.
    std::array<std::uint32_t, 3> rotated_positions{{NO_ID, NO_ID, NO_ID}};
    std::array<std::optional<PolyhedronFacet>, 4> adjacents;
    std::array<index_t, 3> created{{NO_ID, NO_ID, NO_ID}};
  };

  SplitFacet(TetrahedralSolidModifier& modifier, internal::ModifierState& state,
             absl::InlinedVector<index_t, 3> facet_vertices);

  // The facet's index in the facet store; NO_ID (the default) when the store is not enabled.
  void set_facet(index_t facet) { facet_ = facet; }
  void set_first(TetrahedralInfo info) { first_ = std::move(info); }
  void set_second(TetrahedralInfo info) { second_ = std::move(info); }

  // Reads one side of the facet. Throws when the facet index is known and the store finds
  // another facet for these vertices.
  TetrahedralInfo build_tetrahedral_info(const PolyhedronFacet& facet) const;

  // Replaces the one or two tetrahedra by three each, joined at a new vertex at `point`.
  // Throws, before anything is created, when either tetrahedron is inactive.
  SplitFacetInfo split(const Point<3>& point);

 private:
  bool has_second() const { return second_.tetrahedron != NO_ID; }
  void create_tetrahedra(TetrahedralInfo& side, index_t new_vertex);
  // Glues one side's new tetrahedra to the outer neighbours and to each other, then retires the
  // replaced tetrahedron.
  void connect_side(TetrahedralInfo& side, const TetrahedralInfo& other_side);
  void add_edges(SplitFacetInfo& result) const;
  void add_facets(SplitFacetInfo& result) const;
  void interpolate_vertex_attributes(index_t new_vertex) const;
  void record_replacements(const SplitFacetInfo& result);

  TetrahedralSolidModifier& modifier_;
  internal::ModifierState& state_;
  absl::InlinedVector<index_t, 3> facet_vertices_;
  index_t facet_{NO_ID};
  TetrahedralInfo first_;
  TetrahedralInfo second_;
  index_t edges_before_{NO_ID};
  index_t facets_before_{NO_ID};
};

// Splits the polyhedron facet `facet` and its neighbour across it at a new vertex at `point`.
SplitFacetInfo split_polyhedron_facet(TetrahedralSolidModifier& modifier, internal::ModifierState& state,
                                      const PolyhedronFacet& facet, const Point<3>& point);
// Splits the facet `facet` of the facet store at a new vertex at `point`.
// REQUIRES: facets enabled.
SplitFacetInfo split_store_facet(TetrahedralSolidModifier& modifier, internal::ModifierState& state,
                                 index_t facet, const Point<3>& point);

}  // namespace talvo
