/*
 * Decides whether a collapse or split-collapse would pinch or glue the border by reducing the
 * neighbourhood to a ring of flag pairs. Each public test checks its arguments first, since the
 * lookups after it check nothing, then builds its ring from facet-on-border queries and hands it
 * to one shared counter. The order of the entries matters, because only neighbouring entries are
 * compared.
 */
#include "core/argument_checks.h"
#include "talvo/modifier_solid/topological_invalidities.h"
#include "checks/topological_internal.h"

namespace talvo {
namespace internal {
namespace {

// How many border changes the step from `previous` to `current` adds; sets `glued` when both
// tetrahedra touch the border with both facets.
int border_changes(const BorderFlags& previous, const BorderFlags& current, bool& glued) {
  // A step counts as one change exactly when the two entries between them set both flags: {1,0} to
  // {0,1} gives 1, {1,0} to {0,0} gives 0. Four set flags give 0 and raise glued instead, which is
  // never cleared again.
  if (!previous[0]) {
    if (!current[0]) {
      return 0;
    }
    return previous[1] || current[1] ? 1 : 0;
  }
  if (!previous[1]) {
    return current[1] ? 1 : 0;
  }
  if (current[0] && current[1]) {
    glued = true;
    return 0;
  }
  return 1;
}

}  // namespace

BorderRingCheck border_ring_test(absl::Span<const BorderFlags> ring, bool open) {
  if (ring.size() == 1) {
    return BorderRingCheck{true, !(ring[0][0] && ring[0][1])};
  }
  int changes = open ? 2 : 0;
  bool glued = false;
  // The empty case is tested first because size() - 1 would wrap around on an unsigned zero. A
  // closed ring takes one more step, from the last entry back to the first.
  const std::size_t nb_steps = ring.empty() ? 0 : (open ? ring.size() - 1 : ring.size());
  for (std::size_t i = 0; i < nb_steps; ++i) {
    changes += border_changes(ring[i], ring[(i + 1) % ring.size()], glued);
  }
  // An open ring starts at 2, so a single change fails it; a closed one passes with two.
  return BorderRingCheck{changes < 3, !glued};
}

std::optional<OpenBorderRing> collapse_border_ring(const TetrahedralSolid<3>& solid,
                                                   const PolyhedronFacetEdge& edge) {
  const std::array<index_t, 2> vertices = solid.polyhedron_facet_edge_vertices(edge);
  if (!solid.is_vertex_on_border(vertices[0]) && !solid.is_vertex_on_border(vertices[1])) {
    return std::nullopt;
  }
  OpenBorderRing result;
  for (const index_t tetrahedron : solid.polyhedra_around_edge(edge)) {
    result.ring.push_back({is_facet_opposite_on_border(solid, tetrahedron, vertices[0]),
                           is_facet_opposite_on_border(solid, tetrahedron, vertices[1])});
  }
  result.open = solid.is_edge_on_border(vertices, edge.polyhedron_facet.polyhedron_id);
  return result;
}

}  // namespace internal

BorderRingCheck does_collapse_edge_create_topological_invalidities(
    const TetrahedralSolid<3>& solid, const PolyhedronFacetEdge& edge) {
  internal::check_polyhedron_facet_edge(solid, edge,
                                        "[does_collapse_edge_create_topological_invalidities]");
  const std::optional<internal::OpenBorderRing> ring = internal::collapse_border_ring(solid, edge);
  if (!ring) {
    return BorderRingCheck{};
  }
  return internal::border_ring_test(ring->ring, ring->open);
}

BorderRingCheck does_split_collapse_edge_create_topological_invalidities(
    const TetrahedralSolid<3>& solid, const PolyhedronFacetEdge& edge, index_t apex) {
  internal::check_polyhedron_facet_edge(
      solid, edge, "[does_split_collapse_edge_create_topological_invalidities]");
  internal::check_vertex(solid, apex, "[does_split_collapse_edge_create_topological_invalidities]");
  const std::array<index_t, 2> vertices = solid.polyhedron_facet_edge_vertices(edge);
  const std::array<index_t, 3> facet_vertices{vertices[0], vertices[1], apex};
  const std::optional<PolyhedronFacet> facet =
      solid.polyhedron_facet_from_vertices(facet_vertices, edge.polyhedron_facet.polyhedron_id);
  if (!facet) {
    return BorderRingCheck{};
  }
  // Per side of the facet: whether its facet opposite the apex, and those opposite e0 and e1,
  // lie on the border.
  const auto side_flags = [&](index_t tetrahedron) {
    return std::array<bool, 3>{
        internal::is_facet_opposite_on_border(solid, tetrahedron, apex),
        internal::is_facet_opposite_on_border(solid, tetrahedron, vertices[0]),
        internal::is_facet_opposite_on_border(solid, tetrahedron, vertices[1])};
  };
  const std::array<bool, 3> first = side_flags(facet->polyhedron_id);
  // The split cuts the tetrahedron in two at X. Both halves keep part of the facet opposite the
  // apex, but each keeps only one of the facets opposite e0 and e1. On a border facet, flags
  // {1,0,1} give {1,0}, {1,1}: one change, 2 + 1 = 3, rejected.
  internal::BorderRing ring{{first[0], first[1]}, {first[0], first[2]}};
  const bool open = solid.is_polyhedron_facet_on_border(*facet);
  if (!open) {
    const std::optional<PolyhedronFacet> adjacent = solid.polyhedron_adjacent_facet(*facet);
    if (!adjacent) {
      return BorderRingCheck{};
    }
    const std::array<bool, 3> second = side_flags(adjacent->polyhedron_id);
    // Reversed order, e1 before e0, so that halves meeting across the facet are neighbours and the
    // ring closes on the e0 side.
    ring.push_back({second[0], second[2]});
    ring.push_back({second[0], second[1]});
  }
  return internal::border_ring_test(ring, open);
}

BorderRingCheck does_split_collapse_facet_create_topological_invalidities(
    const TetrahedralSolid<3>& solid, const PolyhedronFacet& facet) {
  internal::check_polyhedron_facet(solid, facet,
                                   "[does_split_collapse_facet_create_topological_invalidities]");
  const bool on_border = solid.is_polyhedron_facet_on_border(facet);
  internal::BorderRing ring;
  for (const index_t vertex : solid.polyhedron_facet_vertices(facet)) {
    ring.push_back(
        {on_border, internal::is_facet_opposite_on_border(solid, facet.polyhedron_id, vertex)});
  }
  // Off the border every first flag is false, so the test passes. On it, one further border facet
  // gives two changes and passes; two are always neighbours in a closed ring of three and count as
  // glued.
  return internal::border_ring_test(ring, false);
}

}  // namespace talvo
