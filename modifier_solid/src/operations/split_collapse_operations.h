// The split-collapse operations of TetrahedralSolidModifier: a split that inserts a new vertex on
// an edge or a facet, followed by the collapse of the edge from that vertex to another one, so
// that in effect a vertex slides onto the split element.
//
// They are built only from the modifier's own virtual split_edge, split_facet and collapse_edge,
// so a derived modifier that overrides those takes part. Each returns the collapse's new vertex,
// the apex merged away (NO_ID for split_split_collapse), the collapse's removed tetrahedra followed
// by the tetrahedron each split entry replaced (once per entry: a tetrahedron around a split edge
// is listed twice, once per half), and the collapse's modified tetrahedra.
//
// Failures: an edge that the split should have created and that the solid does not hold raises
// std::bad_optional_access; failures of the inner operations propagate unchanged. In both cases
// the splits already done stay in the mesh: check first (is_split_collapse_*_valid,
// is_split_split_collapse_valid).
#pragma once

#include "talvo/basic/common.h"
#include "talvo/basic/polyhedron_elements.h"
#include "talvo/geometry/point.h"
#include "talvo/modifier_solid/export.h"
#include "talvo/modifier_solid/tetrahedral_solid_modifier.h"

namespace talvo::internal {

// Splits `edge` at `point`, then collapses the edge from the new vertex to `apex` onto `point`.
// REQUIRES: `apex` lies on a tetrahedron around `edge`.
TALVOCOMMON_MODIFIER_SOLID_EXPORT SplitCollapseInfo
split_collapse_edge(TetrahedralSolidModifier& modifier, const PolyhedronFacetEdge& edge,
                    index_t apex, const Point<3>& point);
// The same with the apex's own position as the point.
TALVOCOMMON_MODIFIER_SOLID_EXPORT SplitCollapseInfo split_collapse_edge(
    TetrahedralSolidModifier& modifier, const PolyhedronFacetEdge& edge, index_t apex);

// Splits `facet` at `point`, then collapses the edge from the new vertex to the apex of the
// facet's tetrahedron (its vertex opposite the facet) onto `point`.
TALVOCOMMON_MODIFIER_SOLID_EXPORT SplitCollapseInfo split_collapse_facet(
    TetrahedralSolidModifier& modifier, const PolyhedronFacet& facet, const Point<3>& point);
// The same with the apex's own position as the point.
TALVOCOMMON_MODIFIER_SOLID_EXPORT SplitCollapseInfo
split_collapse_facet(TetrahedralSolidModifier& modifier, const PolyhedronFacet& facet);

// Splits edge0 and then edge1 at `point`, then collapses the edge between the two new vertices.
// REQUIRES: the two edges share a tetrahedron.
TALVOCOMMON_MODIFIER_SOLID_EXPORT SplitCollapseInfo
split_split_collapse(TetrahedralSolidModifier& modifier, const PolyhedronFacetEdge& edge0,
                     const PolyhedronFacetEdge& edge1, const Point<3>& point);

}  // namespace talvo::internal
