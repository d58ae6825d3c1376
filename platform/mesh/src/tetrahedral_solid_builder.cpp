/*
 * Offers tetrahedron creation on top of the general polyhedron builder: each create method
 * forwards its arguments unchanged and returns the base result, while the array type fixes the
 * number of vertices per cell at four.
 */
#include "talvo/mesh/tetrahedral_solid_builder.h"

namespace talvo {

TetrahedralSolidBuilder<3>::TetrahedralSolidBuilder(TetrahedralSolid<3>& solid)
    : SolidMeshBuilder<3>(solid) {}

TetrahedralSolidBuilder<3>::~TetrahedralSolidBuilder() = default;

index_t TetrahedralSolidBuilder<3>::create_tetrahedron(const std::array<index_t, 4>& vertices) {
  return create_polyhedron(vertices);
}

index_t TetrahedralSolidBuilder<3>::create_tetrahedra(
    absl::Span<const std::array<index_t, 4>> tetrahedra) {
  return create_polyhedra(tetrahedra);
}

index_t TetrahedralSolidBuilder<3>::create_tetrahedra_around_vertex(
    absl::Span<const std::array<index_t, 4>> tetrahedra, index_t new_vertex) {
  return create_polyhedra_around_vertex(tetrahedra, new_vertex);
}

}  // namespace talvo
