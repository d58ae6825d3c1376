// T-shapes: flat tetrahedra whose fourth vertex lies on one of their facets or edges.
//
// A tetrahedron whose apex lies on the facet opposite it (a facet T-shape), or one of whose
// vertices lies on the edge it does not belong to (an edge T-shape), has no volume; splitting
// the facet or the edge at that vertex is how such a tetrahedron is removed. These functions
// find them; they only read the solid. A point counts as lying on the triangle or the segment
// when its distance to it is at most 1e-6.
#pragma once

#include <optional>

#include "talvo/basic/common.h"
#include "talvo/basic/polyhedron_elements.h"
#include "talvo/mesh/tetrahedral_solid.h"
#include "talvo/modifier_solid/export.h"

namespace talvo {

struct SolidEdgeTShape {
  // The flat tetrahedron.
  index_t polyhedron{NO_ID};
  // Its local vertex that lies on the edge.
  local_index_t apex{NO_LID};
  // Its other local vertex off the edge.
  local_index_t opposite{NO_LID};
};

// The tetrahedron of `facet`, then the one across it, whose vertex off the facet lies on the
// facet's triangle; no value when neither does.
TALVOCOMMON_MODIFIER_SOLID_EXPORT std::optional<PolyhedronVertex> facet_tshape_apex(
    const TetrahedralSolid<3>& solid, const PolyhedronFacet& facet);

// The first tetrahedron around `edge` (walk order) with one vertex off the edge lying on the
// edge's segment and one lying away from it; no value when there is none.
TALVOCOMMON_MODIFIER_SOLID_EXPORT std::optional<SolidEdgeTShape> edge_tshape_apex(
    const TetrahedralSolid<3>& solid, const PolyhedronFacetEdge& edge);

}  // namespace talvo
