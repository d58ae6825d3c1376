/*
 * Finds T-shapes in a tetrahedral solid: a vertex that lies, within a small absolute tolerance, on
 * a facet or an edge it is not part of. The search covers the tetrahedra incident to the given
 * facet or edge, so a close vertex of a farther tetrahedron is not reported. Both searches leave
 * the solid unchanged and return at the first hit, or an empty optional when there is none.
 */
#include "talvo/modifier_solid/tshape.h"

#include <absl/container/inlined_vector.h>

#include <algorithm>

#include "core/argument_checks.h"
#include "talvo/geometry/basic_objects.h"
#include "talvo/geometry/distances.h"

namespace talvo {
namespace {

// Distance under which a vertex lies on the facet or edge it does not belong to.
constexpr double TSHAPE_DISTANCE = 1e-6;

// The local vertex of `tetrahedron` off the facet that lies on the facet's triangle, if any.
std::optional<local_index_t> apex_on_triangle(const TetrahedralSolid<3>& solid,
                                              index_t tetrahedron,
                                              const absl::InlinedVector<index_t, 3>& facet_vertices,
                                              const Triangle<3>& triangle) {
  for (local_index_t local = 0; local < 4; ++local) {
    const index_t vertex = solid.polyhedron_vertex({tetrahedron, local});
    // The facet's own corners are at distance zero from the triangle and would pass the test
    // below, so they are skipped by vertex index.
    if (std::find(facet_vertices.begin(), facet_vertices.end(), vertex) != facet_vertices.end()) {
      continue;
    }
    if (point_triangle_distance(solid.point(vertex), triangle) <= TSHAPE_DISTANCE) {
      return local;
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<PolyhedronVertex> facet_tshape_apex(const TetrahedralSolid<3>& solid,
                                                  const PolyhedronFacet& facet) {
  internal::check_polyhedron_facet(solid, facet, "[facet_tshape_apex]");
  const Triangle<3> triangle = solid.triangle(facet);
  const auto facet_vertices = solid.polyhedron_facet_vertices(facet);
  // The facet's own tetrahedron is tried first, so it wins when the vertices on both sides lie on
  // the triangle. A border facet has no second side to try.
  if (const auto apex = apex_on_triangle(solid, facet.polyhedron_id, facet_vertices, triangle)) {
    return PolyhedronVertex{facet.polyhedron_id, *apex};
  }
  if (const std::optional<index_t> adjacent = solid.polyhedron_adjacent(facet)) {
    if (const auto apex = apex_on_triangle(solid, *adjacent, facet_vertices, triangle)) {
      return PolyhedronVertex{*adjacent, *apex};
    }
  }
  return std::nullopt;
}

std::optional<SolidEdgeTShape> edge_tshape_apex(const TetrahedralSolid<3>& solid,
                                                const PolyhedronFacetEdge& edge) {
  internal::check_polyhedron_facet_edge(solid, edge, "[edge_tshape_apex]");
  const std::array<index_t, 2> vertices = solid.polyhedron_facet_edge_vertices(edge);
  const Segment<3> segment{solid.point(vertices[0]), solid.point(vertices[1])};
  for (const index_t tetrahedron : solid.polyhedra_around_edge(edge)) {
    local_index_t apex = NO_LID;
    local_index_t opposite = NO_LID;
    for (local_index_t local = 0; local < 4; ++local) {
      const index_t vertex = solid.polyhedron_vertex({tetrahedron, local});
      if (vertex == vertices[0] || vertex == vertices[1]) {
        continue;
      }
      // With distances 4e-7 and 0.3 for the two vertices off the edge, the first becomes `apex`
      // and the second `opposite`. When both are near, `opposite` keeps NO_LID; when both are far,
      // `apex` does. Either way the tetrahedron is passed over.
      if (point_segment_distance(solid.point(vertex), segment) <= TSHAPE_DISTANCE) {
        apex = local;
      } else {
        opposite = local;
      }
    }
    if (apex != NO_LID && opposite != NO_LID) {
      return SolidEdgeTShape{tetrahedron, apex, opposite};
    }
  }
  return std::nullopt;
}

}  // namespace talvo
