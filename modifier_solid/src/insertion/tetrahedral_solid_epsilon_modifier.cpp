/*
 * Inserts points into a tetrahedral solid, but reuses an existing vertex when the point falls on
 * one. Each insertion checks its arguments, looks for a vertex of the target element to snap to,
 * and splits the element only when there is none. Tetrahedra and facets rely on
 * `snapping_detection`, while edges compare distances with their own threshold. After a snap no
 * split runs, and the returned info carries just the reused vertex.
 */
#include "talvo/modifier_solid/tetrahedral_solid_epsilon_modifier.h"

#include <array>
#include <optional>

#include "core/argument_checks.h"
#include "talvo/geometry/distances.h"
#include "talvo/modifier_solid/snapping_detection.h"

namespace talvo {
namespace {

// An edge insertion snaps when the point is strictly closer than this to an edge end.
constexpr double EDGE_SNAPPING_DISTANCE = 1e-6;

// Only `vertex` is filled in. The other fields keep their default values, so a caller must not
// expect new tetrahedra to be described after a snap.
SplitInfo snapped_split(index_t vertex) {
  SplitInfo info;
  info.vertex = vertex;
  return info;
}

}  // namespace

TetrahedralSolidEpsilonModifier::TetrahedralSolidEpsilonModifier(
    const TetrahedralSolid<3>& solid, TetrahedralSolidBuilder<3>& builder)
    : TetrahedralSolidModifier(solid, builder) {}

TetrahedralSolidEpsilonModifier::TetrahedralSolidEpsilonModifier(
    TetrahedralSolidEpsilonModifier&& other) noexcept = default;

TetrahedralSolidEpsilonModifier& TetrahedralSolidEpsilonModifier::operator=(
    TetrahedralSolidEpsilonModifier&& other) noexcept = default;

TetrahedralSolidEpsilonModifier::~TetrahedralSolidEpsilonModifier() = default;

SplitInfo TetrahedralSolidEpsilonModifier::insert_point_in_tetrahedron(index_t tetrahedron,
                                                                       const Point<3>& point) {
  // The checks come first because both the snapping test and the split read the solid through
  // these arguments.
  internal::check_active_tetrahedron(
      *this, tetrahedron, "[TetrahedralSolidEpsilonModifier::insert_point_in_tetrahedron]");
  internal::check_point(point, "[TetrahedralSolidEpsilonModifier::insert_point_in_tetrahedron]");
  if (const std::optional<local_index_t> local =
          detail::snapping_detection<3>(solid(), tetrahedron, point)) {
    return snapped_split(solid().polyhedron_vertex({tetrahedron, *local}));
  }
  return split_tetrahedron(tetrahedron, point);
}

SplitInfo TetrahedralSolidEpsilonModifier::insert_point_on_facet(const PolyhedronFacet& facet,
                                                                 const Point<3>& point) {
  internal::check_active_polyhedron_facet(
      *this, facet, "[TetrahedralSolidEpsilonModifier::insert_point_on_facet]");
  internal::check_point(point, "[TetrahedralSolidEpsilonModifier::insert_point_on_facet]");
  if (const std::optional<local_index_t> local =
          detail::snapping_detection<3>(solid(), facet, point)) {
    // The local index counts within the facet, so it is resolved through the facet: 1 means the
    // facet's second vertex, which need not be vertex 1 of the tetrahedron.
    return snapped_split(solid().polyhedron_facet_vertex({facet, *local}));
  }
  SplitFacetInfo split = split_facet(facet, point);
  // The cast moves out the `SplitInfo` part of the result; whatever `SplitFacetInfo` holds beyond
  // it is dropped.
  return static_cast<SplitInfo&&>(split);
}

SplitEdgeInfo TetrahedralSolidEpsilonModifier::insert_point_on_edge(index_t edge,
                                                                    const Point<3>& point) {
  internal::check_store_edge(solid(), edge,
                             "[TetrahedralSolidEpsilonModifier::insert_point_on_edge]");
  internal::check_point(point, "[TetrahedralSolidEpsilonModifier::insert_point_on_edge]");
  const std::array<index_t, 2> vertices = solid().edges().edge_vertices(edge);
  for (const index_t vertex : vertices) {
    // The comparison is strict: a point at exactly 1e-6 from an end still splits the edge. The
    // first end close enough wins, even if the other is nearer: at 0.9e-6 from the first and
    // 0.6e-6 from the second, the first is returned.
    if (point_point_distance(point, solid().point(vertex)) < EDGE_SNAPPING_DISTANCE) {
      SplitEdgeInfo info;
      info.vertex = vertex;
      return info;
    }
  }
  return split_edge(edge, point);
}

SplitEdgeInfo TetrahedralSolidEpsilonModifier::insert_point_on_edge(const PolyhedronFacetEdge& edge,
                                                                    const Point<3>& point) {
  internal::check_active_polyhedron_facet_edge(
      *this, edge, "[TetrahedralSolidEpsilonModifier::insert_point_on_edge]");
  internal::check_point(point, "[TetrahedralSolidEpsilonModifier::insert_point_on_edge]");
  // The facet edge is translated to its index in the solid's edge store, so the edge must be
  // present there. The overload taking an index then does the snapping and the split, which keeps
  // a single threshold for both.
  const index_t solid_edge =
      solid().edges().edge_from_vertices(solid().polyhedron_facet_edge_vertices(edge)).value();
  return insert_point_on_edge(solid_edge, point);
}

}  // namespace talvo
