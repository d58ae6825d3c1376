// The seeded random triangles of the patch cut measurements and the names of their failures,
// shared by the patch cut benchmark and the robustness listing so both cut the same triangles.
#pragma once

#include <array>
#include <exception>
#include <random>
#include <string>
#include <vector>

#include <absl/strings/str_cat.h>

#include "talvo/cutter_solid/cut_along_patch.h"
#include "talvo/cutter_solid/cut_along_path.h"
#include "talvo/geometry/measures.h"
#include "talvo/mesh/mesh_io.h"

namespace talvo::bench {

// `count` triangles of three random vertices (std::mt19937, seed 18); triangles flatter than
// 1e-3 (twice the area over the longest side, relative to it) are redrawn.
inline std::vector<std::array<index_t, 3>> random_triangles(const TetrahedralMeshArrays& arrays,
                                                            std::size_t count) {
  std::mt19937 random{18};
  std::uniform_int_distribution<index_t> vertex(0, static_cast<index_t>(arrays.points.size()) - 1);
  std::vector<std::array<index_t, 3>> triangles;
  while (triangles.size() < count) {
    const std::array<index_t, 3> corners{vertex(random), vertex(random), vertex(random)};
    const Triangle<3> triangle{arrays.points[corners[0]], arrays.points[corners[1]],
                               arrays.points[corners[2]]};
    double longest = 0;
    for (local_index_t i = 0; i < 3; ++i) {
      longest =
          std::max(longest, Vector<3>{triangle.vertex(i), triangle.vertex((i + 1) % 3)}.length());
    }
    if (longest > 0 && 2 * triangle_area(triangle) / (longest * longest) > 1e-3) {
      triangles.push_back(corners);
    }
  }
  return triangles;
}

inline std::string failure_kind(const std::exception& error) {
  if (const auto* patch = dynamic_cast<const CutPatchException*>(&error)) {
    return absl::StrCat("patch: ", patch->reason);
  }
  if (dynamic_cast<const CutPathException*>(&error) != nullptr) {
    return "side: CutPathException (refused splits or missing edges)";
  }
  return error.what();
}

}  // namespace talvo::bench
