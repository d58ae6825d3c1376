#include <algorithm>

#include "talvo/modifier_solid/tetrahedra_after.h"
#include "talvo/modifier_solid/validity.h"
#include "validity_internal.h"

namespace talvo {
namespace {

// Whether some current tetrahedron holds both vertices. The edge store only grows between two
// cleans, so an edge found there may be left over from replaced tetrahedra: the walk decides.
bool is_current_edge(const TetrahedralSolid<3>& solid, const std::array<index_t, 2>& vertices) {
  if (solid.are_edges_enabled()) {
    if (!solid.edges().edge_from_vertices(vertices)) {
      return false;
    }
  }
  return solid.polyhedron_around_edge(vertices).has_value();
}

// The swap joins the apex to ring[2] .. ring[n-2]; none of these edges may exist already, or the
// new tetrahedra would overlap the ones that hold it.
bool creates_existing_edge(const TetrahedralSolid<3>& solid, index_t apex,
                           absl::Span<const index_t> ring) {
  if (solid.are_edges_enabled()) {
    for (std::size_t i = 2; i + 1 < ring.size(); ++i) {
      if (is_current_edge(solid, {apex, ring[i]})) {
        return true;
      }
    }
    return false;
  }
  for (const PolyhedronVertex& entry : solid.polyhedra_around_vertex(apex)) {
    const auto vertices = solid.polyhedron_vertices(entry.polyhedron_id);
    for (std::size_t i = 2; i + 1 < ring.size(); ++i) {
      if (std::find(vertices.begin(), vertices.end(), ring[i]) != vertices.end()) {
        return true;
      }
    }
  }
  return false;
}

template <typename Tetrahedra>
bool is_swap_edge_fan_valid(const TetrahedralSolid<3>& solid, index_t apex,
                            const Tetrahedra& tetrahedra, absl::Span<const index_t> ring) {
  if (tetrahedra.size() == 0) {
    return false;
  }
  for (std::size_t j = 0; j < tetrahedra.size(); ++j) {
    if (!internal::is_positive(tetrahedra[j])) {
      return false;
    }
  }
  return ring.size() <= 3 || !creates_existing_edge(solid, apex, ring);
}

}  // namespace

bool is_swap_facet_valid(const TetrahedralSolid<3>& solid, const PolyhedronFacet& facet) {
  if (solid.is_polyhedron_facet_on_border(facet)) {
    return false;
  }
  return internal::are_all_positive(tetrahedra_after_swap_facet(solid, facet).tetrahedra);
}

SwapFacetValidity swap_facet_validity(const TetrahedralSolid<3>& solid,
                                      const PolyhedronFacet& facet) {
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
  // Same answer as detail::is_swap_edge_valid of the prediction, but the fan is checked as it
  // is computed: no record to fill, and an early stop at the first rejected tetrahedron.
  const internal::SwapEdgePlan plan = internal::plan_swap_edge(solid, edge, apex);
  if (!plan.possible) {
    return false;
  }
  return is_swap_edge_fan_valid(solid, apex, internal::SwapEdgeFan{solid, plan, solid.point(apex), internal::FanPairs::all},
                                plan.ring.vertices);
}

SwapEdgeValidity swap_edge_validity(const TetrahedralSolid<3>& solid,
                                    const PolyhedronFacetEdge& edge, index_t apex) {
  SwapEdgeValidity validity;
  internal::record_rejected_swap(tetrahedra_after_swap_edge(solid, edge, apex), validity);
  return validity;
}

namespace detail {

bool is_swap_edge_valid(const TetrahedralSolid<3>& solid, index_t apex,
                        const SwapEdgeTetrahedraAfter& after) {
  return is_swap_edge_fan_valid(solid, apex, after.tetrahedra, after.one_ring);
}

}  // namespace detail
}  // namespace talvo
