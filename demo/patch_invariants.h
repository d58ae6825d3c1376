// The invariants of a triangle cut, measured on the solid: the patch area and flatness, and
// whether each side edge lies in exactly one patch facet and every other patch edge in two.
// Shared by the demo's patch cut pass and the patch cut benchmark.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

#include "talvo/cutter_solid/cut_along_patch.h"
#include "talvo/geometry/distances.h"
#include "talvo/geometry/measures.h"
#include "talvo/mesh/tetrahedral_solid.h"
#include "talvo/modifier_solid/tetrahedral_solid_modifier.h"

namespace talvo::demo {

struct PatchInvariants {
  // Sum of the patch facets' areas projected onto the triangle's plane. The patch vertices may lie
  // up to 1e-6 off the plane, which tilts the facets through them: their own areas then exceed
  // the triangle's by more than round-off (2e-9 relative through a vertex 9e-7 off the plane,
  // among side vertices 2e-5 from it). Projected, they tile the triangle exactly, and an
  // overlap or a fold would count twice.
  double area{0};
  // Largest distance of a patch vertex to the triangle's plane.
  double farthest{0};
  // Patch edges in a wrong number of patch facets, and side edges in none.
  index_t wrong_edges{0};
  // Edges shorter than 1e-6 left by refused collapses (sides and patch).
  index_t degenerate_edges{0};

  bool hold(double triangle_area) const {
    return std::abs(area - triangle_area) <= 1e-9 * triangle_area && farthest <= 1e-6 &&
           wrong_edges == 0 && degenerate_edges == 0;
  }
};

inline PatchInvariants measure_patch(const TetrahedralSolid<3>& solid,
                                     const TetrahedralSolidModifier& modifier,
                                     const CutAlongTriangleInfo& cut, const Plane& plane) {
  using VertexPair = std::array<index_t, 2>;
  const auto ordered = [](index_t a, index_t b) {
    return a < b ? VertexPair{a, b} : VertexPair{b, a};
  };
  PatchInvariants invariants;
  invariants.degenerate_edges = static_cast<index_t>(cut.patch.degenerate_edges.size());
  for (const CutAlongPathInfo& side : cut.sides) {
    invariants.degenerate_edges += static_cast<index_t>(side.degenerate_edges.size());
  }
  std::map<VertexPair, int> facets_on_edge;
  for (const MultiMapping<index_t>& facet : cut.patch.patch_facets) {
    const PolyhedronFacetVertices v = solid.facets().facet_vertices(facet.new_element);
    const Vector<3> side0{solid.point(v[0]), solid.point(v[1])};
    const Vector<3> side1{solid.point(v[0]), solid.point(v[2])};
    invariants.area += std::abs(side0.cross(side1).dot(plane.normal())) / 2;
    for (local_index_t i = 0; i < 3; ++i) {
      invariants.farthest =
          std::max(invariants.farthest, point_plane_distance(solid.point(v[i]), plane));
      ++facets_on_edge[ordered(v[i], v[(i + 1) % 3])];
    }
  }
  std::map<VertexPair, bool> side_edges;
  for (const CutAlongPathInfo& side : cut.sides) {
    for (const CutPathEdge& edge : side.path_edges) {
      const std::array<index_t, 2> ends = solid.edges().edge_vertices(edge.edge);
      const std::optional<index_t> a = modifier.updated_vertex(ends[0]);
      const std::optional<index_t> b = modifier.updated_vertex(ends[1]);
      if (a && b && *a != *b) {
        side_edges[ordered(*a, *b)] = true;
      }
    }
  }
  for (const auto& [edge, count] : facets_on_edge) {
    invariants.wrong_edges += count != (side_edges.count(edge) ? 1 : 2);
  }
  for (const auto& [edge, unused] : side_edges) {
    invariants.wrong_edges += facets_on_edge.count(edge) ? 0 : 1;
  }
  return invariants;
}

}  // namespace talvo::demo
