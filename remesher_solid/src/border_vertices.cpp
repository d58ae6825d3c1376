#include <vector>

#include "remesh_pass.h"

namespace talvo::internal {

std::vector<bool> border_vertices(const TetrahedralSolid<3>& solid) {
  std::vector<bool> on_border(solid.nb_vertices(), false);
  for (index_t t = 0; t < solid.nb_polyhedra(); ++t) {
    for (const PolyhedronFacet& facet : solid.polyhedron_facets_on_border(t)) {
      for (const index_t v : solid.polyhedron_facet_vertices(facet)) {
        on_border[v] = true;
      }
    }
  }
  return on_border;
}

}  // namespace talvo::internal
