/*
 * Turns a list of moved corners into a prediction record, or tests the moved tetrahedra one at a
 * time without building a record.
 */
#include "predictions/tetrahedra_after_internal.h"

namespace talvo::internal {

TetrahedraAfter tetrahedra_after_moved_corners(const TetrahedralSolid<3>& solid,
                                               const MovedCorners& corners,
                                               const Point<3>& target) {
  TetrahedraAfter after{corners.size()};
  for (std::size_t i = 0; i < corners.size(); ++i) {
    // Entry i matches corners[i], so a tetrahedron listed with two corners gets two entries with
    // the same origin.
    after.tetrahedra[i] =
        ModifiedTetrahedron{moved_tetrahedron(solid, corners[i], target), corners[i].polyhedron_id};
  }
  return after;
}

bool are_moved_corners_positive(const TetrahedralSolid<3>& solid, const MovedCorners& corners,
                                const Point<3>& target) {
  for (const PolyhedronVertex& corner : corners) {
    // A flat tetrahedron is rejected like an inverted one; an empty list gives true.
    if (!is_positive(moved_tetrahedron(solid, corner, target))) {
      return false;
    }
  }
  return true;
}

}  // namespace talvo::internal
