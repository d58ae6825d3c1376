// A solid whose polyhedra are tetrahedra, with the helpers that only make sense for them:
// geometric tetrahedra and triangles referring to the mesh points, and the edge opposite an edge.
#pragma once

#include <array>

#include "talvo/basic/common.h"
#include "talvo/basic/polyhedron_elements.h"
#include "talvo/geometry/basic_objects.h"
#include "talvo/mesh/export.h"
#include "talvo/mesh/solid_mesh.h"

namespace talvo {

template <>
class KESMAR_MESH_EXPORT TetrahedralSolid<3> : public SolidMesh<3> {
 public:
  TetrahedralSolid();
  ~TetrahedralSolid() override;

  // References to the four vertex points, in local order.
  Tetrahedron tetrahedron(index_t polyhedron) const;
  // References to the facet's points, in facet-table order.
  Triangle<3> triangle(const PolyhedronFacet& facet) const;
  // The two vertices of `polyhedron` outside `edge`, in increasing local index.
  // REQUIRES: `polyhedron` holds both edge vertices at distinct local indices.
  std::array<index_t, 2> opposite_edge_vertices(index_t polyhedron,
                                                const std::array<index_t, 2>& edge) const;
  // The facets opposite edge[0] and opposite edge[1], in that order: the two facets through the
  // opposite edge. REQUIRES: as for opposite_edge_vertices.
  std::array<PolyhedronFacet, 2> opposite_edge_incident_facets(
      index_t polyhedron, const std::array<index_t, 2>& edge) const;
};

}  // namespace talvo
