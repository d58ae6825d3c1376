#include "talvo/cutter_solid/swap_along_path.h"

#include <any>
#include <array>
#include <optional>
#include <utility>
#include <vector>

#include "swap_along_shared.h"
#include "talvo/cutter_solid/cutter_solid_exception.h"
#include "talvo/cutter_solid/solid_path_finder.h"
#include "talvo/modifier_common/forbidden_elements.h"
#include "talvo/modifier_solid/one_ring.h"
#include "talvo/modifier_solid/validity.h"

namespace talvo {
namespace internal {

class SolidSwapAlongPath::Impl {
 public:
  Impl(const TetrahedralSolid<3>& solid, TetrahedralSolidModifier& modifier, index_t begin,
       index_t end)
      : solid(solid), modifier(modifier), begin(begin), end(end) {}

  const TetrahedralSolid<3>& solid;
  TetrahedralSolidModifier& modifier;
  index_t begin;
  index_t end;
  SwapAlongPathInfo info;
  // Edges and facets swapped away so far, as vertex pairs and triples.
  ForbiddenEdges forbidden_edges;
  ForbiddenFacets forbidden_facets;
};

SolidSwapAlongPath::SolidSwapAlongPath(const TetrahedralSolid<3>& solid,
                                       TetrahedralSolidModifier& modifier, index_t begin,
                                       index_t end) {
  check_swap_arguments(solid, modifier, {begin, end}, "SolidSwapAlongPath", std::any{nullptr});
  impl_ = std::make_unique<Impl>(solid, modifier, begin, end);
}

SolidSwapAlongPath::~SolidSwapAlongPath() = default;

bool SolidSwapAlongPath::is_swap_facet_allowed(const PolyhedronFacet& /*facet*/) { return true; }

bool SolidSwapAlongPath::is_swap_edge_allowed(const PolyhedronFacetEdge& /*edge*/,
                                              index_t /*apex*/) {
  return true;
}

SwapAlongPathInfo SolidSwapAlongPath::swap() {
  const TetrahedralSolid<3>& solid = impl_->solid;
  // Every swap adds the element it removes to the forbidden sets and no swap creates a
  // forbidden element again, so each pass that swaps grows those sets: the passes end.
  for (;;) {
    const std::optional<std::vector<SolidPath>> paths =
        SolidPathFinder{solid, impl_->begin, impl_->end}.find_path();
    if (!paths) {
      break;
    }
    if (all_paths_are_vertices(*paths)) {
      impl_->info.path_edges = compute_path_edges(*paths);
      break;
    }
    bool swapped = false;
    bool leaves_solid = false;
    for (auto path = paths->rbegin(); path != paths->rend(); ++path) {
      if (path->is_vertex()) {
        continue;
      }
      // A crossing made stale by an earlier swap of this pass is skipped before its border
      // test: a walk around an edge started from a replaced tetrahedron runs into neighbours
      // rewired to the new ones and can read as the border.
      if (!impl_->modifier.is_tetrahedron_active(path->facet.polyhedron_id)) {
        continue;
      }
      if (path->is_facet()) {
        if (solid.is_polyhedron_facet_on_border(path->facet)) {
          leaves_solid = true;
          break;
        }
        swapped |= try_swap_facet(path->facet);
      } else if (path->is_edge()) {
        const PolyhedronFacetEdge edge{path->facet, path->get_edge_index()};
        if (solid.is_edge_on_border(solid.polyhedron_facet_edge_vertices(edge),
                                    path->facet.polyhedron_id)) {
          leaves_solid = true;
          break;
        }
        swapped |= try_swap_edge(edge);
      }
    }
    if (leaves_solid || !swapped) {
      break;
    }
  }
  return impl_->info;
}

bool SolidSwapAlongPath::all_paths_are_vertices(absl::Span<const SolidPath> paths) const {
  for (const SolidPath& path : paths) {
    if (!path.is_vertex()) {
      return false;
    }
  }
  return true;
}

std::vector<PolyhedronFacetEdge> SolidSwapAlongPath::compute_path_edges(
    absl::Span<const SolidPath> paths) const {
  const TetrahedralSolid<3>& solid = impl_->solid;
  std::vector<PolyhedronFacetEdge> edges;
  for (std::size_t i = 1; i < paths.size(); ++i) {
    const std::array<index_t, 2> vertices{{paths[i - 1].vertex, paths[i].vertex}};
    std::optional<PolyhedronFacetEdge> edge = solid.polyhedron_facet_edge_from_vertices(vertices);
    if (!edge) {
      edge = solid.polyhedron_facet_edge_from_vertices({vertices[1], vertices[0]});
    }
    if (!edge) {
      throw TalvoCommonCutterSolidException(
          solid.edge_barycenter(vertices), ExceptionType::internal,
          "[SwapAlongPath::compute_path_edges] Cannot find PolyhedronFacetEdge from two "
          "successive vertices");
    }
    edges.push_back(*edge);
  }
  return edges;
}

bool SolidSwapAlongPath::is_swap_facet_forbidden(const PolyhedronFacet& facet) const {
  const TetrahedralSolid<3>& solid = impl_->solid;
  const index_t apex = solid.polyhedron_vertex({facet.polyhedron_id, facet.facet_id});
  const PolyhedronFacet other = solid.polyhedron_adjacent_facet(facet).value();
  const index_t other_apex = solid.polyhedron_vertex({other.polyhedron_id, other.facet_id});
  if (impl_->forbidden_edges.is_forbidden({apex, other_apex}, impl_->modifier)) {
    return true;
  }
  for (const index_t vertex : solid.polyhedron_facet_vertices(facet)) {
    const std::array<index_t, 3> created{{apex, other_apex, vertex}};
    if (impl_->forbidden_facets.is_forbidden(created, impl_->modifier)) {
      return true;
    }
  }
  return false;
}

bool SolidSwapAlongPath::try_swap_facet(const PolyhedronFacet& facet) {
  if (!impl_->modifier.is_tetrahedron_active(facet.polyhedron_id) ||
      is_swap_facet_forbidden(facet) || !is_swap_facet_valid(impl_->solid, facet) ||
      !is_swap_facet_allowed(facet)) {
    return false;
  }
  impl_->forbidden_facets.add(impl_->solid.polyhedron_facet_vertices(facet));
  record_swap(impl_->modifier.swap_facet(facet), impl_->info.facets, impl_->info.tetrahedra);
  return true;
}

std::optional<index_t> SolidSwapAlongPath::swap_edge_apex(const PolyhedronFacetEdge& edge) const {
  const TetrahedralSolid<3>& solid = impl_->solid;
  const EdgeOneRing ring = one_ring_vertices(solid, solid.polyhedron_facet_edge_vertices(edge),
                                             solid.polyhedra_around_edge(edge));
  for (const index_t apex : ring.vertices) {
    if (!is_swap_edge_forbidden(edge, apex, ring.vertices, ring.closed) &&
        is_swap_edge_valid(solid, edge, apex)) {
      return apex;
    }
  }
  return std::nullopt;
}

bool SolidSwapAlongPath::is_swap_edge_forbidden(const PolyhedronFacetEdge& edge, index_t apex,
                                                absl::Span<const index_t> ring,
                                                bool /*closed*/) const {
  const ForbiddenEdges& edges = impl_->forbidden_edges;
  const ForbiddenFacets& facets = impl_->forbidden_facets;
  const VerticesModifier& modifier = impl_->modifier;
  const std::array<index_t, 2> ends = impl_->solid.polyhedron_facet_edge_vertices(edge);
  const auto is_facet_forbidden = [&](index_t v0, index_t v1, index_t v2) {
    const std::array<index_t, 3> facet{{v0, v1, v2}};
    return facets.is_forbidden(facet, modifier);
  };
  // The new edges from the apex and the new facets through them and an end of the edge.
  for (const index_t vertex : ring) {
    if (vertex == apex) {
      continue;
    }
    if (edges.is_forbidden({vertex, apex}, modifier) ||
        is_facet_forbidden(ends[0], vertex, apex) || is_facet_forbidden(ends[1], vertex, apex)) {
      return true;
    }
  }
  // The new facets from the apex over each pair of consecutive ring vertices away from it. The
  // fan also covers the pair (last, first): across the gap of an open ring, and as the wrap of a
  // closed one (where the facet a 2-3 swap removed would otherwise come back), so `closed` does
  // not change the answer.
  for (std::size_t i = 0; i < ring.size(); ++i) {
    const index_t next = ring[(i + 1) % ring.size()];
    if (ring[i] != apex && next != apex && ring[i] != next &&
        is_facet_forbidden(ring[i], next, apex)) {
      return true;
    }
  }
  return false;
}

bool SolidSwapAlongPath::try_swap_edge(const PolyhedronFacetEdge& edge) {
  if (!impl_->modifier.is_tetrahedron_active(edge.polyhedron_facet.polyhedron_id)) {
    return false;
  }
  const std::optional<index_t> apex = swap_edge_apex(edge);
  if (!apex || !is_swap_edge_allowed(edge, *apex)) {
    return false;
  }
  impl_->forbidden_edges.add(impl_->solid.polyhedron_facet_edge_vertices(edge));
  record_swap(impl_->modifier.swap_edge(edge, *apex), impl_->info.facets,
              impl_->info.tetrahedra);
  return true;
}

}  // namespace internal

SwapAlongPathInfo swap_along_path(const TetrahedralSolid<3>& solid,
                                  TetrahedralSolidModifier& modifier, index_t begin,
                                  index_t end) {
  internal::SolidSwapAlongPath swapper{solid, modifier, begin, end};
  if (begin == end) {
    throw TalvoCommonCutterSolidException(
        solid.point(begin), ExceptionType::data,
        "[swap_along_path] Begin and end vertex indices should be different");
  }
  return swapper.swap();
}

}  // namespace talvo
