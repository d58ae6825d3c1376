/*
 * Describes one crossing with a solid as a mesh element plus a position on it: SolidPath on a
 * facet, SolidPatch on an edge. When the position is a corner, the constructors taking a solid
 * look the vertex up at once and store its index. Comparisons then work on mesh elements rather
 * than coordinates, so a crossing reached from two tetrahedra still matches itself.
 */
#include "talvo/cutter_solid/solid_path.h"

#include "talvo/cutter_solid/cutter_solid_exception.h"

namespace talvo {

SolidPath::SolidPath(index_t vertex_in) : vertex(vertex_in) {}

SolidPath::SolidPath(const TetrahedralSolid<3>& solid, const PolyhedronFacet& facet_in,
                     POSITION position_in)
    : position(position_in), facet(facet_in) {
  if (is_facet_vertex()) {
    vertex = solid.polyhedron_facet_vertex({facet, get_vertex_index()});
  }
}

bool SolidPath::is_facet_vertex() const {
  return position == POSITION::vertex0 || position == POSITION::vertex1 ||
         position == POSITION::vertex2;
}

bool SolidPath::is_edge() const {
  return position == POSITION::edge0 || position == POSITION::edge1 ||
         position == POSITION::edge2;
}

local_index_t SolidPath::get_edge_vertex_id(local_index_t v) const {
  // Wraps around the triangle: with edge index 2, v = 0 gives 2 and v = 1 gives 0.
  return static_cast<local_index_t>((get_edge_index() + v) % 3);
}

bool SolidPath::are_same_paths(const TetrahedralSolid<3>& solid, const SolidPath& other) const {
  if (is_facet() && other.is_facet()) {
    if (facet == other.facet) {
      return true;
    }
    // An inner facet has one handle in each of its two tetrahedra, so the other side is tried too.
    // A border facet has no other side and compares as different.
    const std::optional<PolyhedronFacet> across = solid.polyhedron_adjacent_facet(other.facet);
    return across && *across == facet;
  }
  if (is_edge() && other.is_edge()) {
    const std::array<index_t, 2> mine =
        solid.polyhedron_facet_edge_vertices({facet, get_edge_index()});
    const std::array<index_t, 2> theirs =
        solid.polyhedron_facet_edge_vertices({other.facet, other.get_edge_index()});
    // Two facets may list a shared edge in opposite directions: (4, 7) equals (7, 4).
    return (mine[0] == theirs[0] && mine[1] == theirs[1]) ||
           (mine[0] == theirs[1] && mine[1] == theirs[0]);
  }
  // Crossings of different kinds, such as an edge and a vertex, are never the same.
  return is_vertex() && other.is_vertex() && vertex == other.vertex;
}

SolidPatch::SolidPatch(index_t vertex_in) : vertex(vertex_in) {}

SolidPatch::SolidPatch(const TetrahedralSolid<3>& solid, index_t edge_in, POSITION position_in)
    : position(position_in), edge(edge_in) {
  if (!is_edge_vertex()) {
    return;
  }
  // Without the store there is no edge list to read the vertex from: refuse rather than index an
  // empty array.
  if (!solid.are_edges_enabled()) {
    throw TalvoCommonCutterSolidException(
        {}, ExceptionType::data, "[SolidPatch::SolidPatch] The edge store of the solid is not enabled");
  }
  vertex = solid.edges().edge_vertices(edge)[get_vertex_index()];
}

index_t SolidPatch::get_vertex_index() const {
  if (position == POSITION::vertex0) {
    return 0;
  }
  if (position == POSITION::vertex1) {
    return 1;
  }
  return NO_ID;
}

bool SolidPatch::are_same_paths(const SolidPatch& other) const {
  if (is_edge() && other.is_edge()) {
    return edge == other.edge;
  }
  return is_vertex() && other.is_vertex() && vertex == other.vertex;
}

}  // namespace talvo
