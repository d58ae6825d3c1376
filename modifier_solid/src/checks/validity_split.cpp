/*
 * Decides whether splitting a tetrahedron, facet or edge at a point, or moving a vertex to a
 * point, leaves only positive tetrahedra. The tests here are purely geometric, with none of the
 * surface or link checks that a collapse needs. For facets, edges and moves, the boolean functions
 * list the affected corners and test them at the new point, while the diagnostic ones build the
 * predicted tetrahedra and record each rejected one with its origin. Splitting a tetrahedron uses
 * the prediction for both answers. Arguments are checked before any facet or edge index is
 * resolved.
 */
#include "core/argument_checks.h"
#include "talvo/modifier_solid/tetrahedra_after.h"
#include "talvo/modifier_solid/validity.h"
#include "checks/validity_internal.h"

namespace talvo {
namespace {

// Resolves a facet store index through its vertices to a facet seen from one tetrahedron. value()
// throws when no tetrahedron has a facet on those vertices.
PolyhedronFacet polyhedron_facet_of(const TetrahedralSolid<3>& solid, index_t facet) {
  const auto vertices = solid.facets().facet_vertices(facet);
  return solid.polyhedron_facet_from_vertices(vertices).value();
}

// Gathers the edge's vertices and the tetrahedra around it, the two inputs the internal function
// needs, so that both public overloads can share one expression.
internal::MovedCorners split_edge_corners(const TetrahedralSolid<3>& solid,
                                          const PolyhedronFacetEdge& edge) {
  return internal::split_edge_corners(solid, solid.polyhedron_facet_edge_vertices(edge),
                                      solid.polyhedra_around_edge(edge));
}

// Goes straight from the stored vertex pair to the tetrahedra around it, without first finding a
// facet edge as the facet index path does.
internal::MovedCorners split_edge_corners(const TetrahedralSolid<3>& solid, index_t edge) {
  const std::array<index_t, 2> vertices = solid.edges().edge_vertices(edge);
  return internal::split_edge_corners(solid, vertices, solid.polyhedra_around_edge(vertices));
}

}  // namespace

bool is_split_tetrahedron_valid(const TetrahedralSolid<3>& solid, index_t tetrahedron,
                                const Point<3>& point) {
  internal::check_tetrahedron(solid, tetrahedron, "[is_split_tetrahedron_valid]");
  internal::check_point(point, "[is_split_tetrahedron_valid]");
  // Stops at the first piece that is not positive, whereas the diagnostic function below goes
  // through all the pieces.
  return internal::are_all_positive(tetrahedra_after_split_tetrahedron(solid, tetrahedron, point));
}

TetrahedraValidity split_tetrahedron_validity(const TetrahedralSolid<3>& solid,
                                              index_t tetrahedron, const Point<3>& point) {
  internal::check_tetrahedron(solid, tetrahedron, "[split_tetrahedron_validity]");
  internal::check_point(point, "[split_tetrahedron_validity]");
  TetrahedraValidity validity;
  // These pieces are plain tetrahedra that carry no origin, so the shared recorder cannot take
  // them and the loop records them itself.
  for (const Tetrahedron& piece : tetrahedra_after_split_tetrahedron(solid, tetrahedron, point)) {
    if (!internal::is_positive(piece)) {
      validity.valid = false;
      validity.invalid_tetrahedra.push_back(piece);
      // Every piece comes from the tetrahedron being split, so its index is repeated to keep the
      // lists parallel: two rejected pieces of tetrahedron 7 give origins {7, 7}.
      validity.origins.push_back(tetrahedron);
    }
  }
  return validity;
}

bool is_split_facet_valid(const TetrahedralSolid<3>& solid, const PolyhedronFacet& facet,
                          const Point<3>& point) {
  internal::check_polyhedron_facet(solid, facet, "[is_split_facet_valid]");
  internal::check_point(point, "[is_split_facet_valid]");
  return internal::are_moved_corners_positive(solid, internal::split_facet_corners(solid, facet),
                                              point);
}

bool is_split_facet_valid(const TetrahedralSolid<3>& solid, index_t facet, const Point<3>& point) {
  internal::check_store_facet(solid, facet, "[is_split_facet_valid]");
  internal::check_point(point, "[is_split_facet_valid]");
  // The index is resolved only after the store check, and the facet overload then checks its own
  // arguments again under the same label.
  return is_split_facet_valid(solid, polyhedron_facet_of(solid, facet), point);
}

TetrahedraValidity split_facet_validity(const TetrahedralSolid<3>& solid,
                                        const PolyhedronFacet& facet, const Point<3>& point) {
  internal::check_polyhedron_facet(solid, facet, "[split_facet_validity]");
  internal::check_point(point, "[split_facet_validity]");
  // With no rejected piece, the recorder leaves the report as constructed, with both lists empty;
  // otherwise each rejected tetrahedron is paired with the origin the prediction gave it.
  return internal::tetrahedra_validity(tetrahedra_after_split_facet(solid, facet, point));
}

TetrahedraValidity split_facet_validity(const TetrahedralSolid<3>& solid, index_t facet,
                                        const Point<3>& point) {
  internal::check_store_facet(solid, facet, "[split_facet_validity]");
  internal::check_point(point, "[split_facet_validity]");
  return internal::tetrahedra_validity(tetrahedra_after_split_facet(solid, facet, point));
}

bool is_split_edge_valid(const TetrahedralSolid<3>& solid, const PolyhedronFacetEdge& edge,
                         const Point<3>& point) {
  internal::check_polyhedron_facet_edge(solid, edge, "[is_split_edge_valid]");
  internal::check_point(point, "[is_split_edge_valid]");
  // No tetrahedra are built here: the corners say which vertices the point replaces, which is all
  // the sign test needs.
  return internal::are_moved_corners_positive(solid, split_edge_corners(solid, edge), point);
}

bool is_split_edge_valid(const TetrahedralSolid<3>& solid, index_t edge, const Point<3>& point) {
  internal::check_store_edge(solid, edge, "[is_split_edge_valid]");
  internal::check_point(point, "[is_split_edge_valid]");
  return internal::are_moved_corners_positive(solid, split_edge_corners(solid, edge), point);
}

TetrahedraValidity split_edge_validity(const TetrahedralSolid<3>& solid,
                                       const PolyhedronFacetEdge& edge, const Point<3>& point) {
  internal::check_polyhedron_facet_edge(solid, edge, "[split_edge_validity]");
  internal::check_point(point, "[split_edge_validity]");
  // Unlike the boolean test, this one does not stop early, so the report covers all the tetrahedra
  // around the edge that the split would spoil.
  return internal::tetrahedra_validity(tetrahedra_after_split_edge(solid, edge, point));
}

TetrahedraValidity split_edge_validity(const TetrahedralSolid<3>& solid, index_t edge,
                                       const Point<3>& point) {
  internal::check_store_edge(solid, edge, "[split_edge_validity]");
  internal::check_point(point, "[split_edge_validity]");
  return internal::tetrahedra_validity(tetrahedra_after_split_edge(solid, edge, point));
}

// A move changes a position but no connectivity, so it cannot alter the topology; only the
// tetrahedra around the vertex can change sign, and their corners at that vertex are what gets
// tested.
bool is_move_point_valid(const TetrahedralSolid<3>& solid, index_t vertex, const Point<3>& point) {
  internal::check_vertex(solid, vertex, "[is_move_point_valid]");
  internal::check_point(point, "[is_move_point_valid]");
  return internal::are_moved_corners_positive(solid, internal::move_point_corners(solid, vertex),
                                              point);
}

TetrahedraValidity move_point_validity(const TetrahedralSolid<3>& solid, index_t vertex,
                                       const Point<3>& point) {
  internal::check_vertex(solid, vertex, "[move_point_validity]");
  internal::check_point(point, "[move_point_validity]");
  // Takes the same route as the splits, so a caller can read the report in the same way:
  // invalid_tetrahedra[i] is the predicted shape and origins[i] the origin recorded with it.
  return internal::tetrahedra_validity(tetrahedra_after_move_point(solid, vertex, point));
}

}  // namespace talvo
