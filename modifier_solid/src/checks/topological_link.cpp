#include "talvo/modifier_solid/one_ring.h"
#include "talvo/modifier_solid/topological_invalidities.h"
#include "predictions/tetrahedra_after_internal.h"
#include "checks/topological_internal.h"

namespace talvo::internal {
namespace {

// Around a border edge, the tetrahedra with exactly one facet on the border must all have it on
// the same side (opposite e0, or opposite e1); otherwise the border would fold at the collapse.
bool border_sides_disagree(const BorderRing& ring) {
  std::optional<BorderFlags> side;
  for (const BorderFlags& flags : ring) {
    if (flags[0] == flags[1]) {
      continue;
    }
    if (side && *side != flags) {
      return true;
    }
    side = flags;
  }
  return false;
}

}  // namespace

bool collapse_breaks_edge_link(const TetrahedralSolid<3>& solid, const PolyhedronFacetEdge& edge) {
  if (const std::optional<OpenBorderRing> ring = collapse_border_ring(solid, edge)) {
    if (border_sides_disagree(ring->ring)) {
      return true;
    }
  }
  // Link condition: every common neighbour w of e0 and e1 must span a tetrahedron with the edge,
  // or the collapse would merge the two edges e0-w and e1-w that bound no common triangle.
  const std::array<index_t, 2> vertices = solid.polyhedron_facet_edge_vertices(edge);
  for (const index_t neighbour : intersect_one_ring_vertices(solid, vertices[0], vertices[1])) {
    bool in_link = false;
    for (const index_t tetrahedron : solid.polyhedra_around_edge({neighbour, vertices[0]})) {
      // A tetrahedron around w-e0 that holds e1 is around w-e1 as well.
      if (solid.vertex_in_polyhedron(tetrahedron, vertices[1])) {
        in_link = true;
        break;
      }
    }
    if (!in_link) {
      return true;
    }
  }
  return false;
}

}  // namespace talvo::internal
