// Recording of rejected predicted tetrahedra, shared by the diagnostic validity functions.
#pragma once

#include <array>

#include "talvo/geometry/predicates.h"
#include "talvo/modifier_solid/tetrahedra_after_records.h"
#include "talvo/modifier_solid/validity.h"
#include "predictions/tetrahedra_after_internal.h"

namespace talvo::internal {

// Appends every non-positive entry of the prediction, with its origin.
inline void record_rejected(const TetrahedraAfter& after, TetrahedraValidity& validity) {
  for (const ModifiedTetrahedron& entry : after.tetrahedra) {
    if (!is_positive(entry.tetrahedron)) {
      validity.valid = false;
      validity.invalid_tetrahedra.push_back(entry.tetrahedron);
      validity.origins.push_back(entry.origin);
    }
  }
}

inline TetrahedraValidity tetrahedra_validity(const TetrahedraAfter& after) {
  TetrahedraValidity validity;
  record_rejected(after, validity);
  return validity;
}

// A swap's new tetrahedra have no single origin: once one is rejected, every removed
// tetrahedron is listed as an origin.
inline void record_rejected_swap(const SwapTetrahedraAfter& after, TetrahedraValidity& validity) {
  for (const Tetrahedron& tetrahedron : after.tetrahedra) {
    if (!is_positive(tetrahedron)) {
      validity.valid = false;
      validity.invalid_tetrahedra.push_back(tetrahedron);
    }
  }
  if (!validity.valid) {
    validity.origins.assign(after.removed_tetrahedra.begin(), after.removed_tetrahedra.end());
  }
}

template <typename Tetrahedra>
bool are_all_positive(const Tetrahedra& tetrahedra) {
  for (const auto& tetrahedron : tetrahedra) {
    if (!is_positive(tetrahedron)) {
      return false;
    }
  }
  return true;
}

inline bool are_all_positive(const absl::FixedArray<ModifiedTetrahedron>& tetrahedra) {
  for (const ModifiedTetrahedron& entry : tetrahedra) {
    if (!is_positive(entry.tetrahedron)) {
      return false;
    }
  }
  return true;
}

// Whether some current tetrahedron holds both vertices. The edge store only grows between two
// cleans, so an edge found there may be left over from replaced tetrahedra: the walk decides.
inline bool is_current_edge(const TetrahedralSolid<3>& solid,
                            const std::array<index_t, 2>& vertices) {
  if (solid.are_edges_enabled() && !solid.edges().edge_from_vertices(vertices)) {
    return false;
  }
  return solid.polyhedron_around_edge(vertices).has_value();
}

// Whether the apexes on both sides of an inner facet are joined by an edge already: a 2-3 swap
// or a split-collapse of the facet would join them, and where the border has folded back onto
// the solid elsewhere (which no local test sees) the new tetrahedra would then share facets with
// the ones holding that edge. REQUIRES: the facet has a tetrahedron across it.
inline bool are_facet_apexes_joined(const TetrahedralSolid<3>& solid, const PolyhedronFacet& facet) {
  const PolyhedronFacet across = solid.polyhedron_adjacent_facet(facet).value();
  return is_current_edge(solid, {solid.polyhedron_vertex({facet.polyhedron_id, facet.facet_id}),
                                 solid.polyhedron_vertex({across.polyhedron_id, across.facet_id})});
}

}  // namespace talvo::internal
