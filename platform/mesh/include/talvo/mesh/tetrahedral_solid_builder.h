// The builder of a TetrahedralSolid<3>: SolidMeshBuilder<3> plus tetrahedron creation.
#pragma once

#include <array>

#include <absl/types/span.h>

#include "talvo/basic/common.h"
#include "talvo/mesh/export.h"
#include "talvo/mesh/solid_mesh_builder.h"
#include "talvo/mesh/tetrahedral_solid.h"

namespace talvo {

template <>
class KESMAR_MESH_EXPORT TetrahedralSolidBuilder<3> : public SolidMeshBuilder<3> {
 public:
  explicit TetrahedralSolidBuilder(TetrahedralSolid<3>& solid);
  ~TetrahedralSolidBuilder() override;

  // Appends a tetrahedron with no adjacency (callers glue it explicitly: matching facets
  // automatically would glue it to replaced tetrahedra holding the same facets). Each of the
  // four vertices is associated with it, overriding earlier associations, so walks from those
  // vertices reach the new tetrahedron. Missing facets and edges are appended when the stores
  // are enabled; polyhedron attributes grow with their defaults. Orientation and repeated
  // vertices are not checked. Returns the new index.
  // REQUIRES: every vertex < nb_vertices().
  index_t create_tetrahedron(const std::array<index_t, 4>& vertices);
  // Appends the tetrahedra in order, exactly as create_tetrahedron one after another, and
  // returns the index of the first; their store lookups overlap (see create_polyhedra).
  index_t create_tetrahedra(absl::Span<const std::array<index_t, 4>> tetrahedra);
  // The same for tetrahedra replacing others around a vertex created for them: only the facets
  // and edges holding `new_vertex` are looked up in the stores (see
  // create_polyhedra_around_vertex, whose precondition holds here too).
  index_t create_tetrahedra_around_vertex(absl::Span<const std::array<index_t, 4>> tetrahedra,
                                          index_t new_vertex);
};

}  // namespace talvo
