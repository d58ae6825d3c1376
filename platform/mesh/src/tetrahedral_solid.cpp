/*
 * Gives geometric and edge queries on a solid whose polyhedra have four vertices. Each query works
 * with local vertex numbers 0 to 3 inside one polyhedron, then maps them back to mesh vertices,
 * points or facets. The edge queries first locate the edge in the polyhedron.
 */
#include "talvo/mesh/tetrahedral_solid.h"

#include "local_topology.h"
#include "talvo/basic/tetrahedron_conventions.h"

namespace talvo {

TetrahedralSolid<3>::TetrahedralSolid() = default;
TetrahedralSolid<3>::~TetrahedralSolid() = default;

Tetrahedron TetrahedralSolid<3>::tetrahedron(index_t polyhedron) const {
  return Tetrahedron{
      point(polyhedron_vertex({polyhedron, 0})), point(polyhedron_vertex({polyhedron, 1})),
      point(polyhedron_vertex({polyhedron, 2})), point(polyhedron_vertex({polyhedron, 3}))};
}

Triangle<3> TetrahedralSolid<3>::triangle(const PolyhedronFacet& facet) const {
  const std::array<local_index_t, 3>& locals = TETRAHEDRON_FACET_VERTICES[facet.facet_id];
  return Triangle<3>{point(polyhedron_vertex({facet.polyhedron_id, locals[0]})),
                     point(polyhedron_vertex({facet.polyhedron_id, locals[1]})),
                     point(polyhedron_vertex({facet.polyhedron_id, locals[2]}))};
}

std::array<index_t, 2> TetrahedralSolid<3>::opposite_edge_vertices(
    index_t polyhedron, const std::array<index_t, 2>& edge) const {
  // The edge must belong to the polyhedron: the lookup result is unwrapped without a test of its
  // own.
  const std::array<local_index_t, 2> locals = edge_vertices_in_polyhedron(polyhedron, edge).value();
  const std::array<local_index_t, 2> others = internal::other_local_vertices(locals[0], locals[1]);
  return {polyhedron_vertex({polyhedron, others[0]}), polyhedron_vertex({polyhedron, others[1]})};
}

std::array<PolyhedronFacet, 2> TetrahedralSolid<3>::opposite_edge_incident_facets(
    index_t polyhedron, const std::array<index_t, 2>& edge) const {
  const std::array<local_index_t, 2> locals = edge_vertices_in_polyhedron(polyhedron, edge).value();
  // The local vertex numbers of the edge serve directly as facet numbers. This relies on facet i
  // being the one without vertex i: for edge 0-1, facets 0 and 1 both contain 2-3.
  return {PolyhedronFacet{polyhedron, locals[0]}, PolyhedronFacet{polyhedron, locals[1]}};
}

}  // namespace talvo
