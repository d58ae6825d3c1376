/*
 * Predicts the tetrahedra left after collapsing an edge, either onto one of its ends or onto a
 * free point. A neighbourhood gathers the tetrahedra around both ends, a corner list picks those
 * that survive with a moved vertex, and the prediction then places these corners at the target
 * point. Tetrahedra around both ends hold the edge and vanish, so they never enter the list.
 */
#include "talvo/modifier_solid/tetrahedra_after.h"
#include "tetrahedra_after_internal.h"

namespace talvo {
namespace internal {

CollapseNeighbourhood collapse_neighbourhood(const TetrahedralSolid<3>& solid,
                                             const std::array<index_t, 2>& edge) {
  CollapseNeighbourhood neighbourhood{
      edge, {solid.polyhedra_around_vertex(edge[0]), solid.polyhedra_around_vertex(edge[1])}, {}};
  for (std::size_t k = 0; k < 2; ++k) {
    // The sorted lists serve the membership tests, while around keeps the local vertex index of
    // each entry. Slot k belongs to edge[k] in both, which the kept and 1 - kept indexing below
    // relies on.
    neighbourhood.polyhedra[k] = sorted_polyhedra(neighbourhood.around[k]);
  }
  return neighbourhood;
}

// The value of kept must be 0 or 1, since 1 - kept selects the end that moves. If end 0 has
// tetrahedra 4, 7, 9 and end 1 has 7, 9, 12, keeping end 0 gives one corner, in 12: 7 and 9 hold
// both ends, and 4 does not change.
MovedCorners collapse_onto_vertex_corners(const CollapseNeighbourhood& neighbourhood,
                                          unsigned char kept) {
  MovedCorners corners;
  for (const PolyhedronVertex& entry : neighbourhood.around[1 - kept]) {
    if (!contains_polyhedron(neighbourhood.polyhedra[kept], entry.polyhedron_id)) {
      corners.push_back(entry);
    }
  }
  return corners;
}

// Both ends move here, so the survivors of each are listed. With 4, 7, 9 around one end and 7, 9,
// 12 around the other, the corners are in 4 and 12. A tetrahedron found around both ends is
// skipped in both passes, so none is listed with two moved corners.
MovedCorners collapse_onto_point_corners(const CollapseNeighbourhood& neighbourhood) {
  MovedCorners corners;
  for (std::size_t k = 0; k < 2; ++k) {
    for (const PolyhedronVertex& entry : neighbourhood.around[k]) {
      if (!contains_polyhedron(neighbourhood.polyhedra[1 - k], entry.polyhedron_id)) {
        corners.push_back(entry);
      }
    }
  }
  return corners;
}

}  // namespace internal

TetrahedraAfter tetrahedra_after_collapse_edge(const TetrahedralSolid<3>& solid,
                                               const PolyhedronFacetEdge& edge,
                                               unsigned char kept) {
  const std::array<index_t, 2> vertices = solid.polyhedron_facet_edge_vertices(edge);
  return internal::tetrahedra_after_moved_corners(
      solid,
      internal::collapse_onto_vertex_corners(internal::collapse_neighbourhood(solid, vertices), kept),
      solid.point(vertices[kept]));
}

// Here kept follows the vertex order stored for edge_id, while the overload above follows the
// order of the facet edge. A caller changing from one to the other must check which end it means.
TetrahedraAfter tetrahedra_after_collapse_edge(const TetrahedralSolid<3>& solid, index_t edge_id,
                                               unsigned char kept) {
  const std::array<index_t, 2> vertices = solid.edges().edge_vertices(edge_id);
  return internal::tetrahedra_after_moved_corners(
      solid,
      internal::collapse_onto_vertex_corners(internal::collapse_neighbourhood(solid, vertices), kept),
      solid.point(vertices[kept]));
}

TetrahedraAfter tetrahedra_after_collapse_edge(const TetrahedralSolid<3>& solid,
                                               const PolyhedronFacetEdge& edge,
                                               const Point<3>& point) {
  return internal::tetrahedra_after_moved_corners(
      solid,
      internal::collapse_onto_point_corners(
          internal::collapse_neighbourhood(solid, solid.polyhedron_facet_edge_vertices(edge))),
      point);
}

TetrahedraAfter tetrahedra_after_collapse_edge(const TetrahedralSolid<3>& solid, index_t edge_id,
                                               const Point<3>& point) {
  return internal::tetrahedra_after_moved_corners(
      solid, internal::collapse_onto_point_corners(
                 internal::collapse_neighbourhood(solid, solid.edges().edge_vertices(edge_id))),
      point);
}

}  // namespace talvo
