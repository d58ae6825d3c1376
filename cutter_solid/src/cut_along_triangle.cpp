// A triangle of mesh vertices cut into the solid: its sides as paths, then its inside as a patch.
#include <array>
#include <optional>
#include <vector>

#include <absl/strings/str_cat.h>

#include "talvo/cutter_solid/cut_along_patch.h"
#include "talvo/cutter_solid/cut_along_path.h"
#include "talvo/cutter_solid/cutter_solid_exception.h"

namespace talvo {
namespace {

void check_corners(const TetrahedralSolid<3>& solid, const std::array<index_t, 3>& corners) {
  for (const index_t corner : corners) {
    if (corner >= solid.nb_vertices() || solid.is_vertex_isolated(corner)) {
      throw TalvoCommonCutterSolidException{
          nullptr, ExceptionType::data,
          absl::StrCat("[cut_along_triangle] Given vertex ", corner, " does not exist")};
    }
  }
  const Triangle<3> triangle{solid.point(corners[0]), solid.point(corners[1]),
                             solid.point(corners[2])};
  if (corners[0] == corners[1] || corners[1] == corners[2] || corners[2] == corners[0] ||
      !triangle.normal()) {
    throw TalvoCommonCutterSolidException{triangle.barycenter(), ExceptionType::data,
                                          "[cut_along_triangle] Given triangle is degenerate"};
  }
}

// The front along the three side chains, each vertex followed to the one standing for it now
// (a later side's collapses may have merged an earlier side's vertices).
FrontCycle front_of_sides(const TetrahedralSolidModifier& modifier,
                          const std::array<CutAlongPathInfo, 3>& sides) {
  std::vector<index_t> vertices;
  for (const CutAlongPathInfo& side : sides) {
    // The last vertex of a side is the first of the next one.
    for (std::size_t i = 0; i + 1 < side.vertices.size(); ++i) {
      const std::optional<index_t> vertex = modifier.updated_vertex(side.vertices[i].new_element);
      if (vertex && (vertices.empty() || vertices.back() != *vertex)) {
        vertices.push_back(*vertex);
      }
    }
  }
  while (vertices.size() > 1 && vertices.front() == vertices.back()) {
    vertices.pop_back();
  }
  return FrontCycle{std::move(vertices)};
}

}  // namespace

CutAlongTriangleInfo cut_along_triangle(const TetrahedralSolid<3>& solid,
                                        TetrahedralSolidModifier& modifier, index_t v0,
                                        index_t v1, index_t v2) {
  const std::array<index_t, 3> corners{v0, v1, v2};
  check_corners(solid, corners);
  const OwnerTriangle<3> macro{solid.point(v0), solid.point(v1), solid.point(v2)};
  CutAlongTriangleInfo result;
  for (local_index_t side = 0; side < 3; ++side) {
    result.sides[side] = cut_along_path(solid, modifier, *modifier.updated_vertex(corners[side]),
                                        *modifier.updated_vertex(corners[(side + 1) % 3]));
  }
  std::vector<FrontCycle> fronts;
  fronts.push_back(front_of_sides(modifier, result.sides));
  result.patch = cut_along_patch(solid, modifier, std::move(fronts), macro);
  return result;
}

}  // namespace talvo
