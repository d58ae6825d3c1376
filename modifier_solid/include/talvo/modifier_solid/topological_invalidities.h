// Combinatorial tests of the damage an edge collapse or a split-collapse would do to the mesh
// topology even when every new tetrahedron is positively oriented: border facets glued
// together, a vertex pinched between two border regions, an edge or a triangle duplicated.
// They read the solid's connectivity only and never modify it.
//
// In the tests below X stands for the single vertex the operation produces (the collapsed
// vertex or the new point). It is written NO_ID, which compares greater than every real vertex.
// Facets of a tetrahedron are read through the facet table (talvo/basic/tetrahedron_conventions.h),
// so triples keep the orientation of the tetrahedron they come from.
//
// REQUIRES everywhere: a valid solid. The three public tests refuse bad element indices (range,
// local indices) with TalvoCommonModifierSolidException, type 0; the internal ones check
// nothing. Local index lookups that must succeed throw std::bad_optional_access otherwise.
#pragma once

#include <array>

#include <absl/container/inlined_vector.h>
#include <absl/types/span.h>

#include "talvo/basic/common.h"
#include "talvo/basic/polyhedron_elements.h"
#include "talvo/mesh/tetrahedral_solid.h"
#include "talvo/modifier_solid/export.h"

namespace talvo {

// (true, true) when the test found nothing wrong.
struct BorderRingCheck {
  // False when the border is crossed too many times around the element: the operation would
  // pinch the border at the new vertex.
  bool border_ring_valid{true};
  // False when two consecutive tetrahedra of the ring both touch the border with both of their
  // facets: the operation would glue border facets onto each other.
  bool border_facets_valid{true};
};

// The border ring of the collapse of `edge`. An edge with no vertex on the border has no ring
// and passes.
TALVOCOMMON_MODIFIER_SOLID_EXPORT BorderRingCheck does_collapse_edge_create_topological_invalidities(
    const TetrahedralSolid<3>& solid, const PolyhedronFacetEdge& edge);

// The border ring of the split-collapse of `edge` into `apex`, read on the one or two
// tetrahedra of the facet (e0, e1, apex). No such facet: passes.
TALVOCOMMON_MODIFIER_SOLID_EXPORT BorderRingCheck
does_split_collapse_edge_create_topological_invalidities(const TetrahedralSolid<3>& solid,
                                                         const PolyhedronFacetEdge& edge,
                                                         index_t apex);

// The border ring of the split-collapse of `facet` into its apex.
TALVOCOMMON_MODIFIER_SOLID_EXPORT BorderRingCheck
does_split_collapse_facet_create_topological_invalidities(const TetrahedralSolid<3>& solid,
                                                          const PolyhedronFacet& facet);

namespace internal {

// For each tetrahedron of a ring: whether its two facets of interest lie on the border.
using BorderFlags = std::array<bool, 2>;
using BorderRing = absl::InlinedVector<BorderFlags, 10>;
// Four vertices of a tetrahedron to be, X allowed.
using VertexQuadruple = std::array<index_t, 4>;

// Counts the border changes along the ring (an open ring starts with two, for its two ends):
// three or more fail the first result; two consecutive entries with both flags set fail the
// second. A single entry only fails the second result, when both its flags are set.
TALVOCOMMON_MODIFIER_SOLID_EXPORT BorderRingCheck border_ring_test(absl::Span<const BorderFlags> ring,
                                                                   bool open);

// True when collapsing `edge` would break the mesh: the border changes around the edge
// disagree, or the two vertices share a neighbour outside the link of the edge.
TALVOCOMMON_MODIFIER_SOLID_EXPORT bool collapse_breaks_edge_link(const TetrahedralSolid<3>& solid,
                                                                 const PolyhedronFacetEdge& edge);

// True when the facets bounding the star of the collapsed vertex (the link facets and the
// border facets through it) form a closed surface of genus zero. Besides the Euler counts, each
// directed edge must meet its reverse exactly once: the counts alone accept two surfaces glued
// along one edge, which the collapse would leave as a pinched edge.
TALVOCOMMON_MODIFIER_SOLID_EXPORT bool collapse_keeps_closed_surface(
    const TetrahedralSolid<3>& solid, const PolyhedronFacetEdge& edge);

// True when the facets bounding the union of `tetrahedra` form a sphere (by Euler's formula).
// No tetrahedron: false.
TALVOCOMMON_MODIFIER_SOLID_EXPORT bool tetrahedra_bound_sphere(
    absl::Span<const VertexQuadruple> tetrahedra);

// True when the tetrahedra a split-collapse of `edge` into `apex` keeps (those around the edge
// without the apex, each cut in two at X) do not bound a sphere.
TALVOCOMMON_MODIFIER_SOLID_EXPORT bool split_collapse_edge_breaks_sphere(
    const TetrahedralSolid<3>& solid, const PolyhedronFacetEdge& edge, index_t apex);

// True when the collapse that ends a split-collapse of `edge` into `apex` keeps a sound mesh:
// the collapse surface test of collapse_keeps_closed_surface, read on the pieces the split would
// create and on the apex's own tetrahedra (which the collapse glues onto them). The sphere test
// above misses the apex's side: on a border edge whose apex sits inside the open ring, the
// apex's tetrahedra can pinch an edge vertex off the rest of its neighbourhood.
TALVOCOMMON_MODIFIER_SOLID_EXPORT bool split_collapse_edge_keeps_closed_surface(
    const TetrahedralSolid<3>& solid, const PolyhedronFacetEdge& edge, index_t apex);

// True when the three tetrahedra of the split-collapse of `facet` do not bound a sphere; always
// true on a border facet.
TALVOCOMMON_MODIFIER_SOLID_EXPORT bool split_collapse_facet_breaks_sphere(
    const TetrahedralSolid<3>& solid, const PolyhedronFacet& facet);

// True when the collapse of the two new vertices that ends a split-split-collapse keeps a sound
// mesh: the collapse surface test of collapse_keeps_closed_surface, read on the pieces both
// splits would create (a tetrahedron holding both edges is cut twice). `polyhedra` and
// `common_position` are those of detail::split_split_collapse_polyhedra; each tetrahedron holding
// both edges is recognised by its vertices, wherever it stands in the list.
TALVOCOMMON_MODIFIER_SOLID_EXPORT bool split_split_collapse_keeps_surface(
    const TetrahedralSolid<3>& solid, const PolyhedronFacetEdge& edge0,
    const PolyhedronFacetEdge& edge1, absl::Span<const index_t> polyhedra,
    index_t common_position);

}  // namespace internal
}  // namespace talvo
