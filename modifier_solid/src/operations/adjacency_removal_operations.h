// Removal of two tetrahedra that touch each other through more than one facet.
//
// Such pairs are left behind by other edits: two tetrahedra on the same four vertices, glued
// through both facets around an edge (a double adjacency), or through the three facets around a
// vertex that nothing else uses (a triple adjacency). Both tetrahedra are flagged inactive, the
// facets they shared are flagged inactive (facets enabled) and the outer facets they leave on
// either side, which carry the same vertices, are glued to each other. The vertices move their
// association to a tetrahedron that remains.
#pragma once

#include <array>

#include "talvo/basic/common.h"
#include "talvo/basic/polyhedron_elements.h"
#include "talvo/modifier_solid/tetrahedral_solid_modifier.h"

namespace talvo::internal {

// Removes the edge's tetrahedron and the one glued to it through both of its facets around the
// edge; returns (edge's tetrahedron, other one). The outer neighbours across the facets opposite
// e0, then those opposite e1, are glued pairwise. Throws TalvoCommonModifierSolidException
// "[DoRemoveDoubleAdjacency::build_tetrahedra_info] Given edge does not bear double adjacency"
// (type 0, data: the edge barycenter) before anything changes when the two facets around the
// edge do not lead to one same tetrahedron.
std::array<index_t, 2> remove_double_adjacency(TetrahedralSolidModifier& modifier,
                                               const PolyhedronFacetEdge& edge);

// Removes the vertex and the only two tetrahedra around it; returns them in walk order. The two
// facets opposite the vertex are glued to each other and the vertex is recorded as replaced by
// no vertex. Throws TalvoCommonModifierSolidException
// "[DoRemoveTripleAdjacency::build_tetrahedra_info] Given edge does not bear triple adjacency"
// (type 0, data: the vertex's point) before anything changes when the walk around the vertex
// does not find exactly two tetrahedra.
std::array<index_t, 2> remove_triple_adjacency(TetrahedralSolidModifier& modifier,
                                               const PolyhedronVertex& vertex);

}  // namespace talvo::internal
