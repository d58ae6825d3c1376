// Locating the tetrahedron that contains a point while a modifier edits the solid.
//
// The caller knows a tetrahedron near the point (typically the one where the previous point went)
// but that tetrahedron may have been replaced since. Its vertices are therefore first followed
// through the modifier's vertex replacements (`updated_vertex`); a tetrahedron around each current
// vertex seeds a best-first walk over adjacent tetrahedra, ordered by the distance from the point
// to the vertex or facet through which each tetrahedron was reached. The first tetrahedron whose
// exact position test says the point is not outside is returned; a point on a shared facet, edge
// or vertex therefore gets whichever of its tetrahedra is examined first.
//
// When no examined tetrahedron contains the point (it lies outside the solid), the result is the
// nearest examined tetrahedron within 100 x 1e-6 of the point (the first examined among equally
// near ones), or no value. Such a point makes the walk go on until the queue is exhausted, that is
// over every tetrahedron reachable from the seeds: a far point costs a scan of the solid, a point
// inside near the start costs a handful of tetrahedra.
//
// The walk follows the solid's adjacency records and does not read the active flags: it relies on
// the modifier keeping active tetrahedra glued to active tetrahedra only, with vertices associated
// to active ones, so every tetrahedron it reaches is active.
//
// Nothing persists between calls; the solid and the modifier are only read.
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
  // Tetrahedra whose position was tested (each at most once).
  index_t nb_examined_tetrahedra{0};
};

// The same search, also reporting its cost.
TALVOCOMMON_MODIFIER_SOLID_EXPORT ContainingTetrahedronSearch
search_containing_tetrahedron(const Point<3>& point, const TetrahedralSolid<3>& solid,
                              const TetrahedralSolidModifier& modifier, index_t start_tetrahedron);

}  // namespace detail
}  // namespace talvo
