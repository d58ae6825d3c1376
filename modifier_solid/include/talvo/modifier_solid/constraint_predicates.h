// Constraint predicates: whether an operation of TetrahedralSolidConstraintModifier respects a
// set of constraints, asked on the unchanged solid before the operation is applied.
//
// They read the solid and the modifier of a ModifiableObject (the modifier maps the old vertex
// indices the constraint sets hold) and never change the mesh. The protections they enforce:
// - immuable vertices neither move nor disappear, immuable edges are not removed;
// - forbidden edges and facets are not created (only what the operation would create is
//   tested: the new edges and facets around the vertex or apex that moves);
// - the border rule: `fixed` keeps every border vertex in place; `planar` lets a border vertex
//   move only within the planes of its border facets, so that the border keeps its shape; any
//   other value protects nothing.
// Geometric and topological validity is not their business (see validity.h).
//
// Cost: the forbidden-element tests are skipped when both forbidden sets are empty, so a caller
// without forbidden elements pays only for the immuable and border tests.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "talvo/basic/common.h"
#include "talvo/basic/polyhedron_elements.h"
#include "talvo/mesh/tetrahedral_solid.h"
#include "talvo/modifier_common/modifiable_object.h"
#include "talvo/modifier_solid/export.h"
#include "talvo/modifier_solid/tetrahedra_after_records.h"
#include "talvo/modifier_solid/tetrahedral_solid_constraint_modifier.h"
#include "talvo/modifier_solid/tshape.h"

namespace talvo {

// The answer of the split-collapse predicates.
struct AllowedByConstraints {
  // Bits of `status`.
  static constexpr std::uint32_t OPERATION_ALLOWED = 1;
  // The apex may move (it is neither immuable nor held in place by the border rule).
  static constexpr std::uint32_t APEX_FREE = 2;

  bool is_allowed() const { return (status & OPERATION_ALLOWED) != 0; }
  bool is_apex_free() const { return (status & APEX_FREE) != 0; }

  // Ring or apex vertices of forbidden elements the operation would create.
  std::vector<index_t> blocking_vertices;
  // 0..3, a combination of the bits above.
  std::uint32_t status{0};
};

// Bits of allowed_collapse_edge_by_constraints, for the edge (e0, e1) in
// polyhedron_facet_edge_vertices order.
// e0 may move onto e1 (e0 disappears).
inline constexpr std::uint32_t COLLAPSE_E0_ONTO_E1_ALLOWED = 1;
// e1 may move onto e0 (e1 disappears).
inline constexpr std::uint32_t COLLAPSE_E1_ONTO_E0_ALLOWED = 2;

// The vertex is not immuable, and is not a border vertex under the `fixed` border rule.
TALVOCOMMON_MODIFIER_SOLID_EXPORT bool is_move_point_allowed_by_constraints(
    const ModifiableObject<TetrahedralSolid<3>>& modifiable, index_t vertex,
    const TetrahedralSolidConstraintModifier::Constraints& constraints);

// Which of the edge's two collapse directions the constraints allow (bits above): none for an
// immuable edge, nor when deleting the edge's shell would make another immuable edge disappear
// (an edge that no tetrahedron off the shell holds; the edges from e0 and e1 to a ring vertex x
// merge, so (e_i, x) lives on while either of them does); a direction is refused when the
// disappearing vertex is immuable, when moving it onto the other would create a forbidden edge or
// facet, or when it lies on the border and the rule is `fixed`, or `planar` while the other
// vertex lies off one of its border facets' planes (by more than 1e-6; edges of length at most
// 1e-6 are not tested).
// Throws TalvoCommonModifierSolidException "[is_vertex_border_planar] Should have found two
// facets." (type 1, data: the vertex's point) when a border vertex tested for planarity has fewer
// than two border facets.
TALVOCOMMON_MODIFIER_SOLID_EXPORT std::uint32_t allowed_collapse_edge_by_constraints(
    const ModifiableObject<TetrahedralSolid<3>>& modifiable, const PolyhedronFacetEdge& edge,
    const TetrahedralSolidConstraintModifier::Constraints& constraints);

// Whether swapping the edge towards the ring vertex `apex` respects the constraints: the ring
// has at least 3 distinct vertices and holds the apex, the edge is not immuable, the new edges
// and facets at the apex are not forbidden, and for a border edge the border keeps its shape
// (not `fixed`; under `planar`, the segment joining the ring's two ends, which becomes a border
// edge, crosses the swapped edge within 1e-6). Blocking vertices of the border edge's
// forbidden elements name the ring's first end. `tshape` is the flat tetrahedron that motivates
// the swap, if any.
TALVOCOMMON_MODIFIER_SOLID_EXPORT bool is_swap_edge_allowed_by_constraints(
    const ModifiableObject<TetrahedralSolid<3>>& modifiable, const PolyhedronFacetEdge& edge,
    index_t apex, const std::optional<SolidEdgeTShape>& tshape,
    const TetrahedralSolidConstraintModifier::Constraints& constraints);

// The constraint side of a split-collapse of the edge into `apex`: the same ring tests as the
// swap (a ring of 2 vertices is accepted for a border edge), the vertices that block it, and
// whether the apex may move. It is also refused when an immuable edge would disappear with the
// shell tetrahedra holding the apex, which the operation deletes: an edge of theirs that no other
// tetrahedron holds and that the fan from the apex does not create again. Under the `planar` rule
// a border apex is held in place unless it is the vertex of `tshape` (a flat tetrahedron may
// always be flattened away), and a border edge is only split-collapsed into an apex lying on one
// of its two border facets: the final vertex stands at the apex and becomes part of the border.
// REQUIRES (the caller's part): when the apex is moved to a point, for a border edge that point
// lies on the edge's border facets.
TALVOCOMMON_MODIFIER_SOLID_EXPORT AllowedByConstraints allowed_split_collapse_edge_by_constraints(
    const ModifiableObject<TetrahedralSolid<3>>& modifiable, const PolyhedronFacetEdge& edge,
    index_t apex, const std::optional<SolidEdgeTShape>& tshape,
    const TetrahedralSolidConstraintModifier::Constraints& constraints);

// False for a border facet; otherwise whether the 2-3 swap of the facet creates no forbidden
// edge (between the two apexes) or facet (the apexes with a facet vertex).
TALVOCOMMON_MODIFIER_SOLID_EXPORT bool is_swap_facet_allowed_by_constraints(
    const ModifiableObject<TetrahedralSolid<3>>& modifiable, const PolyhedronFacet& facet,
    const std::optional<PolyhedronVertex>& vertex,
    const TetrahedralSolidConstraintModifier::Constraints& constraints);

// The constraint side of a split-collapse of the facet into its apex (the vertex of the facet's
// tetrahedron opposite it): the forbidden edge and facets with the vertex across the facet, the
// border rule for a border facet, and whether the apex may move. `vertex` is the T-shape vertex
// that motivates the operation, if any.
TALVOCOMMON_MODIFIER_SOLID_EXPORT AllowedByConstraints allowed_split_collapse_facet_by_constraints(
    const ModifiableObject<TetrahedralSolid<3>>& modifiable, const PolyhedronFacet& facet,
    const std::optional<PolyhedronVertex>& vertex,
    const TetrahedralSolidConstraintModifier::Constraints& constraints);

namespace detail {

// is_swap_edge_allowed_by_constraints on a prediction the caller already has (from
// tetrahedra_after_swap_edge for the same edge and apex). `after.one_ring` may be rotated to
// start at the apex.
TALVOCOMMON_MODIFIER_SOLID_EXPORT bool is_swap_edge_allowed_by_constraints(
    const ModifiableObject<TetrahedralSolid<3>>& modifiable, const PolyhedronFacetEdge& edge,
    index_t apex, const std::optional<SolidEdgeTShape>& tshape, SwapEdgeTetrahedraAfter& after,
    const TetrahedralSolidConstraintModifier::Constraints& constraints);

// allowed_split_collapse_edge_by_constraints on a prediction the caller already has (from
// tetrahedra_after_split_collapse_edge for the same edge and apex). `after.one_ring` may be
// rotated to start at the apex.
TALVOCOMMON_MODIFIER_SOLID_EXPORT AllowedByConstraints allowed_split_collapse_edge_by_constraints(
    const ModifiableObject<TetrahedralSolid<3>>& modifiable, const PolyhedronFacetEdge& edge,
    index_t apex, const std::optional<SolidEdgeTShape>& tshape,
    SplitCollapseEdgeTetrahedraAfter& after,
    const TetrahedralSolidConstraintModifier::Constraints& constraints);

}  // namespace detail
}  // namespace talvo
