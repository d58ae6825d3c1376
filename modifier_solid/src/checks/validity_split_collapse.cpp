/*
 * Answers, without changing the solid, whether a split-collapse of an edge or facet, or two edge
 * splits followed by a collapse, would leave a usable mesh. Each public function passes its
 * arguments to the checks first, then tests that the resulting tetrahedra are positive, then tests
 * the topology, and stops at the first failure. Both edge overloads share one helper that works
 * from a swap plan, while the facet overloads build the predicted tetrahedra and test those. The
 * overloads taking a point test the geometry with the final vertex placed there.
 */
#include <algorithm>
#include <array>

#include "core/argument_checks.h"
#include "talvo/modifier_solid/tetrahedra_after.h"
#include "talvo/modifier_solid/topological_invalidities.h"
#include "talvo/modifier_solid/validity.h"
#include "checks/topological_internal.h"
#include "checks/validity_internal.h"

namespace talvo {
namespace {

// New tetrahedra first, then reshaped ones; the topological test runs last.
template <typename Prediction>
bool are_split_collapse_tetrahedra_positive(const Prediction& after) {
  return internal::are_all_positive(after.tetrahedra) &&
         internal::are_all_positive(after.modified_tetrahedra);
}

// Computes and tests one tetrahedron at a time, so a rejected one spares the rest of the fan. A
// fan of size 0 passes: the swap validity test rejects an empty fan, but here emptiness alone is
// no reason to refuse.
bool is_fan_positive(const internal::SwapEdgeFan& fan) {
  for (std::size_t j = 0; j < fan.size(); ++j) {
    if (!internal::is_positive(fan[j])) {
      return false;
    }
  }
  return true;
}

// With `stays`, the point handed over must be the apex's current position, because the tetrahedra
// off the shell are then not tested.
enum class ApexMove { stays, moves_to_point };

// The prediction's tests without building it: the halves of the shell fanned out from the apex
// (none for an impossible plan), then, when the apex moves to `point`, its tetrahedra off the
// shell; the topological tests last. The shell and the apex's star are walked once for all.
bool is_split_collapse_edge_valid_at(const TetrahedralSolid<3>& solid,
                                     const PolyhedronFacetEdge& edge, index_t apex,
                                     const Point<3>& point, ApexMove move) {
  const internal::SwapEdgePlan plan = internal::plan_swap_edge(solid, edge, apex);
  // An impossible plan does not reject the operation, as it would for a swap: it skips the fan,
  // and the remaining tests decide.
  if (plan.possible && !is_fan_positive(internal::SwapEdgeFan{
                           solid, plan, point, internal::FanPairs::around_edge})) {
    return false;
  }
  const PolyhedraAroundVertex star = solid.polyhedra_around_vertex(apex);
  // When the apex stays, tetrahedra off the shell keep all their corners and so their sign. When
  // it moves, each one holding it changes shape and may flip, even though the fan itself is
  // positive.
  if (move == ApexMove::moves_to_point &&
      !internal::are_moved_corners_positive(
          solid, internal::corners_off_shell(star, plan.around), point)) {
    return false;
  }
  return !internal::split_collapse_edge_breaks_sphere(solid, plan.edge, apex, plan.around) &&
         internal::split_collapse_edge_keeps_closed_surface(solid, plan.edge, plan.around, star,
                                                            apex);
}

}  // namespace

bool is_split_collapse_edge_valid(const TetrahedralSolid<3>& solid,
                                  const PolyhedronFacetEdge& edge, index_t apex) {
  internal::check_polyhedron_facet_edge(solid, edge, "[is_split_collapse_edge_valid]");
  internal::check_vertex(solid, apex, "[is_split_collapse_edge_valid]");
  // The apex's own position serves as the point, so the fan is measured from where the apex
  // already is.
  return is_split_collapse_edge_valid_at(solid, edge, apex, solid.point(apex), ApexMove::stays);
}

bool is_split_collapse_edge_valid(const TetrahedralSolid<3>& solid,
                                  const PolyhedronFacetEdge& edge, index_t apex,
                                  const Point<3>& point) {
  internal::check_polyhedron_facet_edge(solid, edge, "[is_split_collapse_edge_valid]");
  internal::check_vertex(solid, apex, "[is_split_collapse_edge_valid]");
  internal::check_point(point, "[is_split_collapse_edge_valid]");
  return is_split_collapse_edge_valid_at(solid, edge, apex, point, ApexMove::moves_to_point);
}

bool is_split_collapse_facet_valid(const TetrahedralSolid<3>& solid,
                                   const PolyhedronFacet& facet) {
  internal::check_polyhedron_facet(solid, facet, "[is_split_collapse_facet_valid]");
  // The prediction covers geometry alone. Positive tetrahedra can still be glued together wrongly,
  // hence the two topological tests on the solid as it stands before the operation.
  return are_split_collapse_tetrahedra_positive(
             tetrahedra_after_split_collapse_facet(solid, facet)) &&
         !internal::split_collapse_facet_breaks_sphere(solid, facet) &&
         !internal::are_facet_apexes_joined(solid, facet);
}

bool is_split_collapse_facet_valid(const TetrahedralSolid<3>& solid,
                                   const PolyhedronFacet& facet, const Point<3>& point) {
  internal::check_polyhedron_facet(solid, facet, "[is_split_collapse_facet_valid]");
  internal::check_point(point, "[is_split_collapse_facet_valid]");
  // `point` affects the predicted tetrahedra and nothing else here: the two topological tests take
  // the solid and the facet, so they answer as in the overload without a point.
  return are_split_collapse_tetrahedra_positive(
             tetrahedra_after_split_collapse_facet(solid, facet, point)) &&
         !internal::split_collapse_facet_breaks_sphere(solid, facet) &&
         !internal::are_facet_apexes_joined(solid, facet);
}

bool is_split_split_collapse_valid(const TetrahedralSolid<3>& solid,
                                   const PolyhedronFacetEdge& edge0,
                                   const PolyhedronFacetEdge& edge1, const Point<3>& point) {
  internal::check_polyhedron_facet_edge(solid, edge0, "[is_split_split_collapse_valid]");
  internal::check_polyhedron_facet_edge(solid, edge1, "[is_split_split_collapse_valid]");
  internal::check_point(point, "[is_split_split_collapse_valid]");
  // One edge can be named through different tetrahedra or facets, so the test compares end
  // vertices rather than descriptors. Sorting removes direction: (7, 3) and (3, 7) both become (3,
  // 7) and compare equal.
  std::array<index_t, 2> vertices0 = solid.polyhedron_facet_edge_vertices(edge0);
  std::array<index_t, 2> vertices1 = solid.polyhedron_facet_edge_vertices(edge1);
  // The same edge twice: its first split removes it, so the second has nothing to split.
  std::sort(vertices0.begin(), vertices0.end());
  std::sort(vertices1.begin(), vertices1.end());
  if (vertices0 == vertices1) {
    return false;
  }
  const detail::SplitSplitCollapsePolyhedra touched =
      detail::split_split_collapse_polyhedra(solid, edge0, edge1);
  // The end vertices are fetched again because the local arrays were sorted for the comparison and
  // may no longer have the order the solid gives them.
  const internal::MovedCorners corners = internal::split_split_collapse_corners(
      solid, solid.polyhedron_facet_edge_vertices(edge0),
      solid.polyhedron_facet_edge_vertices(edge1), touched.polyhedra, touched.common_position);
  // Both tests take the same touched polyhedra and common position, so geometry and surface are
  // judged on the same set.
  return internal::are_moved_corners_positive(solid, corners, point) &&
         internal::split_split_collapse_keeps_surface(solid, edge0, edge1, touched.polyhedra,
                                                      touched.common_position);
}

}  // namespace talvo
