// Whether an operation of TetrahedralSolidModifier would improve the mesh quality, as judged by a
// TetrahedralSolidImprovementSimulator3D. Nothing here modifies the solid.
//
// Each predicate folds the metrics of the tetrahedra the operation replaces into an old value and
// the metrics of the tetrahedra it would produce (the predictions of tetrahedra_after.h) into a new
// value, and returns `simulator.is_improvement({old, new})`.
//
// Folds. Over existing tetrahedra t1, t2, ... the value starts at `simulator.metric(t1)` (cached)
// and each further ti sets it to `combine_metrics(metric(ti), value)`. Over predicted tetrahedra
// the same with `tetrahedron_metric` (never cached). An empty list folds to 0.0, so a side with
// nothing to measure reaches `is_improvement` as 0.0. The "edge fold" of an edge is the fold over
// the tetrahedra around it, walked from the edge's polyhedron.
//
// The old side is the set of tetrahedra the operation replaces (deletes or reshapes), each once,
// so that a sum compares like with like; each predicate below says in which order it folds them.
//
// REQUIRES everywhere: `simulator` was built on `solid`, and the elements exist in it.
#pragma once

#include "talvo/basic/common.h"
#include "talvo/basic/polyhedron_elements.h"
#include "talvo/geometry/point.h"
#include "talvo/mesh/tetrahedral_solid.h"
#include "talvo/modifier_solid/export.h"
#include "talvo/modifier_solid/tetrahedra_after_records.h"
#include "talvo/modifier_solid/tetrahedral_solid_improvement_simulator.h"

namespace talvo {

// Old: the edge fold of `edge`. New: the halves of tetrahedra_after_split_edge.
TALVOCOMMON_MODIFIER_SOLID_EXPORT bool does_split_edge_improve_metric(
    const TetrahedralSolid<3>& solid, const PolyhedronFacetEdge& edge, const Point<3>& point,
    const TetrahedralSolidImprovementSimulator3D& simulator);

// Old: combine_metrics(metric of the facet's tetrahedron, metric of the one across) for an inner
// facet, the facet's tetrahedron alone on the border. New: the 3 or 6 pieces of
// tetrahedra_after_split_facet.
TALVOCOMMON_MODIFIER_SOLID_EXPORT bool does_split_facet_improve_metric(
    const TetrahedralSolid<3>& solid, const PolyhedronFacet& facet, const Point<3>& point,
    const TetrahedralSolidImprovementSimulator3D& simulator);

// Old: the tetrahedra around `vertex`. New: those tetrahedra with the vertex at `point`.
TALVOCOMMON_MODIFIER_SOLID_EXPORT bool does_move_point_improve_metric(
    const TetrahedralSolid<3>& solid, index_t vertex, const Point<3>& point,
    const TetrahedralSolidImprovementSimulator3D& simulator);

// Collapse onto the edge vertex at position `kept` (0 or 1). Old: the tetrahedra around the
// removed vertex, in walk order: the shell, which disappears, and the origins of the prediction,
// which are reshaped (the kept vertex's other tetrahedra keep their shape). New:
// tetrahedra_after_collapse_edge(solid, edge, kept).
// REQUIRES: kept is 0 or 1.
TALVOCOMMON_MODIFIER_SOLID_EXPORT bool does_collapse_edge_improve_metric(
    const TetrahedralSolid<3>& solid, const PolyhedronFacetEdge& edge, unsigned char kept,
    const TetrahedralSolidImprovementSimulator3D& simulator);

// Collapse onto `point`. Old: the tetrahedra around e0 in walk order (the shell, which
// disappears, and the reshaped ones), then those around e1 off the shell. New: the entries of
// tetrahedra_after_collapse_edge.
TALVOCOMMON_MODIFIER_SOLID_EXPORT bool does_collapse_edge_improve_metric(
    const TetrahedralSolid<3>& solid, const PolyhedronFacetEdge& edge, const Point<3>& point,
    const TetrahedralSolidImprovementSimulator3D& simulator);

// Old: the tetrahedra the swap removes. New: the tetrahedra it builds. An apex off the ring
// predicts nothing and compares (0.0, 0.0).
TALVOCOMMON_MODIFIER_SOLID_EXPORT bool does_swap_edge_improve_metric(
    const TetrahedralSolid<3>& solid, const PolyhedronFacetEdge& edge, index_t apex,
    const TetrahedralSolidImprovementSimulator3D& simulator);

// Old: combine_metrics(metric of the facet's tetrahedron, metric of the one across). New: the
// three tetrahedra of the 2-3 swap. A border facet has nobody across: throws
// std::bad_optional_access.
TALVOCOMMON_MODIFIER_SOLID_EXPORT bool does_swap_facet_improve_metric(
    const TetrahedralSolid<3>& solid, const PolyhedronFacet& facet,
    const TetrahedralSolidImprovementSimulator3D& simulator);

// Old: the edge fold of `edge`, continued over the tetrahedra around `apex` that are not around
// the edge (the origins of the modified tetrahedra), so that each is measured once. New: the new
// then the modified tetrahedra of tetrahedra_after_split_collapse_edge(solid, edge, apex, point).
TALVOCOMMON_MODIFIER_SOLID_EXPORT bool does_split_collapse_edge_improve_metric(
    const TetrahedralSolid<3>& solid, const PolyhedronFacetEdge& edge, index_t apex,
    const Point<3>& point, const TetrahedralSolidImprovementSimulator3D& simulator);

// Old: the facet's tetrahedron, then the one across when there is one. New: the new then the
// modified tetrahedra of tetrahedra_after_split_collapse_facet(solid, facet).
TALVOCOMMON_MODIFIER_SOLID_EXPORT bool does_split_collapse_facet_improve_metric(
    const TetrahedralSolid<3>& solid, const PolyhedronFacet& facet,
    const TetrahedralSolidImprovementSimulator3D& simulator);

// As above, the old fold continued over the tetrahedra around the facet's apex (the vertex of the
// facet's tetrahedron opposite the facet) other than the facet's tetrahedron; the new fold over
// tetrahedra_after_split_collapse_facet(solid, facet, point).
TALVOCOMMON_MODIFIER_SOLID_EXPORT bool does_split_collapse_facet_improve_metric(
    const TetrahedralSolid<3>& solid, const PolyhedronFacet& facet, const Point<3>& point,
    const TetrahedralSolidImprovementSimulator3D& simulator);

// Old: the tetrahedra around edge0 (walk order), then those around edge1 not around edge0, each
// once. New: the pieces of tetrahedra_after_split_split_collapse.
// REQUIRES: the two edges share a tetrahedron.
TALVOCOMMON_MODIFIER_SOLID_EXPORT bool does_split_split_collapse_edge_improve_metric(
    const TetrahedralSolid<3>& solid, const PolyhedronFacetEdge& edge0,
    const PolyhedronFacetEdge& edge1, const Point<3>& point,
    const TetrahedralSolidImprovementSimulator3D& simulator);

namespace detail {

// Old: the `removed_tetrahedra` of `after`. New: its `tetrahedra`.
TALVOCOMMON_MODIFIER_SOLID_EXPORT bool does_swap_edge_improve_metric(
    const SwapEdgeTetrahedraAfter& after, const TetrahedralSolidImprovementSimulator3D& simulator);

}  // namespace detail
}  // namespace talvo
