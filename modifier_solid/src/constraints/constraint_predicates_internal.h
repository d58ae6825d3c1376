// Pieces shared by the constraint predicates. Private to the library.
#pragma once

#include <absl/types/span.h>

#include <algorithm>
#include <array>
#include <optional>

#include "talvo/basic/common.h"
#include "talvo/mesh/tetrahedral_solid.h"
#include "talvo/modifier_common/constraint_modifier.h"
#include "talvo/modifier_common/modifiable_object.h"
#include "talvo/modifier_solid/tetrahedral_solid_constraint_modifier.h"

namespace talvo {
namespace internal {

using SolidConstraints = TetrahedralSolidConstraintModifier::Constraints;

// Whether the apex of a split-collapse (or the vertex a swap fans from) must stay where it is:
// it is immuable, or it lies on the border under the `fixed` rule, or under the `planar` rule
// unless it is the vertex of the flat tetrahedron that motivates the operation (flattening a
// T-shape away keeps the border's shape).
inline bool is_apex_fixed(const ModifiableObject<TetrahedralSolid<3>>& modifiable, index_t apex,
                          std::optional<index_t> tshape_vertex,
                          const SolidConstraints& constraints) {
  if (constraints.immuable_vertices.is_immuable(apex, modifiable.modifier())) {
    return true;
  }
  if (!modifiable.mesh().is_vertex_on_border(apex)) {
    return false;
  }
  switch (constraints.border_constraint) {
    case BorderConstraint::fixed:
      return true;
    case BorderConstraint::planar:
      return tshape_vertex != apex;
    default:
      return false;
  }
}

// Whether a tetrahedron other than the `removed` ones holds the edge, so that the edge outlives
// an operation deleting them. The removed tetrahedra are a shell or part of one: a linear scan.
inline bool is_edge_held_outside(const TetrahedralSolid<3>& solid,
                                 const std::array<index_t, 2>& edge,
                                 absl::Span<const index_t> removed) {
  for (const index_t tetrahedron : solid.polyhedra_around_edge(edge)) {
    if (std::find(removed.begin(), removed.end(), tetrahedron) == removed.end()) {
      return true;
    }
  }
  return false;
}

}  // namespace internal
}  // namespace talvo
