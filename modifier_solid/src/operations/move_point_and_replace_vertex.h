// Two vertex-level edits of the solid modifier.
//
// move_point moves a vertex to a new position. When the vertex has interpolable attributes they
// are first re-interpolated from the tetrahedron around the vertex that contains the target (or
// is closest to it), the moved vertex itself taking part with its old value; then the
// coordinates change. Nothing else changes: whether the tetrahedra around the vertex stay
// positive is for the checks to decide.
//
// replace_vertex substitutes one vertex for another in every tetrahedron around the old one
// (through the builder) and records the renamed edges and facets in the modifier's books, copying
// their attributes from the old element to the new one.
#pragma once

#include "talvo/basic/common.h"
#include "talvo/geometry/point.h"
#include "talvo/modifier_solid/tetrahedral_solid_modifier.h"

namespace talvo::internal {

// REQUIRES: the vertex is isolated or has at least one tetrahedron around it.
void move_point(TetrahedralSolidModifier& modifier, index_t vertex, const Point<3>& point);

// Returns the builder's record unchanged: (old, new) edge pairs and (old, new) facet pairs.
ReplaceVertexInfo replace_vertex(TetrahedralSolidModifier& modifier, index_t old_vertex,
                                 index_t new_vertex);

}  // namespace talvo::internal
