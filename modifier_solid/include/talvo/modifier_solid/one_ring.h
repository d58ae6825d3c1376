// The ring of vertices around an edge of a tetrahedral solid, and the common neighbours of two
// vertices. These functions only read the solid.
//
// The ring of an edge (e0, e1) is made of the vertices of the tetrahedra around the edge other
// than e0 and e1. `one_ring_vertices` orders it by rotation around the edge: consecutive ring
// vertices span a facet through the edge, and for an inner edge the ring closes (its last vertex
// is followed by its first). For a border edge the ring runs from one border facet through the
// edge to the other.
//
// `tetrahedra_around` is always the list that `polyhedra_around_edge` returns for the edge: in
// rotational order, with one jump back to the first tetrahedron for a border edge. The ring does
// not depend on the direction in which that walk turned first.
#pragma once

#include <array>
#include <vector>

#include <absl/container/fixed_array.h>
#include <absl/container/inlined_vector.h>

#include "talvo/basic/common.h"
#include "talvo/mesh/solid_mesh.h"
#include "talvo/mesh/tetrahedral_solid.h"
#include "talvo/modifier_solid/export.h"

namespace talvo {

struct EdgeOneRing {
  // True when the ring goes all around the edge: its last vertex is followed by its first.
  bool closed{false};
  absl::FixedArray<index_t> vertices = absl::FixedArray<index_t>(0);
};

namespace internal {

// The ring in rotational order and whether it is closed. No tetrahedron gives an empty, open
// ring; a single tetrahedron gives its two other vertices in its vertex order.
// Throws TalvoCommonModifierSolidException "[OneRingPropagation] next vertex should not be no_id"
// (type 1, data: the edge barycenter) when a tetrahedron holds the growing end of the ring but no
// other ring vertex (a degenerate tetrahedron), and std::bad_optional_access when the second
// tetrahedron of the list shares no vertex with the first one's facet through the edge.
TALVOCOMMON_MODIFIER_SOLID_EXPORT EdgeOneRing one_ring_vertices(
    const TetrahedralSolid<3>& solid, const std::array<index_t, 2>& edge,
    const absl::InlinedVector<index_t, 10>& tetrahedra_around);

// The ring vertices without repeats, in order of first appearance over the tetrahedra and their
// local vertices: cheaper than the ordered ring when only membership matters.
TALVOCOMMON_MODIFIER_SOLID_EXPORT absl::InlinedVector<index_t, 10> unordered_one_ring_vertices(
    const TetrahedralSolid<3>& solid, const std::array<index_t, 2>& edge,
    const absl::InlinedVector<index_t, 10>& tetrahedra_around);

// Rotates the ring left, keeping its cyclic order, so that `apex` comes first. A ring without
// `apex` is left as it is.
TALVOCOMMON_MODIFIER_SOLID_EXPORT void rotate_one_ring_from_apex(absl::FixedArray<index_t>& ring,
                                                                 index_t apex);

// The neighbours of `second` (in the order of `vertices_around_vertex(second)`) that are also
// neighbours of `first`.
TALVOCOMMON_MODIFIER_SOLID_EXPORT std::vector<index_t> intersect_one_ring_vertices(
    const SolidMesh<3>& mesh, index_t first, index_t second);

}  // namespace internal
}  // namespace talvo
