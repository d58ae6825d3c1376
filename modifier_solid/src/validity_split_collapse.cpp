/*
 * Decides whether split-collapse operations may be applied, by predicting their result and leaving
 * the solid unchanged. Each check joins a geometric test, that the predicted tetrahedra are
 * positive, with topological tests on vertex ids, and stops at the first failure. The edge and
 * facet versions build a full prediction, while the double split works straight from a list of
 * moved corners.
 */
#include <algorithm>
#include <array>

#include "talvo/modifier_solid/tetrahedra_after.h"
#include "talvo/modifier_solid/topological_invalidities.h"
#include "talvo/modifier_solid/validity.h"
#include "validity_internal.h"

namespace talvo {
namespace {

// New tetrahedra first, then reshaped ones; the topological test runs last.
template <typename Prediction>
bool are_split_collapse_tetrahedra_positive(const Prediction& after) {
  // An empty list counts as positive, so this test alone does not reject a prediction without
  // tetrahedra. The topological tests of the callers still run in that case.
  return internal::are_all_positive(after.tetrahedra) &&
         internal::are_all_positive(after.modified_tetrahedra);
}

}  // namespace

bool is_split_collapse_edge_valid(const TetrahedralSolid<3>& solid,
                                  const PolyhedronFacetEdge& edge, index_t apex) {
  return are_split_collapse_tetrahedra_positive(
             tetrahedra_after_split_collapse_edge(solid, edge, apex)) &&
         !internal::split_collapse_edge_breaks_sphere(solid, edge, apex) &&
         internal::split_collapse_edge_keeps_closed_surface(solid, edge, apex);
}

bool is_split_collapse_edge_valid(const TetrahedralSolid<3>& solid,
                                  const PolyhedronFacetEdge& edge, index_t apex,
                                  const Point<3>& point) {
  // The given point affects only the positive test. The two topological tests depend on the edge
  // and the apex alone, so they match those of the overload without a point.
  return are_split_collapse_tetrahedra_positive(
             tetrahedra_after_split_collapse_edge(solid, edge, apex, point)) &&
         !internal::split_collapse_edge_breaks_sphere(solid, edge, apex) &&
         internal::split_collapse_edge_keeps_closed_surface(solid, edge, apex);
}

bool is_split_collapse_facet_valid(const TetrahedralSolid<3>& solid,
                                   const PolyhedronFacet& facet) {
  return are_split_collapse_tetrahedra_positive(
             tetrahedra_after_split_collapse_facet(solid, facet)) &&
         !internal::split_collapse_facet_breaks_sphere(solid, facet) &&
         !internal::are_facet_apexes_joined(solid, facet);
}

bool is_split_collapse_facet_valid(const TetrahedralSolid<3>& solid,
                                   const PolyhedronFacet& facet, const Point<3>& point) {
  return are_split_collapse_tetrahedra_positive(
             tetrahedra_after_split_collapse_facet(solid, facet, point)) &&
         !internal::split_collapse_facet_breaks_sphere(solid, facet) &&
         !internal::are_facet_apexes_joined(solid, facet);
}

bool is_split_split_collapse_valid(const TetrahedralSolid<3>& solid,
                                   const PolyhedronFacetEdge& edge0,
                                   const PolyhedronFacetEdge& edge1, const Point<3>& point) {
  std::array<index_t, 2> vertices0 = solid.polyhedron_facet_edge_vertices(edge0);
  std::array<index_t, 2> vertices1 = solid.polyhedron_facet_edge_vertices(edge1);
  // The same edge twice: its first split removes it, so the second has nothing to split.
  std::sort(vertices0.begin(), vertices0.end());
  std::sort(vertices1.begin(), vertices1.end());
  // Sorting makes the comparison independent of direction: (5, 2) and (2, 5) both become (2, 5).
  if (vertices0 == vertices1) {
    return false;
  }
  const detail::SplitSplitCollapsePolyhedra touched =
      detail::split_split_collapse_polyhedra(solid, edge0, edge1);
  // The vertices are read from the solid again because the local copies were sorted for the
  // comparison and may have lost the edge's own order.
  const internal::MovedCorners corners = internal::split_split_collapse_corners(
      solid, solid.polyhedron_facet_edge_vertices(edge0),
      solid.polyhedron_facet_edge_vertices(edge1), touched.polyhedra, touched.common_position);
  // The position indexes the polyhedra list of the same touched record, so the two must be passed
  // together. The corners are tested first, and the surface is built only when all of them stay
  // positive at the given point.
  return internal::are_moved_corners_positive(solid, corners, point) &&
         internal::split_split_collapse_keeps_surface(solid, edge0, edge1, touched.polyhedra,
                                                      touched.common_position);
}

}  // namespace talvo
