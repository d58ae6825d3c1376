// Vertex attributes of a vertex placed on an edge: interpolated from the edge's two ends, as a
// split or a collapse of that edge puts it there.
#pragma once

#include <array>

#include "talvo/basic/common.h"
#include "talvo/geometry/barycentric.h"
#include "talvo/mesh/attribute_manager.h"
#include "talvo/mesh/tetrahedral_solid.h"

namespace talvo::internal {

inline void interpolate_on_edge(const TetrahedralSolid<3>& solid,
                                const std::array<index_t, 2>& edge, index_t new_vertex) {
  AttributeManager& attributes = solid.vertex_attribute_manager();
  if (!attributes.has_interpolable_attributes()) {
    return;
  }
  const std::array<double, 2> weights = safe_segment_barycentric_coordinates(
      solid.point(new_vertex), Segment<3>{solid.point(edge[0]), solid.point(edge[1])});
  AttributeLinearInterpolation interpolation;
  interpolation.indices = {edge[0], edge[1]};
  interpolation.lambdas = {weights[0], weights[1]};
  attributes.interpolate_attribute_value(interpolation, new_vertex);
}

}  // namespace talvo::internal
