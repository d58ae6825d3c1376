#include "talvo/mesh/tetrahedral_solid_builder.h"

namespace talvo {

TetrahedralSolidBuilder<3>::TetrahedralSolidBuilder(TetrahedralSolid<3>& solid)
    : SolidMeshBuilder<3>(solid) {}

TetrahedralSolidBuilder<3>::~TetrahedralSolidBuilder() = default;

index_t TetrahedralSolidBuilder<3>::create_tetrahedron(const std::array<index_t, 4>& vertices) {
  return create_polyhedron(vertices);
}

}  // namespace talvo
