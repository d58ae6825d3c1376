/*
 * Predicts the tetrahedra that swapping a facet or an edge would give, reading the solid without
 * changing it. The facet case is direct: the two tetrahedra sharing the facet become three around
 * a new edge joining their apexes. The edge case has two stages: a plan gathers the ring around
 * the edge and rotates it to start at the apex, then a fan built on that plan fills the record. A
 * border facet throws, whereas an apex that cannot serve gives an empty record.
 */
#include <algorithm>
#include <utility>

#include "core/argument_checks.h"
#include "talvo/modifier_solid/modifier_solid_exception.h"
#include "talvo/modifier_solid/one_ring.h"
#include "talvo/modifier_solid/tetrahedra_after.h"
#include "predictions/tetrahedra_after_internal.h"

namespace talvo {
namespace internal {

SwapEdgePlan plan_swap_edge(const TetrahedralSolid<3>& solid, const PolyhedronFacetEdge& edge,
                            index_t apex) {
  const std::array<index_t, 2> vertices = solid.polyhedron_facet_edge_vertices(edge);
  absl::InlinedVector<index_t, 10> around = solid.polyhedra_around_edge(edge);
  EdgeOneRing ring = one_ring_vertices(solid, vertices, around);
  const std::size_t n = ring.vertices.size();
  const auto apex_position = static_cast<std::size_t>(
      std::find(ring.vertices.begin(), ring.vertices.end(), apex) - ring.vertices.begin());
  // When the apex is not on the ring, find returns end, so apex_position equals n and the swap is
  // not possible. The ring then stays unrotated and border_gap stays NO_GAP, as it also does for a
  // closed ring.
  const bool possible = n >= 3 && apex_position < n;
  std::size_t border_gap = SwapEdgePlan::NO_GAP;
  if (possible) {
    rotate_one_ring_from_apex(ring.vertices, apex);
    if (!ring.closed) {
      // The pair (last, first) of the unrotated ring, after the rotation.
      border_gap = (n - apex_position) % n;
    }
  }
  return SwapEdgePlan{vertices, std::move(around), std::move(ring), possible, border_gap};
}

SwapEdgeTetrahedraAfter swap_edge_tetrahedra_after(const TetrahedralSolid<3>& solid,
                                                   SwapEdgePlan&& plan,
                                                   const Point<3>& apex_point, FanPairs pairs) {
  if (!plan.possible) {
    return SwapEdgeTetrahedraAfter{0, 0, std::move(plan.ring.vertices)};
  }
  const SwapEdgeFan fan{solid, plan, apex_point, pairs};
  // The fan reads the plan's ring, so the record gets a copy of it.
  SwapEdgeTetrahedraAfter after{fan.size(), plan.around.size(),
                                absl::FixedArray<index_t>(plan.ring.vertices)};
  for (std::size_t j = 0; j < fan.size(); ++j) {
    after.tetrahedra[j] = fan[j];
  }
  std::copy(plan.around.begin(), plan.around.end(), after.removed_tetrahedra.begin());
  return after;
}

}  // namespace internal

SwapTetrahedraAfter tetrahedra_after_swap_facet(const TetrahedralSolid<3>& solid,
                                                const PolyhedronFacet& facet) {
  internal::check_polyhedron_facet(solid, facet, "[tetrahedra_after_swap_facet]");
  const std::optional<PolyhedronFacet> adjacent = solid.polyhedron_adjacent_facet(facet);
  if (!adjacent) {
    throw TalvoCommonModifierSolidException(solid.polyhedron_facet_barycenter(facet),
                                            ExceptionType::data,
                                            "[SwapFacet] Facet should have an adjacent tetrahedron");
  }
  // A facet's local index is also that of the vertex opposite it, so facet_id finds each apex
  // directly.
  const Point<3>& apex = solid.point(solid.polyhedron_vertex({facet.polyhedron_id, facet.facet_id}));
  const Point<3>& adjacent_apex =
      solid.point(solid.polyhedron_vertex({adjacent->polyhedron_id, adjacent->facet_id}));
  const auto facet_vertices = solid.polyhedron_facet_vertices(facet);
  SwapTetrahedraAfter after{3, 2};
  for (std::size_t k = 0; k < 3; ++k) {
    // Each new tetrahedron joins both apexes to one edge of the facet; k = 2 wraps round to
    // vertices 2 and 0. The order of the four points sets the sign of the volume, so exchanging
    // the two apexes would turn every result inside out.
    after.tetrahedra[k] = Tetrahedron{adjacent_apex, apex, solid.point(facet_vertices[k]),
                                      solid.point(facet_vertices[(k + 1) % 3])};
  }
  after.removed_tetrahedra[0] = facet.polyhedron_id;
  after.removed_tetrahedra[1] = adjacent->polyhedron_id;
  return after;
}

SwapEdgeTetrahedraAfter tetrahedra_after_swap_edge(const TetrahedralSolid<3>& solid,
                                                   const PolyhedronFacetEdge& edge,
                                                   index_t apex) {
  internal::check_polyhedron_facet_edge(solid, edge, "[tetrahedra_after_swap_edge]");
  // The apex needs its own check because its point is read below even when the plan turns out not
  // to be possible.
  internal::check_vertex(solid, apex, "[tetrahedra_after_swap_edge]");
  return internal::swap_edge_tetrahedra_after(solid, internal::plan_swap_edge(solid, edge, apex),
                                              solid.point(apex), internal::FanPairs::all);
}

}  // namespace talvo
