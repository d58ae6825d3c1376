/*
 * Decides whether an edge of a tetrahedral solid can be collapsed onto a free point or onto one of
 * its two vertices. The boolean functions gather the tetrahedra around both vertices once, test
 * the moved corners at the target point, then run the closed surface test on that same
 * neighbourhood. The diagnostic functions build the predicted tetrahedra instead and hand them to
 * a shared recorder, which lists the rejected ones and adds the link and border ring results. Both
 * kinds accept a facet edge or an edge store index, and check their arguments before resolving the
 * edge to its vertices.
 */
#include <algorithm>

#include "core/argument_checks.h"
#include "talvo/modifier_solid/tetrahedra_after.h"
#include "talvo/modifier_solid/topological_invalidities.h"
#include "talvo/modifier_solid/validity.h"
#include "checks/topological_internal.h"
#include "checks/validity_internal.h"

namespace talvo {
namespace {

// Turns a vertex pair into a facet edge of some tetrahedron holding both; value() throws when the
// lookup finds none.
PolyhedronFacetEdge polyhedron_facet_edge_of(const TetrahedralSolid<3>& solid,
                                             const std::array<index_t, 2>& vertices) {
  return solid.polyhedron_facet_edge_from_vertices(vertices).value();
}

// An edge index whose two vertices no tetrahedron joins any more fails like the facet edge
// lookup it stands for. A tetrahedron found in both stars joins them already, which spares the
// lookup its third walk around the first vertex.
void require_joined(const TetrahedralSolid<3>& solid,
                    const internal::CollapseNeighbourhood& neighbourhood) {
  // The flags run parallel to the tetrahedra around the first vertex and are true where one is
  // also around the second. One side is enough, since a tetrahedron holding both vertices is in
  // both stars.
  const internal::StarFlags& in_both = neighbourhood.in_both[0];
  if (std::find(in_both.begin(), in_both.end(), true) == in_both.end()) {
    // The result is unused: the call matters for the exception it throws when the pair is no
    // longer joined.
    polyhedron_facet_edge_of(solid, neighbourhood.edge);
  }
}

// Runs the geometric and topological tests without stopping at the first failure, so one report
// can carry several reasons. The link and ring checks receive just the solid and the edge, so
// another target point can change the rejected tetrahedra but not the topology flags.
CollapseEdgeValidity collapse_validity(const TetrahedralSolid<3>& solid,
                                       const TetrahedraAfter& after,
                                       const std::array<index_t, 2>& vertices) {
  CollapseEdgeValidity validity;
  // At most one entry is appended per predicted tetrahedron, so this room is enough. The two lists
  // stay parallel: origins[i] belongs to invalid_tetrahedra[i].
  validity.invalid_tetrahedra.reserve(after.tetrahedra.size());
  validity.origins.reserve(after.tetrahedra.size());
  internal::record_rejected(after, validity);
  const PolyhedronFacetEdge edge = polyhedron_facet_edge_of(solid, vertices);
  if (internal::collapse_breaks_edge_link(solid, edge)) {
    validity.topology_valid = false;
    validity.link_valid = false;
  }
  const BorderRingCheck ring = does_collapse_edge_create_topological_invalidities(solid, edge);
  if (!ring.border_ring_valid) {
    validity.topology_valid = false;
    validity.border_ring_valid = false;
  }
  // Recorded on its own: topology_valid keeps what the link and border ring tests gave it, so a
  // caller has to read border_facets_valid as well.
  if (!ring.border_facets_valid) {
    validity.border_facets_valid = false;
  }
  return validity;
}

}  // namespace

bool is_collapse_edge_valid(const TetrahedralSolid<3>& solid, const PolyhedronFacetEdge& edge,
                            const Point<3>& point) {
  internal::check_polyhedron_facet_edge(solid, edge, "[is_collapse_edge_valid]");
  internal::check_point(point, "[is_collapse_edge_valid]");
  const internal::CollapseNeighbourhood neighbourhood =
      internal::collapse_neighbourhood(solid, solid.polyhedron_facet_edge_vertices(edge));
  // The order matters for cost: the surface test, which collects and sorts facets, is skipped as
  // soon as a moved corner fails.
  return internal::are_moved_corners_positive(
             solid, internal::collapse_onto_point_corners(neighbourhood), point) &&
         internal::collapse_keeps_closed_surface(solid, neighbourhood);
}

bool is_collapse_edge_valid(const TetrahedralSolid<3>& solid, index_t edge,
                            const Point<3>& point) {
  internal::check_store_edge(solid, edge, "[is_collapse_edge_valid]");
  internal::check_point(point, "[is_collapse_edge_valid]");
  const std::array<index_t, 2> vertices = solid.edges().edge_vertices(edge);
  const internal::CollapseNeighbourhood neighbourhood =
      internal::collapse_neighbourhood(solid, vertices);
  if (!internal::are_moved_corners_positive(
          solid, internal::collapse_onto_point_corners(neighbourhood), point)) {
    // Returning before require_joined means that a leftover edge with a failing corner yields
    // false, while one whose corners pass reaches the lookup and throws.
    return false;
  }
  require_joined(solid, neighbourhood);
  return internal::collapse_keeps_closed_surface(solid, neighbourhood);
}

bool is_collapse_edge_valid(const TetrahedralSolid<3>& solid, const PolyhedronFacetEdge& edge,
                            unsigned char kept) {
  internal::check_polyhedron_facet_edge(solid, edge, "[is_collapse_edge_valid]");
  internal::check_kept(kept, "[is_collapse_edge_valid]");
  // kept indexes this two-element array further down, so it has to be checked first. With kept =
  // 1, the target is the current point of vertices[1].
  const std::array<index_t, 2> vertices = solid.polyhedron_facet_edge_vertices(edge);
  const internal::CollapseNeighbourhood neighbourhood =
      internal::collapse_neighbourhood(solid, vertices);
  return internal::are_moved_corners_positive(
             solid, internal::collapse_onto_vertex_corners(neighbourhood, kept),
             solid.point(vertices[kept])) &&
         internal::collapse_keeps_closed_surface(solid, neighbourhood);
}

bool is_collapse_edge_valid(const TetrahedralSolid<3>& solid, index_t edge, unsigned char kept) {
  internal::check_store_edge(solid, edge, "[is_collapse_edge_valid]");
  internal::check_kept(kept, "[is_collapse_edge_valid]");
  const std::array<index_t, 2> vertices = solid.edges().edge_vertices(edge);
  const internal::CollapseNeighbourhood neighbourhood =
      internal::collapse_neighbourhood(solid, vertices);
  if (!internal::are_moved_corners_positive(
          solid, internal::collapse_onto_vertex_corners(neighbourhood, kept),
          solid.point(vertices[kept]))) {
    return false;
  }
  require_joined(solid, neighbourhood);
  return internal::collapse_keeps_closed_surface(solid, neighbourhood);
}

CollapseEdgeValidity collapse_edge_validity(const TetrahedralSolid<3>& solid,
                                            const PolyhedronFacetEdge& edge,
                                            const Point<3>& point) {
  internal::check_polyhedron_facet_edge(solid, edge, "[collapse_edge_validity]");
  internal::check_point(point, "[collapse_edge_validity]");
  // The whole prediction is built even if its first tetrahedron is rejected, because the report
  // lists each failure.
  return collapse_validity(solid, tetrahedra_after_collapse_edge(solid, edge, point),
                           solid.polyhedron_facet_edge_vertices(edge));
}

CollapseEdgeValidity collapse_edge_validity(const TetrahedralSolid<3>& solid, index_t edge,
                                            const Point<3>& point) {
  internal::check_store_edge(solid, edge, "[collapse_edge_validity]");
  internal::check_point(point, "[collapse_edge_validity]");
  // The vertices come from the edge store, which may outlive the tetrahedra it was filled from;
  // collapse_validity looks the pair up again among the current ones.
  return collapse_validity(solid, tetrahedra_after_collapse_edge(solid, edge, point),
                           solid.edges().edge_vertices(edge));
}

CollapseEdgeValidity collapse_edge_validity(const TetrahedralSolid<3>& solid,
                                            const PolyhedronFacetEdge& edge, unsigned char kept) {
  internal::check_polyhedron_facet_edge(solid, edge, "[collapse_edge_validity]");
  internal::check_kept(kept, "[collapse_edge_validity]");
  return collapse_validity(solid, tetrahedra_after_collapse_edge(solid, edge, kept),
                           solid.polyhedron_facet_edge_vertices(edge));
}

CollapseEdgeValidity collapse_edge_validity(const TetrahedralSolid<3>& solid, index_t edge,
                                            unsigned char kept) {
  internal::check_store_edge(solid, edge, "[collapse_edge_validity]");
  internal::check_kept(kept, "[collapse_edge_validity]");
  return collapse_validity(solid, tetrahedra_after_collapse_edge(solid, edge, kept),
                           solid.edges().edge_vertices(edge));
}

}  // namespace talvo
