/*
 * Reads the border facets around vertices to tell which vertices lie on the border and whether one
 * can slide within a single plane.
 */
#include <optional>
#include <vector>

#include "remesh_pass.h"

namespace talvo::internal {

BorderPlane border_plane(const TetrahedralSolid<3>& solid, index_t vertex) {
  BorderPlane plane;
  for (const PolyhedronVertex& around : solid.polyhedra_around_vertex(vertex)) {
    for (const PolyhedronFacet& facet : solid.polyhedron_facets_on_border(around.polyhedron_id)) {
      if (facet.facet_id == around.vertex_id) {
        continue;  // the facet opposite the vertex does not hold it
      }
      const std::optional<Vector<3>> normal = solid.polyhedron_facet_normal(facet);
      if (!normal) {
        plane.movable = false;
        return plane;
      }
      // The first border facet sets the reference normal. The dot product test is needed because
      // opposite normals also have a zero cross product.
      if (!plane.normal) {
        plane.normal = normal;
      } else if (plane.normal->cross(*normal).length() > 1e-12 || plane.normal->dot(*normal) < 0) {
        plane.movable = false;
        return plane;
      }
    }
  }
  // An inner vertex meets no border facet, gets no normal and so comes out as not movable.
  plane.movable = plane.normal.has_value();
  return plane;
}

std::vector<bool> border_vertices(const TetrahedralSolid<3>& solid) {
  std::vector<bool> on_border(solid.nb_vertices(), false);
  for (index_t t = 0; t < solid.nb_polyhedra(); ++t) {
    for (const PolyhedronFacet& facet : solid.polyhedron_facets_on_border(t)) {
      for (const index_t v : solid.polyhedron_facet_vertices(facet)) {
        on_border[v] = true;
      }
    }
  }
  return on_border;
}

}  // namespace talvo::internal
