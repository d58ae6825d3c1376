/*
 * Predicts the tetrahedra left once an edge is collapsed, without changing the solid. The stars of
 * the two edge vertices are walked and compared; a tetrahedron in both holds the edge and
 * vanishes, while the others survive with one corner moved. Collapsing onto an end moves the
 * corners of the other end's star, collapsing onto a free point moves those of both stars. The
 * resulting corner list and the target then go to the shared code that builds the record.
 */
#include <algorithm>
#include <cstdint>

#include "core/argument_checks.h"
#include "talvo/modifier_solid/tetrahedra_after.h"
#include "predictions/tetrahedra_after_internal.h"

namespace talvo {
namespace internal {
namespace {

// Flags the entries of each star whose tetrahedron the other star holds, by merging the two
// stars sorted by tetrahedron: one pass instead of a binary search per entry and per use, whose
// branches the processor cannot predict. A walk lists each tetrahedron once.
void flag_tetrahedra_in_both(CollapseNeighbourhood& neighbourhood) {
  constexpr std::uint64_t POSITION_MASK = 0xFFFFFFFFu;
  std::array<absl::InlinedVector<std::uint64_t, 64>, 2> keyed;
  for (std::size_t k = 0; k < 2; ++k) {
    const PolyhedraAroundVertex& around = neighbourhood.around[k];
    keyed[k].reserve(around.size());
    for (std::size_t i = 0; i < around.size(); ++i) {
      // The tetrahedron goes in the high half and its place in the star in the low half:
      // tetrahedron 5 at place 2 gives (5 << 32) | 2. Sorting then orders by tetrahedron, and the
      // place survives so that flags can be written in star order.
      keyed[k].push_back((static_cast<std::uint64_t>(around[i].polyhedron_id) << 32) | i);
    }
    std::sort(keyed[k].begin(), keyed[k].end());
    neighbourhood.in_both[k].assign(around.size(), false);
  }
  std::size_t i = 0;
  std::size_t j = 0;
  // Stars listing tetrahedra (7, 3, 5) and (5, 9, 3) sort to 3, 5, 7 and 3, 5, 9. The matches on 3
  // and 5 set flags (false, true, true) and (true, false, true). Whatever remains when one list
  // runs out has no partner and keeps the false assigned above.
  while (i < keyed[0].size() && j < keyed[1].size()) {
    const std::uint64_t first = keyed[0][i] >> 32;
    const std::uint64_t second = keyed[1][j] >> 32;
    if (first < second) {
      ++i;
    } else if (second < first) {
      ++j;
    } else {
      neighbourhood.in_both[0][keyed[0][i] & POSITION_MASK] = true;
      neighbourhood.in_both[1][keyed[1][j] & POSITION_MASK] = true;
      ++i;
      ++j;
    }
  }
}

}  // namespace

CollapseNeighbourhood collapse_neighbourhood(const TetrahedralSolid<3>& solid,
                                             const std::array<index_t, 2>& edge) {
  // The flags start empty; the call below sizes them to their stars, so it must come before any
  // reader of `in_both`.
  CollapseNeighbourhood neighbourhood{
      edge, {solid.polyhedra_around_vertex(edge[0]), solid.polyhedra_around_vertex(edge[1])}, {}};
  flag_tetrahedra_in_both(neighbourhood);
  return neighbourhood;
}

MovedCorners collapse_onto_vertex_corners(const CollapseNeighbourhood& neighbourhood,
                                          unsigned char kept) {
  // With `kept` 0 the star of edge[1] moves, with 1 that of edge[0]. Another value would index
  // outside the two stars, hence the check_kept calls in the callers. The kept vertex's own
  // tetrahedra do not change shape and are not listed.
  const std::size_t moved = 1 - kept;
  MovedCorners corners;
  for (std::size_t i = 0; i < neighbourhood.around[moved].size(); ++i) {
    if (!neighbourhood.in_both[moved][i]) {
      corners.push_back(neighbourhood.around[moved][i]);
    }
  }
  return corners;
}

MovedCorners collapse_onto_point_corners(const CollapseNeighbourhood& neighbourhood) {
  MovedCorners corners;
  // Both ends move here, so the survivors of edge[0]'s star come first, then those of edge[1]'s.
  // None is listed twice, as a tetrahedron in both stars is left out of both passes.
  for (std::size_t k = 0; k < 2; ++k) {
    for (std::size_t i = 0; i < neighbourhood.around[k].size(); ++i) {
      if (!neighbourhood.in_both[k][i]) {
        corners.push_back(neighbourhood.around[k][i]);
      }
    }
  }
  return corners;
}

}  // namespace internal

TetrahedraAfter tetrahedra_after_collapse_edge(const TetrahedralSolid<3>& solid,
                                               const PolyhedronFacetEdge& edge,
                                               unsigned char kept) {
  // Both checks come before `kept` is used as an index into `vertices` and the stars.
  internal::check_polyhedron_facet_edge(solid, edge, "[tetrahedra_after_collapse_edge]");
  internal::check_kept(kept, "[tetrahedra_after_collapse_edge]");
  const std::array<index_t, 2> vertices = solid.polyhedron_facet_edge_vertices(edge);
  return internal::tetrahedra_after_moved_corners(
      solid,
      internal::collapse_onto_vertex_corners(internal::collapse_neighbourhood(solid, vertices), kept),
      solid.point(vertices[kept]));
}

TetrahedraAfter tetrahedra_after_collapse_edge(const TetrahedralSolid<3>& solid, index_t edge_id,
                                               unsigned char kept) {
  internal::check_store_edge(solid, edge_id, "[tetrahedra_after_collapse_edge]");
  internal::check_kept(kept, "[tetrahedra_after_collapse_edge]");
  // The stored edge gives its two vertices directly, and their stored order decides which end
  // `kept` designates.
  const std::array<index_t, 2> vertices = solid.edges().edge_vertices(edge_id);
  return internal::tetrahedra_after_moved_corners(
      solid,
      internal::collapse_onto_vertex_corners(internal::collapse_neighbourhood(solid, vertices), kept),
      solid.point(vertices[kept]));
}

TetrahedraAfter tetrahedra_after_collapse_edge(const TetrahedralSolid<3>& solid,
                                               const PolyhedronFacetEdge& edge,
                                               const Point<3>& point) {
  internal::check_polyhedron_facet_edge(solid, edge, "[tetrahedra_after_collapse_edge]");
  internal::check_point(point, "[tetrahedra_after_collapse_edge]");
  return internal::tetrahedra_after_moved_corners(
      solid,
      internal::collapse_onto_point_corners(
          internal::collapse_neighbourhood(solid, solid.polyhedron_facet_edge_vertices(edge))),
      point);
}

TetrahedraAfter tetrahedra_after_collapse_edge(const TetrahedralSolid<3>& solid, index_t edge_id,
                                               const Point<3>& point) {
  internal::check_store_edge(solid, edge_id, "[tetrahedra_after_collapse_edge]");
  internal::check_point(point, "[tetrahedra_after_collapse_edge]");
  return internal::tetrahedra_after_moved_corners(
      solid, internal::collapse_onto_point_corners(
                 internal::collapse_neighbourhood(solid, solid.edges().edge_vertices(edge_id))),
      point);
}

}  // namespace talvo
