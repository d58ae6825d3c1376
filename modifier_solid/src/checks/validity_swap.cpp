#include <algorithm>
#include <array>
#include <cstddef>

#include "core/argument_checks.h"
#include "talvo/modifier_solid/tetrahedra_after.h"
#include "talvo/modifier_solid/validity.h"
#include "checks/validity_internal.h"

namespace talvo {
namespace {

// The edges a swap creates: the apex joined to every ring vertex it shares no facet of the
// shell with (ring[2] .. ring[n-2] for a closed ring, one more next to the border gap of an open
// ring when the gap touches the apex), and for an open ring whose gap does not touch the apex the
// edge across the gap, which closes the border there. None of them may exist already, or the new
// tetrahedra would overlap the ones that hold it. `border_gap` is the position g of the rotated
// ring (apex first) where (ring[g - 1], ring[g]), with ring[-1] = ring[n - 1], are the ends of an
// open ring; SwapEdgePlan::NO_GAP for a closed ring.
bool creates_existing_edge(const TetrahedralSolid<3>& solid, index_t apex,
                           absl::Span<const index_t> ring, std::size_t border_gap) {
  const std::size_t n = ring.size();
  for (std::size_t j = 1; j < n; ++j) {
    const bool shell_neighbour = (j == 1 && border_gap != 1) || (j == n - 1 && border_gap != 0);
    if (!shell_neighbour && internal::is_current_edge(solid, {apex, ring[j]})) {
      return true;
    }
  }
  return border_gap >= 2 && border_gap < n &&
         internal::is_current_edge(solid, {ring[border_gap - 1], ring[border_gap]});
}

// The border gap of a prediction's ring: the consecutive pair that no removed tetrahedron
// holds; none when the ring is closed (as many ring vertices as removed tetrahedra).
std::size_t border_gap_of(const TetrahedralSolid<3>& solid, const SwapEdgeTetrahedraAfter& after) {
  const std::size_t n = after.one_ring.size();
  if (n == after.removed_tetrahedra.size()) {
    return internal::SwapEdgePlan::NO_GAP;
  }
  for (std::size_t i = 0; i < n; ++i) {
    const std::array<index_t, 2> pair{after.one_ring[i], after.one_ring[(i + 1) % n]};
    const bool held = std::any_of(
        after.removed_tetrahedra.begin(), after.removed_tetrahedra.end(),
        [&](index_t t) { return internal::holds_edge(solid.polyhedron_vertices(t), pair); });
    if (!held) {
      return (i + 1) % n;
    }
  }
  return internal::SwapEdgePlan::NO_GAP;
}

template <typename Tetrahedra>
bool is_swap_edge_fan_valid(const TetrahedralSolid<3>& solid, index_t apex,
                            const Tetrahedra& tetrahedra, absl::Span<const index_t> ring,
                            std::size_t border_gap) {
  if (tetrahedra.size() == 0) {
    return false;
  }
  for (std::size_t j = 0; j < tetrahedra.size(); ++j) {
    if (!internal::is_positive(tetrahedra[j])) {
      return false;
    }
  }
  return !creates_existing_edge(solid, apex, ring, border_gap);
}

}  // namespace

bool is_swap_facet_valid(const TetrahedralSolid<3>& solid, const PolyhedronFacet& facet) {
  internal::check_polyhedron_facet(solid, facet, "[is_swap_facet_valid]");
  if (solid.is_polyhedron_facet_on_border(facet)) {
    return false;
  }
  if (!internal::are_all_positive(tetrahedra_after_swap_facet(solid, facet).tetrahedra)) {
    return false;
  }
  return !internal::are_facet_apexes_joined(solid, facet);
}

SwapFacetValidity swap_facet_validity(const TetrahedralSolid<3>& solid,
                                      const PolyhedronFacet& facet) {
  internal::check_polyhedron_facet(solid, facet, "[swap_facet_validity]");
  SwapFacetValidity validity;
  if (solid.is_polyhedron_facet_on_border(facet)) {
    validity.facet_on_border = true;
    return validity;
  }
  internal::record_rejected_swap(tetrahedra_after_swap_facet(solid, facet), validity);
  return validity;
}

bool is_swap_edge_valid(const TetrahedralSolid<3>& solid, const PolyhedronFacetEdge& edge,
                        index_t apex) {
  internal::check_polyhedron_facet_edge(solid, edge, "[is_swap_edge_valid]");
  internal::check_vertex(solid, apex, "[is_swap_edge_valid]");
  // Same answer as detail::is_swap_edge_valid of the prediction, but the fan is checked as it
  // is computed: no record to fill, and an early stop at the first rejected tetrahedron.
  const internal::SwapEdgePlan plan = internal::plan_swap_edge(solid, edge, apex);
  if (!plan.possible) {
    return false;
  }
  return is_swap_edge_fan_valid(
      solid, apex,
      internal::SwapEdgeFan{solid, plan, solid.point(apex), internal::FanPairs::all},
      plan.ring.vertices, plan.border_gap);
}

SwapEdgeValidity swap_edge_validity(const TetrahedralSolid<3>& solid,
                                    const PolyhedronFacetEdge& edge, index_t apex) {
  internal::check_polyhedron_facet_edge(solid, edge, "[swap_edge_validity]");
  internal::check_vertex(solid, apex, "[swap_edge_validity]");
  SwapEdgeValidity validity;
  internal::record_rejected_swap(tetrahedra_after_swap_edge(solid, edge, apex), validity);
  return validity;
}

namespace detail {

bool is_swap_edge_valid(const TetrahedralSolid<3>& solid, index_t apex,
                        const SwapEdgeTetrahedraAfter& after) {
  internal::check_vertex(solid, apex, "[is_swap_edge_valid]");
  return is_swap_edge_fan_valid(solid, apex, after.tetrahedra, after.one_ring,
                                border_gap_of(solid, after));
}

}  // namespace detail
}  // namespace talvo
