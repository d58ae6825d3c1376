// Checks of the arguments of the library's public entry points, run before anything changes.
//
// Each check throws TalvoCommonModifierSolidException, type data (the caller broke the call's
// contract), with a message that starts with the call's name in square brackets and names the
// bad value, for example "[TetrahedralSolidModifier::split_tetrahedron] Tetrahedron 1037 is not
// a tetrahedron of the solid (1037 tetrahedra)". The inline part is one or two comparisons; the
// message is built out of line, only when a check fails, so the checks cost next to nothing on
// the hot paths.
//
// What a stale index (one from before a clean) looks like to these checks: an index past the
// current ranges, or NO_ID, is refused; an inactive tetrahedron is refused by the modifier's
// operations; a store edge or facet that no active tetrahedron holds any more is refused by the
// operations that look it up. An old index that names, after the clean, another element of the
// compacted mesh cannot be told from a fresh one: callers translate indices through the clean's
// mappings, or compare clean stamps.
#pragma once

#include <absl/base/optimization.h>
#include <absl/strings/string_view.h>

#include <cmath>

#include "talvo/basic/common.h"
#include "talvo/basic/polyhedron_elements.h"
#include "talvo/geometry/point.h"
#include "talvo/mesh/tetrahedral_solid.h"
#include "talvo/modifier_solid/tetrahedral_solid_modifier.h"

namespace talvo::internal {

// The failures, built out of line.
[[noreturn]] void throw_tetrahedron_out_of_range(const TetrahedralSolid<3>& solid,
                                                 index_t tetrahedron, absl::string_view call);
[[noreturn]] void throw_vertex_out_of_range(const TetrahedralSolid<3>& solid, index_t vertex,
                                            absl::string_view call);
[[noreturn]] void throw_local_index_out_of_range(absl::string_view what, unsigned value,
                                                 unsigned end, index_t tetrahedron,
                                                 absl::string_view call);
[[noreturn]] void throw_inactive_tetrahedron(const TetrahedralSolid<3>& solid, index_t tetrahedron,
                                             absl::string_view call);
[[noreturn]] void throw_store_index_out_of_range(absl::string_view store, index_t index,
                                                 index_t size, bool enabled,
                                                 absl::string_view call);
[[noreturn]] void throw_point_not_finite(const Point<3>& point, absl::string_view call);
[[noreturn]] void throw_kept_out_of_range(unsigned kept, absl::string_view call);

inline void check_tetrahedron(const TetrahedralSolid<3>& solid, index_t tetrahedron,
                              absl::string_view call) {
  // NO_ID is past every range: one comparison covers it.
  if (ABSL_PREDICT_FALSE(tetrahedron >= solid.nb_polyhedra())) {
    throw_tetrahedron_out_of_range(solid, tetrahedron, call);
  }
}

inline void check_vertex(const TetrahedralSolid<3>& solid, index_t vertex, absl::string_view call) {
  if (ABSL_PREDICT_FALSE(vertex >= solid.nb_vertices())) {
    throw_vertex_out_of_range(solid, vertex, call);
  }
}

inline void check_polyhedron_vertex(const TetrahedralSolid<3>& solid,
                                    const PolyhedronVertex& vertex, absl::string_view call) {
  check_tetrahedron(solid, vertex.polyhedron_id, call);
  if (ABSL_PREDICT_FALSE(vertex.vertex_id >= 4)) {
    throw_local_index_out_of_range("local vertex", vertex.vertex_id, 4, vertex.polyhedron_id, call);
  }
}

inline void check_polyhedron_facet(const TetrahedralSolid<3>& solid, const PolyhedronFacet& facet,
                                   absl::string_view call) {
  check_tetrahedron(solid, facet.polyhedron_id, call);
  if (ABSL_PREDICT_FALSE(facet.facet_id >= 4)) {
    throw_local_index_out_of_range("local facet", facet.facet_id, 4, facet.polyhedron_id, call);
  }
}

inline void check_polyhedron_facet_edge(const TetrahedralSolid<3>& solid,
                                        const PolyhedronFacetEdge& edge, absl::string_view call) {
  check_polyhedron_facet(solid, edge.polyhedron_facet, call);
  if (ABSL_PREDICT_FALSE(edge.edge_id >= 3)) {
    throw_local_index_out_of_range("local facet edge", edge.edge_id, 3,
                                   edge.polyhedron_facet.polyhedron_id, call);
  }
}

// The edge store must be enabled and hold `edge`.
inline void check_store_edge(const TetrahedralSolid<3>& solid, index_t edge,
                             absl::string_view call) {
  const index_t size = solid.are_edges_enabled() ? solid.edges().nb_edges() : 0;
  if (ABSL_PREDICT_FALSE(edge >= size)) {
    throw_store_index_out_of_range("edge", edge, size, solid.are_edges_enabled(), call);
  }
}

// The facet store must be enabled and hold `facet`.
inline void check_store_facet(const TetrahedralSolid<3>& solid, index_t facet,
                              absl::string_view call) {
  const index_t size = solid.are_facets_enabled() ? solid.facets().nb_facets() : 0;
  if (ABSL_PREDICT_FALSE(facet >= size)) {
    throw_store_index_out_of_range("facet", facet, size, solid.are_facets_enabled(), call);
  }
}

inline void check_point(const Point<3>& point, absl::string_view call) {
  if (ABSL_PREDICT_FALSE(!std::isfinite(point.value(0)) || !std::isfinite(point.value(1)) ||
                         !std::isfinite(point.value(2)))) {
    throw_point_not_finite(point, call);
  }
}

// The collapse target of the predictions and checks: 0 (onto e0) or 1 (onto e1).
inline void check_kept(unsigned char kept, absl::string_view call) {
  if (ABSL_PREDICT_FALSE(kept > 1)) {
    throw_kept_out_of_range(kept, call);
  }
}

// The modifier's operations also need the element alive: in range and active.

inline void check_active_tetrahedron(const TetrahedralSolidModifier& modifier, index_t tetrahedron,
                                     absl::string_view call) {
  check_tetrahedron(modifier.solid(), tetrahedron, call);
  if (ABSL_PREDICT_FALSE(!modifier.is_tetrahedron_active(tetrahedron))) {
    throw_inactive_tetrahedron(modifier.solid(), tetrahedron, call);
  }
}

inline void check_active_polyhedron_vertex(const TetrahedralSolidModifier& modifier,
                                           const PolyhedronVertex& vertex, absl::string_view call) {
  check_polyhedron_vertex(modifier.solid(), vertex, call);
  check_active_tetrahedron(modifier, vertex.polyhedron_id, call);
}

inline void check_active_polyhedron_facet(const TetrahedralSolidModifier& modifier,
                                          const PolyhedronFacet& facet, absl::string_view call) {
  check_polyhedron_facet(modifier.solid(), facet, call);
  check_active_tetrahedron(modifier, facet.polyhedron_id, call);
}

inline void check_active_polyhedron_facet_edge(const TetrahedralSolidModifier& modifier,
                                               const PolyhedronFacetEdge& edge,
                                               absl::string_view call) {
  check_polyhedron_facet_edge(modifier.solid(), edge, call);
  check_active_tetrahedron(modifier, edge.polyhedron_facet.polyhedron_id, call);
}

}  // namespace talvo::internal
