// Snapping detection: does a point coincide with a vertex of a polyhedron, a polyhedron facet or a
// polyhedron facet edge?
//
// Inserting a point that coincides with a vertex of the element it splits would create
// tetrahedra of no volume. These functions only answer the question, for any solid mesh; the
// epsilon modifier (tetrahedral_solid_epsilon_modifier.h) and the cutter act on the answer.
// Coincidence is the platform's `Point::inexact_equal` (every coordinate within 1e-6,
// inclusive). The first coinciding vertex in local order wins, so a point close to several
// vertices of a tiny element snaps to the one with the smallest local index.
//
// Hazard: each result is a local index *of the element asked about*: a facet gives 0 to 2 in the
// facet's own vertex order, not the polyhedron-local index of that vertex.
//
// Instantiated for dimension 3 only.
#pragma once

#include <optional>

#include "talvo/basic/common.h"
#include "talvo/basic/polyhedron_elements.h"
#include "talvo/geometry/point.h"
#include "talvo/mesh/solid_mesh.h"
#include "talvo/modifier_solid/export.h"

namespace talvo {
namespace detail {

// The first local vertex of `polyhedron` (0 to nb_polyhedron_vertices - 1) that coincides with
// `point`; no value when none does.
template <index_t dimension>
std::optional<local_index_t> snapping_detection(const SolidMesh<dimension>& mesh,
                                                index_t polyhedron, const Point<dimension>& point);

// The first facet-local vertex of `facet` (0 to nb_polyhedron_facet_vertices - 1, read with
// polyhedron_facet_vertex) that coincides with `point`; no value when none does.
template <index_t dimension>
std::optional<local_index_t> snapping_detection(const SolidMesh<dimension>& mesh,
                                                const PolyhedronFacet& facet,
                                                const Point<dimension>& point);

// 0 when `point` coincides with the edge's first vertex (polyhedron_facet_edge_vertices order),
// else 1 when it coincides with the second, else no value.
template <index_t dimension>
std::optional<local_index_t> snapping_detection(const SolidMesh<dimension>& mesh,
                                                const PolyhedronFacetEdge& edge,
                                                const Point<dimension>& point);

extern template TALVOCOMMON_MODIFIER_SOLID_EXPORT std::optional<local_index_t>
snapping_detection<3>(const SolidMesh<3>&, index_t, const Point<3>&);
extern template TALVOCOMMON_MODIFIER_SOLID_EXPORT std::optional<local_index_t>
snapping_detection<3>(const SolidMesh<3>&, const PolyhedronFacet&, const Point<3>&);
extern template TALVOCOMMON_MODIFIER_SOLID_EXPORT std::optional<local_index_t>
snapping_detection<3>(const SolidMesh<3>&, const PolyhedronFacetEdge&, const Point<3>&);

}  // namespace detail
}  // namespace talvo
