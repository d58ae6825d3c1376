// Constraint predicates of the operations that remove an edge by fanning its shell from a ring
// vertex, the apex: the edge swap and the edge split-collapse. Both create the edges from the
// apex to the ring and the facets from the apex to consecutive ring vertices and to the edge's
// vertices; for a border edge they also replace the two border facets through the edge by two
// facets through the segment joining the ring's ends.
#include <absl/container/fixed_array.h>
#include <absl/container/inlined_vector.h>
#include <absl/types/span.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <tuple>
#include <vector>

#include "core/argument_checks.h"
#include "constraints/constraint_predicates_internal.h"
#include "talvo/geometry/basic_objects.h"
#include "talvo/geometry/distances.h"
#include "talvo/modifier_solid/constraint_predicates.h"
#include "talvo/modifier_solid/one_ring.h"
#include "talvo/modifier_solid/tetrahedra_after.h"
#include "predictions/tetrahedra_after_internal.h"

namespace talvo {
namespace {

using internal::SolidConstraints;

constexpr double BORDER_TOLERANCE = 1e-6;
constexpr std::size_t CLOSED_MINIMUM_RING_SIZE = 3;

enum class RingOperation { swap, split_collapse };

// An open ring needs 3 vertices for a swap (a single tetrahedron has nothing to swap), 2 for a
// split-collapse.
std::size_t open_minimum_ring_size(RingOperation operation) {
  return operation == RingOperation::swap ? 3 : 2;
}

// Rings are a handful of vertices: a pairwise scan beats any set.
bool has_repeated_vertex(const absl::FixedArray<index_t>& ring) {
  for (std::size_t i = 0; i < ring.size(); ++i) {
    if (std::find(ring.begin() + i + 1, ring.end(), ring[i]) != ring.end()) {
      return true;
    }
  }
  return false;
}

void append_once(std::vector<index_t>& vertices, index_t vertex) {
  if (std::find(vertices.begin(), vertices.end(), vertex) == vertices.end()) {
    vertices.push_back(vertex);
  }
}

// The two ends (first, last) of an open ring, wherever the ring was rotated: consecutive ring
// vertices span a tetrahedron of the shell except at the one place where the ring wraps from its
// last vertex to its first. When the shell does not tell (no tetrahedron given), the ring is
// taken as it stands.
std::array<index_t, 2> open_ring_ends(const TetrahedralSolid<3>& solid,
                                      const absl::FixedArray<index_t>& ring,
                                      absl::Span<const index_t> shell) {
  const std::size_t n = ring.size();
  const auto spans_shell_tetrahedron = [&](index_t v, index_t w) {
    return std::any_of(shell.begin(), shell.end(), [&](index_t tetrahedron) {
      return solid.vertex_in_polyhedron(tetrahedron, v) &&
             solid.vertex_in_polyhedron(tetrahedron, w);
    });
  };
  for (std::size_t first = 0; first < n; ++first) {
    const index_t last = ring[(first + n - 1) % n];
    if (!spans_shell_tetrahedron(last, ring[first])) {
      return {{ring[first], last}};
    }
  }
  return {{ring[0], ring[n - 1]}};
}

// Whether the border around the border edge `vertices`, between its border facets (e0, e1,
// first) and (e0, e1, last), keeps its shape under the operation: both facets give way to two
// facets through the segment first-last, so that segment must cross the edge. A split-collapse
// also leaves its final vertex, at the apex, in the new border facets (e0, c, first), (c, e1,
// first), (e0, c, last), (c, e1, last): the apex must lie on one of the old ones.
bool does_border_keep_its_shape(const TetrahedralSolid<3>& solid,
                                const std::array<index_t, 2>& vertices,
                                const std::array<index_t, 2>& ends, index_t apex,
                                RingOperation operation) {
  const Point<3>& e0 = solid.point(vertices[0]);
  const Point<3>& e1 = solid.point(vertices[1]);
  const Point<3>& first = solid.point(ends[0]);
  const Point<3>& last = solid.point(ends[1]);
  if (std::get<0>(segment_segment_distance(Segment<3>{e0, e1}, Segment<3>{first, last})) >
      BORDER_TOLERANCE) {
    return false;
  }
  if (operation == RingOperation::swap) {
    return true;
  }
  const Point<3>& apex_point = solid.point(apex);
  return point_triangle_distance(apex_point, Triangle<3>{e0, e1, first}) <= BORDER_TOLERANCE ||
         point_triangle_distance(apex_point, Triangle<3>{e0, e1, last}) <= BORDER_TOLERANCE;
}

// Whether a split-collapse of the edge `vertices` into `apex` would take an immuable edge away.
// It deletes the shell tetrahedra holding the apex (the split cuts each in two halves, which
// then collapse onto the apex) and keeps the other shell tetrahedra, cut in two and fanned from
// the apex: those keep their own edges and add (apex, e0), (apex, e1) and (apex, x) for each of
// their ring vertices x. An edge of a deleted tetrahedron lives on only if a tetrahedron outside
// the deleted ones holds it or the fan adds it. (A swap needs no such test: its fan holds every
// edge of the shell but the swapped one.) `predicted_shell` is the prediction's list of removed
// tetrahedra, which is empty for a ring of two vertices: the shell is then walked here.
bool does_split_collapse_remove_immuable_edge(
    const ModifiableObject<TetrahedralSolid<3>>& modifiable, const PolyhedronFacetEdge& edge,
    const std::array<index_t, 2>& vertices, index_t apex, absl::Span<const index_t> predicted_shell,
    const ImmuableEdges& immuable_edges) {
  if (immuable_edges.empty()) {
    return false;
  }
  const TetrahedralSolid<3>& solid = modifiable.mesh();
  const VerticesModifier& modifier = modifiable.modifier();
  PolyhedraAroundEdge walked_shell;
  if (predicted_shell.empty()) {
    walked_shell = solid.polyhedra_around_edge(edge);
  }
  const absl::Span<const index_t> shell =
      predicted_shell.empty() ? absl::Span<const index_t>(walked_shell) : predicted_shell;
  absl::InlinedVector<index_t, 4> deleted;
  for (const index_t tetrahedron : shell) {
    if (solid.vertex_in_polyhedron(tetrahedron, apex)) {
      deleted.push_back(tetrahedron);
    }
  }
  const auto is_kept_in_shell = [&](index_t tetrahedron) {
    return std::find(deleted.begin(), deleted.end(), tetrahedron) == deleted.end();
  };
  const bool keeps_a_shell_tetrahedron = deleted.size() < shell.size();
  const auto is_ring_vertex_kept = [&](index_t ring_vertex) {
    return std::any_of(shell.begin(), shell.end(), [&](index_t tetrahedron) {
      return is_kept_in_shell(tetrahedron) && solid.vertex_in_polyhedron(tetrahedron, ring_vertex);
    });
  };
  const auto vanishes = [&](const std::array<index_t, 2>& tested) {
    return immuable_edges.is_immuable(tested, modifier) &&
           !internal::is_edge_held_outside(solid, tested, deleted);
  };
  for (const index_t tetrahedron : deleted) {
    index_t ring_vertex = NO_ID;
    for (const index_t vertex : solid.polyhedron_vertices(tetrahedron)) {
      if (vertex != vertices[0] && vertex != vertices[1] && vertex != apex) {
        ring_vertex = vertex;
      }
    }
    if (ring_vertex == NO_ID) {
      continue;
    }
    for (const index_t edge_vertex : vertices) {
      if (vanishes({edge_vertex, ring_vertex}) ||
          (!keeps_a_shell_tetrahedron && vanishes({edge_vertex, apex}))) {
        return true;
      }
    }
    if (!is_ring_vertex_kept(ring_vertex) && vanishes({apex, ring_vertex})) {
      return true;
    }
  }
  return false;
}

// The edge ring test of a swap or split-collapse of `edge` towards `apex`, on the predicted
// ring and shell. May rotate `ring` to start at the apex.
AllowedByConstraints edge_ring_test(const ModifiableObject<TetrahedralSolid<3>>& modifiable,
                                    const PolyhedronFacetEdge& edge, index_t apex,
                                    const std::optional<SolidEdgeTShape>& tshape,
                                    absl::FixedArray<index_t>& ring,
                                    absl::Span<const index_t> shell, RingOperation operation,
                                    const SolidConstraints& constraints) {
  AllowedByConstraints result;
  const std::size_t n = ring.size();
  const bool closed = n == shell.size();
  if (n < (closed ? CLOSED_MINIMUM_RING_SIZE : open_minimum_ring_size(operation))) {
    return result;
  }
  if (has_repeated_vertex(ring) || std::find(ring.begin(), ring.end(), apex) == ring.end()) {
    return result;
  }
  const TetrahedralSolid<3>& solid = modifiable.mesh();
  const VerticesModifier& modifier = modifiable.modifier();
  const ForbiddenEdges& forbidden_edges = constraints.forbidden_edges;
  const ForbiddenFacets& forbidden_facets = constraints.forbidden_facets;

  std::optional<index_t> tshape_vertex;
  if (tshape) {
    tshape_vertex = solid.polyhedron_vertex({tshape->polyhedron, tshape->apex});
  }
  const bool apex_fixed = internal::is_apex_fixed(modifiable, apex, tshape_vertex, constraints);

  const std::array<index_t, 2> vertices = solid.polyhedron_facet_edge_vertices(edge);
  bool blocked = constraints.immuable_edges.is_immuable(vertices, modifier) ||
                 (operation == RingOperation::split_collapse &&
                  does_split_collapse_remove_immuable_edge(modifiable, edge, vertices, apex, shell,
                                                           constraints.immuable_edges));

  if (!closed) {
    const std::array<index_t, 2> ends = open_ring_ends(solid, ring, shell);
    const auto [first, last] = ends;
    if (constraints.border_constraint == BorderConstraint::fixed) {
      blocked = true;
    } else if (constraints.border_constraint == BorderConstraint::planar &&
               !does_border_keep_its_shape(solid, vertices, ends, apex, operation)) {
      blocked = true;
    }
    if (forbidden_edges.is_forbidden({first, last}, modifier) ||
        forbidden_facets.is_forbidden(std::array<index_t, 3>{{first, last, vertices[0]}},
                                      modifier) ||
        forbidden_facets.is_forbidden(std::array<index_t, 3>{{first, last, vertices[1]}},
                                      modifier)) {
      append_once(result.blocking_vertices, first);
      blocked = true;
    }
  }

  if (!forbidden_edges.empty() || !forbidden_facets.empty()) {
    internal::rotate_one_ring_from_apex(ring, apex);
    for (std::size_t i = 1; i < n; ++i) {
      const index_t vertex = ring[i];
      if (forbidden_edges.is_forbidden({apex, vertex}, modifier) ||
          forbidden_facets.is_forbidden(std::array<index_t, 3>{{apex, vertex, vertices[0]}},
                                        modifier) ||
          forbidden_facets.is_forbidden(std::array<index_t, 3>{{apex, vertex, vertices[1]}},
                                        modifier)) {
        result.blocking_vertices.push_back(vertex);
        blocked = true;
      }
    }
    for (std::size_t i = 0; i + 2 < n; ++i) {
      if (forbidden_facets.is_forbidden(std::array<index_t, 3>{{apex, ring[i + 1], ring[i + 2]}},
                                        modifier)) {
        append_once(result.blocking_vertices, ring[i + 1]);
        blocked = true;
      }
    }
  }

  result.status = (blocked ? 0 : AllowedByConstraints::OPERATION_ALLOWED) |
                  (apex_fixed ? 0 : AllowedByConstraints::APEX_FREE);
  return result;
}

// The shell a swap or split-collapse record lists as removed: none when the plan is impossible.
absl::Span<const index_t> removed_by(const internal::SwapEdgePlan& plan) {
  return plan.possible ? absl::Span<const index_t>(plan.around) : absl::Span<const index_t>();
}

}  // namespace

namespace detail {

bool is_swap_edge_allowed_by_constraints(const ModifiableObject<TetrahedralSolid<3>>& modifiable,
                                         const PolyhedronFacetEdge& edge, index_t apex,
                                         const std::optional<SolidEdgeTShape>& tshape,
                                         SwapEdgeTetrahedraAfter& after,
                                         const SolidConstraints& constraints) {
  internal::check_polyhedron_facet_edge(modifiable.mesh(), edge,
                                        "[is_swap_edge_allowed_by_constraints]");
  internal::check_vertex(modifiable.mesh(), apex, "[is_swap_edge_allowed_by_constraints]");
  return edge_ring_test(modifiable, edge, apex, tshape, after.one_ring, after.removed_tetrahedra,
                        RingOperation::swap, constraints)
      .is_allowed();
}

AllowedByConstraints allowed_split_collapse_edge_by_constraints(
    const ModifiableObject<TetrahedralSolid<3>>& modifiable, const PolyhedronFacetEdge& edge,
    index_t apex, const std::optional<SolidEdgeTShape>& tshape,
    SplitCollapseEdgeTetrahedraAfter& after, const SolidConstraints& constraints) {
  internal::check_polyhedron_facet_edge(modifiable.mesh(), edge,
                                        "[allowed_split_collapse_edge_by_constraints]");
  internal::check_vertex(modifiable.mesh(), apex, "[allowed_split_collapse_edge_by_constraints]");
  return edge_ring_test(modifiable, edge, apex, tshape, after.one_ring, after.removed_tetrahedra,
                        RingOperation::split_collapse, constraints);
}

}  // namespace detail

// The ring and shell come straight from the plan, as the record would hold them: building the
// record would also build its new tetrahedra, which spill out of their inline storage.
bool is_swap_edge_allowed_by_constraints(const ModifiableObject<TetrahedralSolid<3>>& modifiable,
                                         const PolyhedronFacetEdge& edge, index_t apex,
                                         const std::optional<SolidEdgeTShape>& tshape,
                                         const SolidConstraints& constraints) {
  internal::check_polyhedron_facet_edge(modifiable.mesh(), edge,
                                        "[is_swap_edge_allowed_by_constraints]");
  internal::check_vertex(modifiable.mesh(), apex, "[is_swap_edge_allowed_by_constraints]");
  internal::SwapEdgePlan plan = internal::plan_swap_edge(modifiable.mesh(), edge, apex);
  return edge_ring_test(modifiable, edge, apex, tshape, plan.ring.vertices, removed_by(plan),
                        RingOperation::swap, constraints)
      .is_allowed();
}

AllowedByConstraints allowed_split_collapse_edge_by_constraints(
    const ModifiableObject<TetrahedralSolid<3>>& modifiable, const PolyhedronFacetEdge& edge,
    index_t apex, const std::optional<SolidEdgeTShape>& tshape,
    const SolidConstraints& constraints) {
  internal::check_polyhedron_facet_edge(modifiable.mesh(), edge,
                                        "[allowed_split_collapse_edge_by_constraints]");
  internal::check_vertex(modifiable.mesh(), apex, "[allowed_split_collapse_edge_by_constraints]");
  internal::SwapEdgePlan plan = internal::plan_swap_edge(modifiable.mesh(), edge, apex);
  return edge_ring_test(modifiable, edge, apex, tshape, plan.ring.vertices, removed_by(plan),
                        RingOperation::split_collapse, constraints);
}

}  // namespace talvo
