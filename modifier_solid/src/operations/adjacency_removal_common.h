// Pieces shared by the double and triple adjacency removals: moving vertex associations off the
// removed pair, and closing the gap the pair leaves between two outer facets.
#pragma once

#include <array>
#include <optional>

#include "core/modifier_state.h"
#include "talvo/basic/common.h"
#include "talvo/basic/polyhedron_elements.h"
#include "talvo/mesh/tetrahedral_solid.h"
#include "talvo/mesh/tetrahedral_solid_builder.h"

namespace talvo::internal {

// The two tetrahedra being removed.
struct RemovedPair {
  bool holds_association(const TetrahedralSolid<3>& solid, index_t vertex) const {
    const std::optional<PolyhedronVertex> association = solid.polyhedron_around_vertex(vertex);
    return association && (association->polyhedron_id == tetrahedra[0] ||
                           association->polyhedron_id == tetrahedra[1]);
  }
  // An outer facet that belongs to the pair itself (the two share yet another facet) does not
  // lead out of it.
  std::optional<PolyhedronFacet> outside(const std::optional<PolyhedronFacet>& facet) const {
    if (facet && (facet->polyhedron_id == tetrahedra[0] || facet->polyhedron_id == tetrahedra[1])) {
      return std::nullopt;
    }
    return facet;
  }

  std::array<index_t, 2> tetrahedra;
};

// Every vertex of `facet` whose association lies in the pair moves to the facet's tetrahedron.
inline void associate_through(const TetrahedralSolid<3>& solid, TetrahedralSolidBuilder<3>& builder,
                              const RemovedPair& pair, const PolyhedronFacet& facet) {
  for (const index_t vertex : solid.polyhedron_facet_vertices(facet)) {
    if (pair.holds_association(solid, vertex)) {
      builder.associate_polyhedron_vertex_to_vertex(
          {facet.polyhedron_id, solid.vertex_in_polyhedron(facet.polyhedron_id, vertex).value()},
          vertex);
    }
  }
}

// A vertex still associated with the pair lives in no remaining tetrahedron reachable from it.
inline void disassociate_left_in_pair(const TetrahedralSolid<3>& solid,
                                      TetrahedralSolidBuilder<3>& builder,
                                      const RemovedPair& pair) {
  for (const index_t vertex : solid.polyhedron_vertices(pair.tetrahedra[0])) {
    if (pair.holds_association(solid, vertex)) {
      builder.disassociate_polyhedron_vertex_to_vertex(vertex);
    }
  }
}

// Glues the two outer facets that face each other across the removed pair; a lone one becomes a
// border. When neither exists, the pair's facet between them (`pair_facet`) now belongs to no
// tetrahedron: with facets enabled it is flagged inactive.
inline void close_gap(ModifierState& state, const std::optional<PolyhedronFacet>& first,
                      const std::optional<PolyhedronFacet>& second,
                      const PolyhedronFacet& pair_facet) {
  TetrahedralSolidBuilder<3>& builder = state.builder();
  if (first && second) {
    builder.set_polyhedron_adjacent(*first, second->polyhedron_id);
    builder.set_polyhedron_adjacent(*second, first->polyhedron_id);
  } else if (first) {
    builder.unset_polyhedron_adjacent(*first);
  } else if (second) {
    builder.unset_polyhedron_adjacent(*second);
  } else if (state.solid().are_facets_enabled()) {
    const TetrahedralSolid<3>& solid = state.solid();
    state.set_facet_active(
        solid.facets().facet_from_vertices(solid.polyhedron_facet_vertices(pair_facet)).value(),
        false);
  }
}

}  // namespace talvo::internal
