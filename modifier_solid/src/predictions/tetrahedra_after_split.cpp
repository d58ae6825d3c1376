/*
 * Predicts the pieces made by splitting a tetrahedron, a facet or an edge at a point, leaving the
 * solid untouched. Each piece is an original tetrahedron with one corner replaced by the point, so
 * facet and edge splits reduce to a list of corners handed to the shared record code. That list
 * fixes the order of the record.
 */
#include "core/argument_checks.h"
#include "talvo/modifier_solid/tetrahedra_after.h"
#include "predictions/tetrahedra_after_internal.h"

namespace talvo {
namespace internal {
namespace {

void append_facet_side_corners(const PolyhedronFacet& facet, MovedCorners& corners) {
  // The local vertex numbered like the facet is the one opposite to it, and the shift starts at 1
  // to leave it out: facet 2 gives corners 3, 0, 1. Moving that vertex onto the facet would give a
  // flat tetrahedron, not a piece.
  for (local_index_t shift = 1; shift <= 3; ++shift) {
    corners.emplace_back(facet.polyhedron_id,
                         static_cast<local_index_t>((facet.facet_id + shift) % 4));
  }
}

}  // namespace

MovedCorners split_facet_corners(const TetrahedralSolid<3>& solid, const PolyhedronFacet& facet) {
  MovedCorners corners;
  append_facet_side_corners(facet, corners);
  // An inner facet gives 6 corners, the 3 of the given side first; a border facet stops at 3.
  if (const std::optional<PolyhedronFacet> adjacent = solid.polyhedron_adjacent_facet(facet)) {
    append_facet_side_corners(*adjacent, corners);
  }
  return corners;
}

MovedCorners split_edge_corners(const TetrahedralSolid<3>& solid,
                                const std::array<index_t, 2>& edge,
                                absl::Span<const index_t> around) {
  MovedCorners corners;
  for (const index_t tetrahedron : around) {
    // Moving one end of the edge to the point gives the half that keeps the other end, so n
    // tetrahedra give 2n entries, edge[0]'s corner before edge[1]'s. `value()` throws if a
    // tetrahedron of `around` lacks an end of the edge.
    corners.emplace_back(tetrahedron, solid.vertex_in_polyhedron(tetrahedron, edge[0]).value());
    corners.emplace_back(tetrahedron, solid.vertex_in_polyhedron(tetrahedron, edge[1]).value());
  }
  return corners;
}

}  // namespace internal

std::array<Tetrahedron, 4> tetrahedra_after_split_tetrahedron(const TetrahedralSolid<3>& solid,
                                                              index_t tetrahedron,
                                                              const Point<3>& point) {
  internal::check_tetrahedron(solid, tetrahedron, "[tetrahedra_after_split_tetrahedron]");
  internal::check_point(point, "[tetrahedra_after_split_tetrahedron]");
  const Tetrahedron original = solid.tetrahedron(tetrahedron);
  // Four copies are taken because a piece keeps three of the original corners; piece i loses
  // vertex i and therefore keeps the facet opposite to it.
  std::array<Tetrahedron, 4> pieces{original, original, original, original};
  for (local_index_t i = 0; i < 4; ++i) {
    pieces[i].set_point(i, point);
  }
  return pieces;
}

TetrahedraAfter tetrahedra_after_split_facet(const TetrahedralSolid<3>& solid,
                                             const PolyhedronFacet& facet, const Point<3>& point) {
  internal::check_polyhedron_facet(solid, facet, "[tetrahedra_after_split_facet]");
  internal::check_point(point, "[tetrahedra_after_split_facet]");
  return internal::tetrahedra_after_moved_corners(
      solid, internal::split_facet_corners(solid, facet), point);
}

TetrahedraAfter tetrahedra_after_split_facet(const TetrahedralSolid<3>& solid, index_t facet_id,
                                             const Point<3>& point) {
  internal::check_store_facet(solid, facet_id, "[tetrahedra_after_split_facet]");
  internal::check_point(point, "[tetrahedra_after_split_facet]");
  const auto vertices = solid.facets().facet_vertices(facet_id);
  // The lookup picks one side of the stored facet, and that side's pieces come first in the
  // record. The checks above run before it because the facet's vertices are read from the store.
  return tetrahedra_after_split_facet(solid, solid.polyhedron_facet_from_vertices(vertices).value(),
                                      point);
}

TetrahedraAfter tetrahedra_after_split_edge(const TetrahedralSolid<3>& solid,
                                            const PolyhedronFacetEdge& edge,
                                            const Point<3>& point) {
  internal::check_polyhedron_facet_edge(solid, edge, "[tetrahedra_after_split_edge]");
  internal::check_point(point, "[tetrahedra_after_split_edge]");
  // The corners are given by the edge's vertices, not its local position, since that position
  // differs from one tetrahedron around it to the next.
  return internal::tetrahedra_after_moved_corners(
      solid,
      internal::split_edge_corners(solid, solid.polyhedron_facet_edge_vertices(edge),
                                   solid.polyhedra_around_edge(edge)),
      point);
}

TetrahedraAfter tetrahedra_after_split_edge(const TetrahedralSolid<3>& solid, index_t edge_id,
                                            const Point<3>& point) {
  internal::check_store_edge(solid, edge_id, "[tetrahedra_after_split_edge]");
  internal::check_point(point, "[tetrahedra_after_split_edge]");
  const std::array<index_t, 2> vertices = solid.edges().edge_vertices(edge_id);
  // A stored edge has no tetrahedron to start from, so the walk around it begins from its two
  // vertices.
  return internal::tetrahedra_after_moved_corners(
      solid, internal::split_edge_corners(solid, vertices, solid.polyhedra_around_edge(vertices)),
      point);
}

}  // namespace talvo
