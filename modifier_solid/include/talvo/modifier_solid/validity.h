// Geometric validity checks: whether an operation of TetrahedralSolidModifier may be applied
// without creating flat or inverted tetrahedra and, for the operations that change the topology
// around a vertex, without breaking the mesh topology. They work on the predictions of
// tetrahedra_after.h and never modify the solid.
//
// The geometric criterion is exact and has no tolerance: a predicted tetrahedron is accepted
// exactly when `tetrahedron_volume_sign` is positive; flat and inverted ones are rejected.
//
// Each operation has a boolean test, is_<operation>_valid, which stops at the first rejected
// tetrahedron and allocates nothing for neighbourhoods of the usual size, and most have a
// diagnostic variant, <operation>_validity, that lists every rejected tetrahedron with the
// existing tetrahedron it derives from. The tetrahedra listed refer to the solid's points and to
// the caller's `point` (see tetrahedra_after_records.h).
//
// Checks never throw for geometric reasons. Lookups that must succeed throw: an edge index whose
// vertices form no polyhedron facet edge, a facet index no tetrahedron holds
// (std::bad_optional_access). Every check first validates its arguments (indices in range, local
// indices within the element, store enabled for index overloads, `kept` 0 or 1, points finite)
// and throws TalvoCommonModifierSolidException, type 0, naming the call and the value. They take
// the solid alone and cannot tell a replaced tetrahedron: ask the modifier's
// is_tetrahedron_active first.
#pragma once

#include <vector>

#include "talvo/basic/common.h"
#include "talvo/basic/polyhedron_elements.h"
#include "talvo/geometry/basic_objects.h"
#include "talvo/geometry/point.h"
#include "talvo/mesh/tetrahedral_solid.h"
#include "talvo/modifier_solid/export.h"
#include "talvo/modifier_solid/tetrahedra_after_records.h"

namespace talvo {

struct TetrahedraValidity {
  // True when no predicted tetrahedron is rejected.
  bool valid{true};
  // The rejected predicted tetrahedra, in prediction order.
  std::vector<Tetrahedron> invalid_tetrahedra;
  // For each rejected tetrahedron, the existing tetrahedron it derives from.
  std::vector<index_t> origins;
};

// Geometry (`valid`, the two lists) and topology are reported independently.
struct CollapseEdgeValidity : TetrahedraValidity {
  // False when the edge link test fails or the border is crossed too many times around the edge.
  bool topology_valid{true};
  // False when the border is crossed too many times around the edge.
  bool border_ring_valid{true};
  // False when the two edge vertices share a neighbour outside the edge's link, or the border
  // facets around the edge lie on both sides.
  bool link_valid{true};
  // False when two consecutive tetrahedra around the edge have both facets on the border.
  bool border_facets_valid{true};
};

// A new tetrahedron of a swap has no single origin: when one is rejected, `origins` lists every
// tetrahedron the swap would remove.
struct SwapEdgeValidity : TetrahedraValidity {
  // The three flags below are not evaluated by swap_edge_validity, which always reports them as
  // they stand: only orientation is checked here (is_swap_edge_valid adds the test of existing
  // edges, the constraint predicates the rest).
  bool topology_valid{true};
  bool creates_existing_edge{false};
  bool violates_constraints{false};
};

struct SwapFacetValidity : TetrahedraValidity {
  // True when the facet lies on the border, which no swap can cross; nothing else is checked.
  bool facet_on_border{false};
};

// ---- Splits and moves ----

TALVOCOMMON_MODIFIER_SOLID_EXPORT bool is_split_tetrahedron_valid(const TetrahedralSolid<3>& solid,
                                                                  index_t tetrahedron,
                                                                  const Point<3>& point);
// `origins` holds `tetrahedron` once per rejected piece.
TALVOCOMMON_MODIFIER_SOLID_EXPORT TetrahedraValidity split_tetrahedron_validity(
    const TetrahedralSolid<3>& solid, index_t tetrahedron, const Point<3>& point);

TALVOCOMMON_MODIFIER_SOLID_EXPORT bool is_split_facet_valid(const TetrahedralSolid<3>& solid,
                                                            const PolyhedronFacet& facet,
                                                            const Point<3>& point);
TALVOCOMMON_MODIFIER_SOLID_EXPORT bool is_split_facet_valid(const TetrahedralSolid<3>& solid,
                                                            index_t facet, const Point<3>& point);
TALVOCOMMON_MODIFIER_SOLID_EXPORT TetrahedraValidity split_facet_validity(
    const TetrahedralSolid<3>& solid, const PolyhedronFacet& facet, const Point<3>& point);
TALVOCOMMON_MODIFIER_SOLID_EXPORT TetrahedraValidity split_facet_validity(
    const TetrahedralSolid<3>& solid, index_t facet, const Point<3>& point);

TALVOCOMMON_MODIFIER_SOLID_EXPORT bool is_split_edge_valid(const TetrahedralSolid<3>& solid,
                                                           const PolyhedronFacetEdge& edge,
                                                           const Point<3>& point);
TALVOCOMMON_MODIFIER_SOLID_EXPORT bool is_split_edge_valid(const TetrahedralSolid<3>& solid,
                                                           index_t edge, const Point<3>& point);
TALVOCOMMON_MODIFIER_SOLID_EXPORT TetrahedraValidity split_edge_validity(
    const TetrahedralSolid<3>& solid, const PolyhedronFacetEdge& edge, const Point<3>& point);
TALVOCOMMON_MODIFIER_SOLID_EXPORT TetrahedraValidity split_edge_validity(
    const TetrahedralSolid<3>& solid, index_t edge, const Point<3>& point);

TALVOCOMMON_MODIFIER_SOLID_EXPORT bool is_move_point_valid(const TetrahedralSolid<3>& solid,
                                                           index_t vertex, const Point<3>& point);
TALVOCOMMON_MODIFIER_SOLID_EXPORT TetrahedraValidity move_point_validity(
    const TetrahedralSolid<3>& solid, index_t vertex, const Point<3>& point);

// ---- Collapse ----

// Every reshaped tetrahedron is positive, then the facets bounding the collapsed vertex's star
// form a closed surface of genus zero. The border ring and link tests are not part of it (see
// collapse_edge_validity). `kept` is 0 (onto e0) or 1 (onto e1).
TALVOCOMMON_MODIFIER_SOLID_EXPORT bool is_collapse_edge_valid(const TetrahedralSolid<3>& solid,
                                                              const PolyhedronFacetEdge& edge,
                                                              const Point<3>& point);
TALVOCOMMON_MODIFIER_SOLID_EXPORT bool is_collapse_edge_valid(const TetrahedralSolid<3>& solid,
                                                              index_t edge, const Point<3>& point);
TALVOCOMMON_MODIFIER_SOLID_EXPORT bool is_collapse_edge_valid(const TetrahedralSolid<3>& solid,
                                                              const PolyhedronFacetEdge& edge,
                                                              unsigned char kept);
TALVOCOMMON_MODIFIER_SOLID_EXPORT bool is_collapse_edge_valid(const TetrahedralSolid<3>& solid,
                                                              index_t edge, unsigned char kept);

// The rejected reshaped tetrahedra, then the edge link and border ring tests as flags. The
// closed-surface test of is_collapse_edge_valid is not part of it.
TALVOCOMMON_MODIFIER_SOLID_EXPORT CollapseEdgeValidity collapse_edge_validity(
    const TetrahedralSolid<3>& solid, const PolyhedronFacetEdge& edge, const Point<3>& point);
TALVOCOMMON_MODIFIER_SOLID_EXPORT CollapseEdgeValidity collapse_edge_validity(
    const TetrahedralSolid<3>& solid, index_t edge, const Point<3>& point);
TALVOCOMMON_MODIFIER_SOLID_EXPORT CollapseEdgeValidity collapse_edge_validity(
    const TetrahedralSolid<3>& solid, const PolyhedronFacetEdge& edge, unsigned char kept);
TALVOCOMMON_MODIFIER_SOLID_EXPORT CollapseEdgeValidity collapse_edge_validity(
    const TetrahedralSolid<3>& solid, index_t edge, unsigned char kept);

// ---- Swaps ----

// The facet is inside the solid, the three tetrahedra of the 2-3 swap are positive, and the
// edge joining the two apexes does not exist yet (it can, where the border folds back onto the
// solid; the new tetrahedra would then share facets with the ones holding it).
TALVOCOMMON_MODIFIER_SOLID_EXPORT bool is_swap_facet_valid(const TetrahedralSolid<3>& solid,
                                                           const PolyhedronFacet& facet);
// On a border facet: `facet_on_border` true, `valid` true and empty lists.
TALVOCOMMON_MODIFIER_SOLID_EXPORT SwapFacetValidity swap_facet_validity(
    const TetrahedralSolid<3>& solid, const PolyhedronFacet& facet);

// detail::is_swap_edge_valid of the swap-edge prediction.
TALVOCOMMON_MODIFIER_SOLID_EXPORT bool is_swap_edge_valid(const TetrahedralSolid<3>& solid,
                                                          const PolyhedronFacetEdge& edge,
                                                          index_t apex);
// Orientation of the new tetrahedra only (no test of existing edges).
TALVOCOMMON_MODIFIER_SOLID_EXPORT SwapEdgeValidity swap_edge_validity(
    const TetrahedralSolid<3>& solid, const PolyhedronFacetEdge& edge, index_t apex);

namespace detail {

// False for an empty prediction (no swap possible) or a non-positive new tetrahedron; also false
// when an edge the swap would create exists already: the apex joined to a ring vertex it shares
// no facet of the shell with (ring[2] .. ring[n-2], and for a border edge the ring end next to
// the apex across the border gap), and for a border edge whose gap does not touch the apex the
// edge joining the two ring ends, which the swap closes over the gap (the new tetrahedra would
// otherwise meet the ones already holding that edge: a non-manifold edge). With the edge store
// enabled, an edge found there must still belong to a tetrahedron: the store keeps the edges of
// replaced tetrahedra until the next clean, and such a leftover does not block the swap.
TALVOCOMMON_MODIFIER_SOLID_EXPORT bool is_swap_edge_valid(const TetrahedralSolid<3>& solid,
                                                          index_t apex,
                                                          const SwapEdgeTetrahedraAfter& after);

}  // namespace detail

// ---- Split-collapses ----

// Every new tetrahedron, then every reshaped one is positive, and the tetrahedra the operation
// keeps around the edge bound a sphere. Without `point` the apex keeps its own position. On a
// border edge nothing is checked across the border gap of the ring, where the operation creates
// nothing (see tetrahedra_after_split_collapse_edge).
TALVOCOMMON_MODIFIER_SOLID_EXPORT bool is_split_collapse_edge_valid(
    const TetrahedralSolid<3>& solid, const PolyhedronFacetEdge& edge, index_t apex);
TALVOCOMMON_MODIFIER_SOLID_EXPORT bool is_split_collapse_edge_valid(
    const TetrahedralSolid<3>& solid, const PolyhedronFacetEdge& edge, index_t apex,
    const Point<3>& point);

// The same for a facet; always false on a border facet, and false when the apexes on both sides
// of the facet are joined by an edge already (see is_swap_facet_valid).
TALVOCOMMON_MODIFIER_SOLID_EXPORT bool is_split_collapse_facet_valid(
    const TetrahedralSolid<3>& solid, const PolyhedronFacet& facet);
TALVOCOMMON_MODIFIER_SOLID_EXPORT bool is_split_collapse_facet_valid(
    const TetrahedralSolid<3>& solid, const PolyhedronFacet& facet, const Point<3>& point);

// Every piece is positive and the facets bounding them form a closed surface of genus zero.
// False for the same edge given twice. REQUIRES: the two edges share a tetrahedron.
TALVOCOMMON_MODIFIER_SOLID_EXPORT bool is_split_split_collapse_valid(
    const TetrahedralSolid<3>& solid, const PolyhedronFacetEdge& edge0,
    const PolyhedronFacetEdge& edge1, const Point<3>& point);

}  // namespace talvo
