// A checker of the invariants of a solid, for tests and for users debugging a modification.
//
// Only the polyhedra `is_alive` accepts are checked (an empty function accepts all), so that a
// solid in the middle of lazy modifications, whose replaced tetrahedra are still stored, can be
// checked as what it represents. It reports:
// - an adjacency record of an alive tetrahedron pointing at a dead or out-of-range one, at one
//   without a facet of the same vertex set, or at one whose matching facet does not point back;
// - two alive tetrahedra sharing a facet that is not glued, or more than two sharing one;
// - two alive tetrahedra sharing a facet with both apexes strictly on the same side of it (a
//   folded mesh; exact orientation);
// - two alive tetrahedra with the same four vertices;
// - a tetrahedron that is not positively oriented (exact sign);
// - a vertex of an alive tetrahedron with no association, or with an association to a dead
//   tetrahedron or to one that does not hold the vertex at that local index;
// - when the stores are enabled, a facet or edge of an alive tetrahedron missing from them.
// Linear in the size of the solid.
#pragma once

#include <functional>
#include <string>

#include "talvo/basic/common.h"
#include "talvo/mesh/export.h"
#include "talvo/mesh/solid_mesh.h"

namespace talvo {

// "" when consistent; otherwise one line per problem found, at most the first few of each kind
// followed by a count of the rest.
KESMAR_MESH_EXPORT std::string check_solid_consistency(
    const SolidMesh<3>& solid, const std::function<bool(index_t)>& is_alive = {});

}  // namespace talvo
