// Predicted tetrahedra: the geometry an operation of TetrahedralSolidModifier would create or
// reshape, computed from the unchanged solid alone. Nothing here modifies the solid.
//
// The vertex order inside each predicted tetrahedron and the order of the tetrahedra inside a
// record are part of the contract: the validity checks read the sign of each tetrahedron's
// volume, which depends on that order. The results hold references to the solid's points and to
// `point` (see tetrahedra_after_records.h): keep both alive and unchanged while using them.
//
// Notation. Edge overloads take a `PolyhedronFacetEdge` (e0, e1 in
// `polyhedron_facet_edge_vertices` order; the walk around the edge starts from its polyhedron)
// or an edge index (e0, e1 in the edge store's order; the walk starts anywhere). "T(t) with
// local vertex k set to P" is the tetrahedron of t with corner k referring to P.
//
// Arguments are validated first (indices in range, local indices within the element, store
// enabled for index overloads, `kept` 0 or 1, points finite): a bad one throws
// TalvoCommonModifierSolidException, type 0, naming the call and the value. Whether a tetrahedron
// is active is not known here: the predictions read a replaced one as it stood.
#pragma once

#include <array>

#include <absl/container/inlined_vector.h>
#include <absl/types/span.h>

#include "talvo/basic/common.h"
#include "talvo/basic/polyhedron_elements.h"
#include "talvo/geometry/basic_objects.h"
#include "talvo/geometry/point.h"
#include "talvo/mesh/tetrahedral_solid.h"
#include "talvo/modifier_solid/export.h"
#include "talvo/modifier_solid/tetrahedra_after_records.h"

namespace talvo {

// 1-to-4 split: entry i is T(tetrahedron) with local vertex i set to `point`.
TALVOCOMMON_MODIFIER_SOLID_EXPORT std::array<Tetrahedron, 4> tetrahedra_after_split_tetrahedron(
    const TetrahedralSolid<3>& solid, index_t tetrahedron, const Point<3>& point);

// Facet (t, f) split: T(t) with local vertex (f+1), (f+2), (f+3) mod 4 set to `point`, origin
// t; then the same for the facet seen from the other side when it has one (6 entries, else 3).
// The index overload throws std::bad_optional_access when no tetrahedron has the facet.
TALVOCOMMON_MODIFIER_SOLID_EXPORT TetrahedraAfter tetrahedra_after_split_facet(
    const TetrahedralSolid<3>& solid, const PolyhedronFacet& facet, const Point<3>& point);
TALVOCOMMON_MODIFIER_SOLID_EXPORT TetrahedraAfter tetrahedra_after_split_facet(
    const TetrahedralSolid<3>& solid, index_t facet_id, const Point<3>& point);

// Edge split: for each tetrahedron t around the edge, T(t) with e0 set to `point`, then with e1
// set to `point`, both of origin t.
TALVOCOMMON_MODIFIER_SOLID_EXPORT TetrahedraAfter tetrahedra_after_split_edge(
    const TetrahedralSolid<3>& solid, const PolyhedronFacetEdge& edge, const Point<3>& point);
TALVOCOMMON_MODIFIER_SOLID_EXPORT TetrahedraAfter tetrahedra_after_split_edge(
    const TetrahedralSolid<3>& solid, index_t edge_id, const Point<3>& point);

// Collapse onto the edge vertex `kept` (0: e0, 1: e1): every tetrahedron around the removed
// vertex that is not around the kept one, in the removed vertex's order, with the removed
// vertex's corner set to the kept vertex's point.
// `kept` other than 0 or 1 is refused (TalvoCommonModifierSolidException, type 0).
TALVOCOMMON_MODIFIER_SOLID_EXPORT TetrahedraAfter tetrahedra_after_collapse_edge(
    const TetrahedralSolid<3>& solid, const PolyhedronFacetEdge& edge, unsigned char kept);
TALVOCOMMON_MODIFIER_SOLID_EXPORT TetrahedraAfter tetrahedra_after_collapse_edge(
    const TetrahedralSolid<3>& solid, index_t edge_id, unsigned char kept);

// Collapse onto a new point: the tetrahedra around e0 outside the edge's shell (e0's order),
// then those around e1 outside it (e1's order), with the edge vertex's corner set to `point`.
TALVOCOMMON_MODIFIER_SOLID_EXPORT TetrahedraAfter tetrahedra_after_collapse_edge(
    const TetrahedralSolid<3>& solid, const PolyhedronFacetEdge& edge, const Point<3>& point);
TALVOCOMMON_MODIFIER_SOLID_EXPORT TetrahedraAfter tetrahedra_after_collapse_edge(
    const TetrahedralSolid<3>& solid, index_t edge_id, const Point<3>& point);

// Every tetrahedron around `vertex`, in that order, with the vertex's corner set to `point`.
TALVOCOMMON_MODIFIER_SOLID_EXPORT TetrahedraAfter tetrahedra_after_move_point(
    const TetrahedralSolid<3>& solid, index_t vertex, const Point<3>& point);

// 2-3 swap of facet (t, f) with apexes P (of t) and A (of the tetrahedron across): (A, P, c0,
// c1), (A, P, c1, c2), (A, P, c2, c0) over the facet's vertices; removes [t, t'].
// Throws TalvoCommonModifierSolidException "[SwapFacet] Facet should have an adjacent
// tetrahedron" (type 0, data: the facet barycenter) on a border facet.
TALVOCOMMON_MODIFIER_SOLID_EXPORT SwapTetrahedraAfter tetrahedra_after_swap_facet(
    const TetrahedralSolid<3>& solid, const PolyhedronFacet& facet);

// Swap of the edge towards the ring vertex `apex`: with the ring rotated to start at the apex,
// (apex, ring[i-1], ring[i], e1) then (e0, apex, ring[i-1], ring[i]) for i = 2 .. n-1; removes
// the tetrahedra around the edge. An apex off the ring, or a ring of fewer than 3 vertices,
// gives no tetrahedra, nothing removed and the unrotated ring.
TALVOCOMMON_MODIFIER_SOLID_EXPORT SwapEdgeTetrahedraAfter tetrahedra_after_swap_edge(
    const TetrahedralSolid<3>& solid, const PolyhedronFacetEdge& edge, index_t apex);

// Split-collapse of the edge into the apex: the swap-edge prediction, no modified tetrahedra.
// On a border edge (open ring) the pair of ring vertices across the border gap is left out: the
// split-collapse only cuts the tetrahedra around the edge in two and creates nothing there, so
// the record holds 2 fewer tetrahedra than the swap's when the apex is inside the ring.
TALVOCOMMON_MODIFIER_SOLID_EXPORT SplitCollapseEdgeTetrahedraAfter
tetrahedra_after_split_collapse_edge(const TetrahedralSolid<3>& solid,
                                     const PolyhedronFacetEdge& edge, index_t apex);
// The same with the apex moved to `point`: every apex corner of the new tetrahedra refers to
// `point`, and every tetrahedron around the apex but not around the edge gets its apex corner
// set to `point`.
TALVOCOMMON_MODIFIER_SOLID_EXPORT SplitCollapseEdgeTetrahedraAfter
tetrahedra_after_split_collapse_edge(const TetrahedralSolid<3>& solid,
                                     const PolyhedronFacetEdge& edge, index_t apex,
                                     const Point<3>& point);

// Split-collapse of facet (t, f) into its apex a: with d the apex across the facet, (c0, c1, d,
// P), (c1, c2, d, P), (c2, c0, d, P) and removes [t, t']; a border facet gives no tetrahedra and
// removes [t]. P is a's own point (no modified tetrahedra) or `point`, in which case every other
// tetrahedron around a gets a's corner set to `point`.
TALVOCOMMON_MODIFIER_SOLID_EXPORT SplitCollapseTetrahedraAfter
tetrahedra_after_split_collapse_facet(const TetrahedralSolid<3>& solid,
                                      const PolyhedronFacet& facet);
TALVOCOMMON_MODIFIER_SOLID_EXPORT SplitCollapseTetrahedraAfter
tetrahedra_after_split_collapse_facet(const TetrahedralSolid<3>& solid,
                                      const PolyhedronFacet& facet, const Point<3>& point);

// Split of edge0 and edge1 at the same point, then collapse of the two new vertices.
// REQUIRES: the two edges share a tetrahedron.
TALVOCOMMON_MODIFIER_SOLID_EXPORT TetrahedraAfter tetrahedra_after_split_split_collapse(
    const TetrahedralSolid<3>& solid, const PolyhedronFacetEdge& edge0,
    const PolyhedronFacetEdge& edge1, const Point<3>& point);

namespace detail {

// The tetrahedra a split-split-collapse touches: those around edge0 (walk from its polyhedron),
// then those around edge1 not listed yet. `common_position` is the list position of the last
// tetrahedron around edge1 that was already listed (0 when there is none): it holds both edges.
// Two edge shells of a usual mesh hold up to about twenty tetrahedra together: kept inline.
struct SplitSplitCollapsePolyhedra {
  absl::InlinedVector<index_t, 24> polyhedra;
  index_t common_position{0};
};

TALVOCOMMON_MODIFIER_SOLID_EXPORT SplitSplitCollapsePolyhedra split_split_collapse_polyhedra(
    const TetrahedralSolid<3>& solid, const PolyhedronFacetEdge& edge0,
    const PolyhedronFacetEdge& edge1);

// The pieces that survive, in list order, all of origin t for the tetrahedron t they come from:
// - t holds one edge (a, b): T(t) with b set to `point`, then with a set to `point`;
// - t holds both edges and they share a vertex s: T(t) with s set to `point` (the half the first
//   split leaves without s is not cut by the second split and survives the collapse);
// - t holds both edges and they are opposite: nothing (every piece gets both new vertices).
// Every tetrahedron holding both edges is treated alike, wherever it stands in the list: when
// the edges share a vertex there may be two (one on each side of the facet of the three
// vertices), and `common_position`, which names one of them, adds nothing to the answer.
// Opposite edges give 2 x (list size) - 2 entries; an empty list gives none.
TALVOCOMMON_MODIFIER_SOLID_EXPORT TetrahedraAfter tetrahedra_after_split_split_collapse(
    const TetrahedralSolid<3>& solid, const PolyhedronFacetEdge& edge0,
    const PolyhedronFacetEdge& edge1, const Point<3>& point, absl::Span<const index_t> polyhedra,
    index_t common_position);

}  // namespace detail
}  // namespace talvo
