// Comparison of two meshes read or written as plain arrays, references included.
#pragma once

#include <cstddef>

#include <gtest/gtest.h>

#include "talvo/mesh/mesh_formats.h"

namespace talvo::test {

// The same points (each coordinate within `tolerance`), tetrahedra, regions, triangles and
// triangle references, in the same order.
inline void expect_same_mesh(const ReferencedMeshArrays& expected, const ReferencedMeshArrays& found,
                             double tolerance = 0) {
  ASSERT_EQ(found.points.size(), expected.points.size());
  for (std::size_t p = 0; p < expected.points.size(); ++p) {
    for (int axis = 0; axis < 3; ++axis) {
      ASSERT_NEAR(found.points[p].value(axis), expected.points[p].value(axis), tolerance) << p;
    }
  }
  EXPECT_EQ(found.tetrahedra, expected.tetrahedra);
  EXPECT_EQ(found.tetrahedron_regions, expected.tetrahedron_regions);
  EXPECT_EQ(found.triangles, expected.triangles);
  EXPECT_EQ(found.triangle_references, expected.triangle_references);
}

}  // namespace talvo::test
