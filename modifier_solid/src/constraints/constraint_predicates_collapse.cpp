// Constraint predicates of the operations that move one vertex: moving a point and collapsing
// an edge.
#include <absl/container/inlined_vector.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "core/argument_checks.h"
#include "constraints/constraint_predicates_internal.h"
#include "talvo/geometry/basic_objects.h"
#include "talvo/geometry/distances.h"
#include "talvo/modifier_solid/constraint_predicates.h"
#include "talvo/modifier_solid/modifier_solid_exception.h"

namespace talvo {
namespace {

using internal::SolidConstraints;

constexpr double BORDER_PLANARITY_TOLERANCE = 1e-6;
constexpr double DEGENERATE_EDGE_LENGTH = 1e-6;

// Whether moving `moved` onto `target` would create a forbidden edge or facet: the new edges
// join `target` to the vertices of the facets opposite `moved` around it, the new facets join
// `target` to their vertex pairs.
bool does_collapse_create_forbidden_element(const ModifiableObject<TetrahedralSolid<3>>& modifiable,
                                            index_t moved, index_t target,
                                            const SolidConstraints& constraints) {
  const ForbiddenEdges& forbidden_edges = constraints.forbidden_edges;
  const ForbiddenFacets& forbidden_facets = constraints.forbidden_facets;
  if (forbidden_edges.empty() && forbidden_facets.empty()) {
    return false;
  }
  const TetrahedralSolid<3>& solid = modifiable.mesh();
  const VerticesModifier& modifier = modifiable.modifier();
  // Each link vertex and link edge is shared by several facets: test each once.
  absl::InlinedVector<index_t, 20> seen_vertices;
  absl::InlinedVector<std::array<index_t, 2>, 30> seen_pairs;
  constexpr std::array<std::array<local_index_t, 2>, 3> FACET_PAIRS{{{0, 1}, {0, 2}, {1, 2}}};
  for (const PolyhedronVertex& around : solid.polyhedra_around_vertex(moved)) {
    const PolyhedronFacetVertices link =
        solid.polyhedron_facet_vertices({around.polyhedron_id, around.vertex_id});
    for (const index_t vertex : link) {
      if (std::find(seen_vertices.begin(), seen_vertices.end(), vertex) != seen_vertices.end()) {
        continue;
      }
      seen_vertices.push_back(vertex);
      if (forbidden_edges.is_forbidden({target, vertex}, modifier)) {
        return true;
      }
    }
    for (const auto& [first, second] : FACET_PAIRS) {
      const std::array<index_t, 2> pair{
          {std::min(link[first], link[second]), std::max(link[first], link[second])}};
      if (std::find(seen_pairs.begin(), seen_pairs.end(), pair) != seen_pairs.end()) {
        continue;
      }
      seen_pairs.push_back(pair);
      const std::array<index_t, 3> facet{{target, link[first], link[second]}};
      if (forbidden_facets.is_forbidden(facet, modifier)) {
        return true;
      }
    }
  }
  return false;
}

// Whether the collapse would take an immuable edge away with the shell of the collapsed edge,
// which it deletes; both directions delete the same shell. The collapsed edge's two vertices
// become one, so an edge (e_i, x) to a ring vertex x lives on as long as a tetrahedron off the
// shell holds (e0, x) or (e1, x). An edge between two ring vertices, opposite the collapsed edge
// in a shell tetrahedron, dies with the shell unless a tetrahedron off it holds the edge: the
// trap is a corner tetrahedron whose two facets through that edge lie on the border.
bool does_collapse_remove_immuable_edge(const ModifiableObject<TetrahedralSolid<3>>& modifiable,
                                        const PolyhedronFacetEdge& edge,
                                        const std::array<index_t, 2>& vertices,
                                        const ImmuableEdges& immuable_edges) {
  if (immuable_edges.empty()) {
    return false;
  }
  const TetrahedralSolid<3>& solid = modifiable.mesh();
  const VerticesModifier& modifier = modifiable.modifier();
  const PolyhedraAroundEdge shell = solid.polyhedra_around_edge(edge);
  const auto is_held_outside = [&](const std::array<index_t, 2>& tested) {
    return internal::is_edge_held_outside(solid, tested, shell);
  };
  for (const index_t tetrahedron : shell) {
    std::array<index_t, 2> opposite{{NO_ID, NO_ID}};
    std::size_t nb_opposite = 0;
    for (const index_t vertex : solid.polyhedron_vertices(tetrahedron)) {
      if (vertex != vertices[0] && vertex != vertices[1] && nb_opposite < 2) {
        opposite[nb_opposite++] = vertex;
      }
    }
    if (nb_opposite < 2) {
      continue;
    }
    if (immuable_edges.is_immuable(opposite, modifier) && !is_held_outside(opposite)) {
      return true;
    }
    for (const index_t ring_vertex : opposite) {
      const std::array<index_t, 2> from_e0{{vertices[0], ring_vertex}};
      const std::array<index_t, 2> from_e1{{vertices[1], ring_vertex}};
      if ((immuable_edges.is_immuable(from_e0, modifier) ||
           immuable_edges.is_immuable(from_e1, modifier)) &&
          !is_held_outside(from_e0) && !is_held_outside(from_e1)) {
        return true;
      }
    }
  }
  return false;
}

// Whether `other` lies within the tolerance of the plane of every border facet holding the
// border vertex `vertex` (a degenerate facet, without a plane, tests nothing): moving the vertex
// there keeps the border's shape.
bool is_vertex_border_planar(const TetrahedralSolid<3>& solid, index_t vertex, index_t other) {
  absl::InlinedVector<PolyhedronFacet, 10> border_facets;
  for (const PolyhedronVertex& around : solid.polyhedra_around_vertex(vertex)) {
    for (const PolyhedronFacet& facet : solid.polyhedron_facets_on_border(around.polyhedron_id)) {
      if (facet.facet_id == around.vertex_id) {
        continue;
      }
      if (std::find(border_facets.begin(), border_facets.end(), facet) == border_facets.end()) {
        border_facets.push_back(facet);
      }
    }
  }
  const Point<3>& position = solid.point(vertex);
  if (border_facets.size() < 2) {
    throw TalvoCommonModifierSolidException(position, ExceptionType::internal,
                                            "[is_vertex_border_planar] Should have found two "
                                            "facets.");
  }
  const Point<3>& other_position = solid.point(other);
  for (const PolyhedronFacet& facet : border_facets) {
    const std::optional<Vector<3>> normal = solid.polyhedron_facet_normal(facet);
    if (!normal) {
      continue;
    }
    if (point_plane_distance(other_position, Plane{*normal, position}) >
        BORDER_PLANARITY_TOLERANCE) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool is_move_point_allowed_by_constraints(const ModifiableObject<TetrahedralSolid<3>>& modifiable,
                                          index_t vertex, const SolidConstraints& constraints) {
  internal::check_vertex(modifiable.mesh(), vertex, "[is_move_point_allowed_by_constraints]");
  if (constraints.immuable_vertices.is_immuable(vertex, modifiable.modifier())) {
    return false;
  }
  return constraints.border_constraint != BorderConstraint::fixed ||
         !modifiable.mesh().is_vertex_on_border(vertex);
}

std::uint32_t allowed_collapse_edge_by_constraints(
    const ModifiableObject<TetrahedralSolid<3>>& modifiable, const PolyhedronFacetEdge& edge,
    const SolidConstraints& constraints) {
  internal::check_polyhedron_facet_edge(modifiable.mesh(), edge,
                                        "[allowed_collapse_edge_by_constraints]");
  const TetrahedralSolid<3>& solid = modifiable.mesh();
  const VerticesModifier& modifier = modifiable.modifier();
  const std::array<index_t, 2> vertices = solid.polyhedron_facet_edge_vertices(edge);
  if (constraints.immuable_edges.is_immuable(vertices, modifier) ||
      does_collapse_remove_immuable_edge(modifiable, edge, vertices, constraints.immuable_edges)) {
    return 0;
  }
  const double length = solid.edge_length(vertices);
  const auto is_direction_allowed = [&](index_t moved, index_t target) {
    if (constraints.immuable_vertices.is_immuable(moved, modifier) ||
        does_collapse_create_forbidden_element(modifiable, moved, target, constraints)) {
      return false;
    }
    if (!solid.is_vertex_on_border(moved)) {
      return true;
    }
    switch (constraints.border_constraint) {
      case BorderConstraint::fixed:
        return false;
      case BorderConstraint::planar:
        return !(length > DEGENERATE_EDGE_LENGTH) || is_vertex_border_planar(solid, moved, target);
      default:
        return true;
    }
  };
  std::uint32_t allowed = 0;
  if (is_direction_allowed(vertices[0], vertices[1])) {
    allowed |= COLLAPSE_E0_ONTO_E1_ALLOWED;
  }
  if (is_direction_allowed(vertices[1], vertices[0])) {
    allowed |= COLLAPSE_E1_ONTO_E0_ALLOWED;
  }
  return allowed;
}

}  // namespace talvo
