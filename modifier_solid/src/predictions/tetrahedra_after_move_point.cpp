/*
 * Predicts the effect of moving a vertex: the tetrahedra of its star are recorded with that corner
 * at the new point.
 */
#include "core/argument_checks.h"
#include "talvo/modifier_solid/tetrahedra_after.h"
#include "predictions/tetrahedra_after_internal.h"

namespace talvo {
namespace internal {

MovedCorners move_point_corners(const TetrahedralSolid<3>& solid, index_t vertex) {
  const auto around = solid.polyhedra_around_vertex(vertex);
  // No entry is filtered out, since a move removes no tetrahedron; the record follows the star's
  // order.
  return MovedCorners(around.begin(), around.end());
}

}  // namespace internal

TetrahedraAfter tetrahedra_after_move_point(const TetrahedralSolid<3>& solid, index_t vertex,
                                            const Point<3>& point) {
  internal::check_vertex(solid, vertex, "[tetrahedra_after_move_point]");
  internal::check_point(point, "[tetrahedra_after_move_point]");
  return internal::tetrahedra_after_moved_corners(
      solid, internal::move_point_corners(solid, vertex), point);
}

}  // namespace talvo
