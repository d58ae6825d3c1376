// Pieces shared by the topological tests: border rings read on the solid, and the Euler counts
// of facet triples. Every list is kept inline: the neighbourhoods are small.
#pragma once

#include <algorithm>
#include <array>
#include <optional>

#include <absl/container/inlined_vector.h>
#include <absl/types/span.h>

#include "talvo/basic/common.h"
#include "talvo/basic/polyhedron_elements.h"
#include "talvo/basic/tetrahedron_conventions.h"
#include "talvo/mesh/tetrahedral_solid.h"
#include "talvo/modifier_solid/topological_invalidities.h"
#include "predictions/tetrahedra_after_internal.h"

namespace talvo::internal {

// The single vertex an operation produces, greater than every real vertex.
inline constexpr index_t MERGED_VERTEX = NO_ID;

using VertexTriple = std::array<index_t, 3>;
// Sized for the link of a collapsed edge with its border facets: up to about 70 triples.
using VertexTriples = absl::InlinedVector<VertexTriple, 96>;

struct OpenBorderRing {
  BorderRing ring;
  bool open{false};
};

// For each tetrahedron around the edge (walk order): whether its facets opposite e0 and opposite
// e1 lie on the border. Empty when neither edge vertex is on the border: there is no ring.
std::optional<OpenBorderRing> collapse_border_ring(const TetrahedralSolid<3>& solid,
                                                   const PolyhedronFacetEdge& edge);

// Whether the facet of `tetrahedron` opposite `vertex` lies on the border.
inline bool is_facet_opposite_on_border(const TetrahedralSolid<3>& solid, index_t tetrahedron,
                                        index_t vertex) {
  return solid.is_polyhedron_facet_on_border(
      {tetrahedron, solid.vertex_in_polyhedron(tetrahedron, vertex).value()});
}

inline VertexQuadruple polyhedron_quadruple(const TetrahedralSolid<3>& solid, index_t polyhedron) {
  const auto vertices = solid.polyhedron_vertices(polyhedron);
  return {vertices[0], vertices[1], vertices[2], vertices[3]};
}

// Local facet `facet` of the quadruple, in the facet table's orientation.
inline VertexTriple facet_triple(const VertexQuadruple& quadruple, local_index_t facet) {
  const auto& locals = TETRAHEDRON_FACET_VERTICES[facet];
  return {quadruple[locals[0]], quadruple[locals[1]], quadruple[locals[2]]};
}

inline VertexTriple sorted_triple(VertexTriple triple) {
  std::sort(triple.begin(), triple.end());
  return triple;
}

// The closed-surface test of collapse_keeps_closed_surface on an already walked neighbourhood.
bool collapse_keeps_closed_surface(const TetrahedralSolid<3>& solid,
                                   const CollapseNeighbourhood& neighbourhood);

// The split-collapse tests of `edge` into `apex` on an already walked shell (the edge's
// polyhedra_around_edge list) and apex star, so that one check walks each once.
bool split_collapse_edge_breaks_sphere(const TetrahedralSolid<3>& solid,
                                       const std::array<index_t, 2>& edge, index_t apex,
                                       absl::Span<const index_t> shell);
bool split_collapse_edge_keeps_closed_surface(const TetrahedralSolid<3>& solid,
                                              const std::array<index_t, 2>& edge,
                                              absl::Span<const index_t> shell,
                                              const PolyhedraAroundVertex& apex_star,
                                              index_t apex);

// Removes every triple whose vertex set occurs more than once, all copies of it: a facet met
// from both sides is inside the region, not on its boundary.
void discard_repeated_triples(VertexTriples& triples);

// True when the oriented triples form a closed surface of genus zero: with E the directed edges
// running from a smaller to a greater index (each undirected edge of a closed oriented surface
// once) and V the distinct ends of those edges, E = 1.5 F and V - E + F = 2, and every directed
// edge occurs exactly once with its reverse (so no edge is shared by more than two triples).
// No triple: false.
bool is_closed_genus_zero_surface(absl::Span<const VertexTriple> triples);

}  // namespace talvo::internal
