// Locating the tetrahedron that contains a point while a modifier edits the solid.
//
// The caller knows a tetrahedron near the point (typically the one where the previous point went)
// but that tetrahedron may have been replaced since. Its vertices are therefore first followed
// through the modifier's vertex replacements (`updated_vertex`); a tetrahedron around each current
// vertex seeds the search.
//
// The answer is defined by a best-first walk over adjacent tetrahedra from the seeds, ordered by
// the distance from the point to the vertex or facet through which each tetrahedron was reached
// (equal distances first in, first out). The first tetrahedron whose exact position test says
// the point is not outside is returned; a point on a shared facet, edge or vertex therefore gets
// whichever of its tetrahedra is examined first.
//
// Most points lie strictly inside one tetrahedron, and in a solid whose tetrahedra do not overlap
// (what the modifier's validity checks maintain) that tetrahedron is the only one containing
// the point: the best-first walk would return it whatever its order. Such points are found by a
// straight walk from the nearest seed that only does exact orientation tests, crossing a facet
// the point lies beyond until none is left. Whenever that walk cannot conclude (a point on a
// facet, edge or vertex, a border crossed, a flat tetrahedron, a very long walk) the best-first
// walk runs and decides. On overlapping tetrahedra a strictly inside point may therefore get
// another of the tetrahedra containing it than the best-first order would pick.
//
// When no examined tetrahedron contains the point (it lies outside the solid), the result is the
// nearest examined tetrahedron within 100 x 1e-6 of the point (the first examined among equally
// near ones), or no value. Such a point makes the best-first walk go on until its queue is
// exhausted, that is over every tetrahedron reachable from the seeds: a point outside costs a
// scan of the solid.
//
// Both walks follow the solid's adjacency records and read no active flag but the start
// tetrahedron's (the straight walk starts there when it is active, else from the nearest seed):
// they rely on the modifier keeping active tetrahedra glued to active tetrahedra only, with
// vertices associated to active ones, so every tetrahedron they reach is active.
//
// Nothing persists between calls; the solid and the modifier are only read. A search near its
// start does not allocate.
#pragma once

#include <optional>

#include "talvo/basic/common.h"
#include "talvo/geometry/point.h"
#include "talvo/mesh/tetrahedral_solid.h"
#include "talvo/modifier_solid/export.h"
#include "talvo/modifier_solid/tetrahedral_solid_modifier.h"

namespace talvo {
namespace detail {

// The tetrahedron containing `point`, a close candidate, or no value (see above).
// REQUIRES: start_tetrahedron < solid.nb_polyhedra(); it may be inactive.
// Throws std::bad_optional_access when a vertex of the start tetrahedron has no current
// replacement (it was removed), and TalvoCommonModifierSolidException (type 1, data: the point
// of that start vertex) when a current vertex has no tetrahedron around it.
TALVOCOMMON_MODIFIER_SOLID_EXPORT std::optional<index_t> find_containing_tetrahedron(
    const Point<3>& point, const TetrahedralSolid<3>& solid,
    const TetrahedralSolidModifier& modifier, index_t start_tetrahedron);

// find_containing_tetrahedron's answer and how much of the solid it examined, for measurements.
struct ContainingTetrahedronSearch {
  std::optional<index_t> tetrahedron;
  // Tetrahedra the best-first walk examined (each at most once); 0 when the straight walk
  // answered.
  index_t nb_examined_tetrahedra{0};
  // Tetrahedra the straight walk went through before it answered or gave up.
  index_t nb_crossed_tetrahedra{0};
};

// The same search, also reporting its cost.
TALVOCOMMON_MODIFIER_SOLID_EXPORT ContainingTetrahedronSearch
search_containing_tetrahedron(const Point<3>& point, const TetrahedralSolid<3>& solid,
                              const TetrahedralSolidModifier& modifier, index_t start_tetrahedron);

}  // namespace detail
}  // namespace talvo
