/*
 * Cuts one triangle into a tetrahedral mesh and checks the result. Three mesh vertices near fixed
 * fractions of the bounding box become the corners, provided that paths between them exist inside
 * the solid. The cut then goes through a modifier that keeps replaced tetrahedra stored until
 * clean, so measurements between the cut and clean filter on the active ones. Patch facets and
 * path edges are read by their indices from the cut, which is why the invariants and the VTK file
 * come before clean. The outcome combines two consistency reports with the patch invariants.
 */
#include "patch_cut_pass.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <fstream>
#include <iostream>
#include <optional>
#include <vector>

#include "demo_support.h"
#include "patch_invariants.h"
#include "talvo/cutter_solid/cut_along_patch.h"
#include "talvo/cutter_solid/solid_path_finder.h"
#include "talvo/geometry/distances.h"
#include "talvo/mesh/tetrahedral_solid_builder.h"
#include "talvo/modifier_solid/tetrahedral_solid_modifier.h"

namespace talvo::demo {
namespace {

// The vertex nearest to the point at fractions `where` of the mesh's bounding box.
index_t vertex_near(const TetrahedralSolid<3>& solid, const std::array<double, 3>& where) {
  // The box grows from vertex 0, so the solid must have at least one vertex.
  Point<3> low = solid.point(0);
  Point<3> high = solid.point(0);
  for (index_t v = 1; v < solid.nb_vertices(); ++v) {
    for (local_index_t i = 0; i < 3; ++i) {
      low.set_value(i, std::min(low.value(i), solid.point(v).value(i)));
      high.set_value(i, std::max(high.value(i), solid.point(v).value(i)));
    }
  }
  Point<3> target;
  for (local_index_t i = 0; i < 3; ++i) {
    // Interpolates along each axis of the box: with low 2, high 12 and a fraction of 0.35, the
    // target coordinate is 2 + 0.35 * 10 = 5.5.
    target.set_value(i, low.value(i) + where[i] * (high.value(i) - low.value(i)));
  }
  index_t nearest = 0;
  for (index_t v = 1; v < solid.nb_vertices(); ++v) {
    // The strict comparison keeps the lowest index when several vertices are equally near, so the
    // choice is repeatable for a given mesh.
    if (point_point_distance(solid.point(v), target) <
        point_point_distance(solid.point(nearest), target)) {
      nearest = v;
    }
  }
  return nearest;
}

// The first drawn triangle whose three sides run inside the solid (a non-convex solid such as the
// L-shape has sides that leave it); a triangle of a flat or tetrahedron-less solid has none.
std::optional<std::array<index_t, 3>> triangle_inside(const TetrahedralSolid<3>& solid) {
  // Candidates are tried in this order. The last one stays within the lower 45% of the box in its
  // first two coordinates, which gives it a chance where the wider ones leave a non-convex solid.
  const std::array<std::array<std::array<double, 3>, 3>, 3> drawn{{
      {{{0.1, 0.15, 0.2}, {0.9, 0.3, 0.75}, {0.35, 0.9, 0.5}}},
      {{{0.1, 0.15, 0.2}, {0.9, 0.2, 0.75}, {0.2, 0.9, 0.5}}},
      {{{0.1, 0.1, 0.2}, {0.45, 0.15, 0.75}, {0.15, 0.45, 0.5}}},
  }};
  for (const auto& fractions : drawn) {
    const std::array<index_t, 3> corners{vertex_near(solid, fractions[0]),
                                         vertex_near(solid, fractions[1]),
                                         vertex_near(solid, fractions[2])};
    // On a coarse mesh two targets can share their nearest vertex; such a triangle has no area, so
    // the next candidate is tried.
    if (corners[0] == corners[1] || corners[1] == corners[2] || corners[0] == corners[2]) {
      continue;
    }
    bool inside = true;
    for (local_index_t side = 0; side < 3 && inside; ++side) {
      // Only the existence of a path matters here; the path itself is discarded. The modulo closes
      // the triangle, side 2 running from corner 2 back to corner 0, and the loop ends at the
      // first side without a path.
      inside = SolidPathFinder{solid, corners[side], corners[(side + 1) % 3]}.find_path().has_value();
    }
    if (inside) {
      return corners;
    }
  }
  return std::nullopt;
}

// Legacy ASCII VTK polygon data of the given facets.
void write_facets_vtk(const TetrahedralSolid<3>& solid, const std::vector<index_t>& facets,
                      const std::string& path) {
  std::ofstream out(path);
  out << "# vtk DataFile Version 3.0\npatch facets\nASCII\nDATASET POLYDATA\nPOINTS "
      << solid.nb_vertices() << " double\n";
  // All vertices are written, including those outside the patch, so that the facets can use the
  // solid's vertex indices unchanged as VTK point numbers.
  for (index_t v = 0; v < solid.nb_vertices(); ++v) {
    out << solid.point(v).string() << "\n";
  }
  // The second number is the count of integers that follow: each triangle takes its corner count
  // plus three indices, so 10 facets give 40.
  out << "POLYGONS " << facets.size() << " " << 4 * facets.size() << "\n";
  for (const index_t facet : facets) {
    const PolyhedronFacetVertices corners = solid.facets().facet_vertices(facet);
    out << "3 " << corners[0] << " " << corners[1] << " " << corners[2] << "\n";
  }
  if (!out) {
    std::cout << "  could not write " << path << "\n";
  }
}

}  // namespace

bool run_patch_cut_pass(const TetrahedralMeshArrays& arrays, const std::string& vtk_path) {
  TetrahedralSolid<3> solid;
  build_tetrahedral_solid(arrays, solid);
  solid.enable_facets();
  solid.enable_edges();
  TetrahedralSolidBuilder<3> builder{solid};
  TetrahedralSolidModifier modifier{solid, builder};
  const double volume_before = total_volume(solid);
  const std::optional<std::array<index_t, 3>> found = triangle_inside(solid);
  if (!found) {
    // A mesh without a usable triangle counts as passed, since nothing was cut that could be
    // wrong.
    std::cout << "patch cut pass: skipped, no drawn triangle has its sides inside the solid\n";
    return true;
  }
  const std::array<index_t, 3> corners = *found;
  // Taken before the cut, because its area and plane are the reference that the finished patch is
  // measured against.
  const OwnerTriangle<3> triangle{solid.point(corners[0]), solid.point(corners[1]),
                                  solid.point(corners[2])};
  std::cout << "patch cut pass: triangle through vertices " << corners[0] << ", " << corners[1]
            << ", " << corners[2] << " (area " << triangle_area(triangle) << ")\n";
  const index_t polyhedra_before = solid.nb_polyhedra();
  const auto start = std::chrono::steady_clock::now();
  CutAlongTriangleInfo cut;
  try {
    cut = cut_along_triangle(solid, modifier, corners[0], corners[1], corners[2]);
  } catch (const CutPatchException& error) {
    std::cout << "  the patch cut stopped: " << error.reason << "\n";
    return false;
  } catch (const std::exception& error) {
    std::cout << "  the cut failed: " << error.what() << "\n";
    return false;
  }
  const double milliseconds =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();

  // Has to run before clean: it looks up the facets and edges by the indices recorded during the
  // cut and asks the modifier for the current vertices.
  const PatchInvariants invariants =
      measure_patch(solid, modifier, cut, triangle.plane().value());
  std::vector<index_t> patch;
  for (const MultiMapping<index_t>& facet : cut.patch.patch_facets) {
    patch.push_back(facet.new_element);
  }
  // Replaced tetrahedra are still stored at this point. Without this filter their volume would be
  // added to that of the tetrahedra that took their place.
  const auto alive = [&](index_t t) { return modifier.is_tetrahedron_active(t); };
  const double volume_after = total_volume(solid, alive);
  std::cout << "  cut in " << milliseconds << " ms: " << cut.patch.patch_facets.size()
            << " patch facets, " << solid.nb_polyhedra() - polyhedra_before
            << " tetrahedra appended\n"
            << "  patch area " << invariants.area << " (triangle " << triangle_area(triangle)
            << "), farthest patch vertex from the plane " << invariants.farthest << "\n"
            << "  edges of the patch not in one facet (border) or two (inside): "
            << invariants.wrong_edges << "; edges left degenerate: "
            << invariants.degenerate_edges << "\n"
            << "  volume before " << volume_before << ", after " << volume_after << "\n";
  if (!vtk_path.empty()) {
    write_facets_vtk(solid, patch, vtk_path);
    std::cout << "  patch facets written to " << vtk_path << "\n";
  }
  bool consistent = report_consistency(solid, "after the cut", alive);
  modifier.clean();
  // No filter is needed once clean has run. The report stands first in the condition so that it is
  // printed even when the earlier one failed.
  consistent = report_consistency(solid, "after clean") && consistent;
  // The area tolerance is relative: a triangle of area 0.5 allows a difference of 5e-10. The
  // printed volumes do not enter the result.
  return consistent && invariants.hold(triangle_area(triangle));
}

}  // namespace talvo::demo
