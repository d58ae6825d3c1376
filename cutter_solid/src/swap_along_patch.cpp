#include "talvo/cutter_solid/swap_along_patch.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <optional>
#include <utility>
#include <vector>

#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>

#include "swap_along_shared.h"
#include "talvo/cutter_solid/cutter_solid_exception.h"
#include "talvo/geometry/distances.h"
#include "talvo/geometry/point.h"
#include "talvo/geometry/position.h"
#include "talvo/geometry/predicates.h"
#include "talvo/modifier_common/forbidden_elements.h"
#include "talvo/modifier_solid/one_ring.h"
#include "talvo/modifier_solid/validity.h"

namespace talvo {
namespace internal {
namespace {

// A vertex this close to the triangle lies on the patch.
constexpr double ON_PATCH_DISTANCE = 1e-06;
// Relative round-off allowed between the patch's area and the area of the triangles tiling it.
constexpr double AREA_ROUNDOFF = 1e-09;

std::array<index_t, 2> sorted_pair(index_t v0, index_t v1) {
  return {{std::min(v0, v1), std::max(v0, v1)}};
}

// Twice the area of the triangle (a, b, c) seen along `normal`.
double projected_double_area(const Point<3>& a, const Point<3>& b, const Point<3>& c,
                             const Vector<3>& normal) {
  return Vector<3>{a, b}.cross(Vector<3>{a, c}).dot(normal);
}

}  // namespace

class SolidSwapAlongPatch::Impl {
 public:
  Impl(const TetrahedralSolid<3>& solid, TetrahedralSolidModifier& modifier,
       absl::Span<const index_t> cycle, const Triangle<3>& triangle, const Vector<3>& normal)
      : solid(solid),
        modifier(modifier),
        cycle(cycle.begin(), cycle.end()),
        triangle(triangle),
        normal(normal) {}

  // Whether the found triangles tile the patch: each cycle edge bounds one of them, every other
  // edge two, and together they cover the area the cycle encloses (a folded or overlapping set
  // of triangles covers more).
  bool found_facets_tile_patch() const {
    absl::flat_hash_set<std::array<index_t, 2>> cycle_edges;
    for (std::size_t i = 0; i < cycle.size(); ++i) {
      cycle_edges.insert(sorted_pair(cycle[i], cycle[(i + 1) % cycle.size()]));
    }
    absl::flat_hash_map<std::array<index_t, 2>, index_t> uses;
    for (const std::array<index_t, 3>& facet : found_facets) {
      ++uses[{{facet[0], facet[1]}}];
      ++uses[{{facet[0], facet[2]}}];
      ++uses[{{facet[1], facet[2]}}];
    }
    for (const std::array<index_t, 2>& edge : cycle_edges) {
      if (!uses.contains(edge)) {
        return false;
      }
    }
    for (const auto& [edge, count] : uses) {
      if (count != (cycle_edges.contains(edge) ? 1 : 2)) {
        return false;
      }
    }
    return is_area_of_found_facets_the_patch_area();
  }

  bool is_area_of_found_facets_the_patch_area() const {
    // The cycle's area by a fan from its first vertex, which keeps the terms at the patch's scale.
    double patch_area = 0;
    double patch_terms = 0;
    const Point<3>& origin = solid.point(cycle[0]);
    for (std::size_t i = 1; i + 1 < cycle.size(); ++i) {
      const double term = projected_double_area(origin, solid.point(cycle[i]),
                                                solid.point(cycle[i + 1]), normal);
      patch_area += term;
      patch_terms += std::fabs(term);
    }
    patch_area = std::fabs(patch_area);
    double facets_area = 0;
    for (const std::array<index_t, 3>& facet : found_facets) {
      facets_area += std::fabs(projected_double_area(
          solid.point(facet[0]), solid.point(facet[1]), solid.point(facet[2]), normal));
    }
    return std::fabs(patch_area - facets_area) <= AREA_ROUNDOFF * (patch_terms + facets_area);
  }

  const TetrahedralSolid<3>& solid;
  TetrahedralSolidModifier& modifier;
  std::vector<index_t> cycle;
  OwnerTriangle<3> triangle;
  Vector<3> normal;
  SwapAlongPatchInfo info;
  // A swap happened in the current pass.
  bool changed{true};
  // Patch edges still to process, each as (smaller vertex, larger vertex).
  std::deque<std::array<index_t, 2>> queue;
  // Patch triangles found in the current pass, each as its vertices in increasing order, in
  // discovery order; the set answers membership without a walk over the list.
  std::vector<std::array<index_t, 3>> found_facets;
  absl::flat_hash_set<std::array<index_t, 3>> found_facet_set;
  // Every edge swapped away so far: no swap may create it again, so the passes cannot cycle.
  ForbiddenEdges forbidden_edges;
};

SolidSwapAlongPatch::SolidSwapAlongPatch(const TetrahedralSolid<3>& solid,
                                         TetrahedralSolidModifier& modifier,
                                         absl::Span<const index_t> cycle,
                                         const Triangle<3>& triangle) {
  const Point<3> barycenter = triangle.barycenter();
  if (cycle.size() < 3) {
    throw TalvoCommonCutterSolidException(
        barycenter, ExceptionType::data,
        "[SolidSwapAlongPatch] Cycle of vertices defining given patch should be composed of al "
        "least 3 vertices.");
  }
  const std::optional<Vector<3>> normal = triangle.normal();
  if (!normal) {
    throw TalvoCommonCutterSolidException(barycenter, ExceptionType::data,
                                          "[SolidSwapAlongPatch] Given triangle has no normal");
  }
  check_swap_arguments(solid, modifier, cycle, "SolidSwapAlongPatch", barycenter);
  impl_ = std::make_unique<Impl>(solid, modifier, cycle, triangle, *normal);
}

SolidSwapAlongPatch::~SolidSwapAlongPatch() = default;

bool SolidSwapAlongPatch::is_swap_edge_allowed(const PolyhedronFacetEdge& /*edge*/,
                                               index_t /*apex*/) {
  return true;
}

SwapAlongPatchInfo SolidSwapAlongPatch::swap() {
  for (index_t pass = 0; impl_->changed && pass < MAX_NB_PASSES; ++pass) {
    initialize_edges();
    impl_->found_facets.clear();
    impl_->found_facet_set.clear();
    impl_->changed = false;
    while (!impl_->queue.empty()) {
      const std::array<index_t, 2> edge = impl_->queue.front();
      impl_->queue.pop_front();
      process_edge(edge);
    }
  }
  // A pass that swapped may have found triangles of tetrahedra it then replaced: only a pass
  // without swaps tells what the mesh holds.
  if (!impl_->changed) {
    prepare_output();
  }
  return impl_->info;
}

void SolidSwapAlongPatch::initialize_edges() {
  const std::vector<index_t>& cycle = impl_->cycle;
  for (std::size_t i = 1; i < cycle.size(); ++i) {
    impl_->queue.push_back(sorted_pair(cycle[i - 1], cycle[i]));
  }
  impl_->queue.push_back(sorted_pair(cycle.back(), cycle.front()));
}

void SolidSwapAlongPatch::process_edge(const std::array<index_t, 2>& edge) {
  const TetrahedralSolid<3>& solid = impl_->solid;
  // Listed once: a swap below replaces some of these tetrahedra, which are still visited (the
  // activity test of try_swap_edge skips their edges).
  const PolyhedraAroundEdge around = solid.polyhedra_around_edge(edge);
  for (const index_t tetrahedron : around) {
    const std::array<index_t, 2> opposite = solid.opposite_edge_vertices(tetrahedron, edge);
    const auto [found, stop] = check_opposite_vertices(edge, opposite);
    if (stop) {
      return;
    }
    if (!found && check_opposite_edge(opposite)) {
      const PolyhedronFacetEdge opposite_edge =
          solid.polyhedron_facet_edge_from_vertices(opposite, tetrahedron).value();
      if (try_swap_edge(opposite_edge)) {
        impl_->changed = true;
      }
    }
  }
}

std::pair<bool, bool> SolidSwapAlongPatch::check_opposite_vertices(
    const std::array<index_t, 2>& edge, const std::array<index_t, 2>& opposite) {
  const TetrahedralSolid<3>& solid = impl_->solid;
  const auto on_patch = std::find_if(opposite.begin(), opposite.end(), [&](index_t vertex) {
    return point_triangle_distance(solid.point(vertex), impl_->triangle) <= ON_PATCH_DISTANCE;
  });
  if (on_patch == opposite.end()) {
    return {false, false};
  }
  const index_t vertex = *on_patch;
  std::array<index_t, 3> key{{edge[0], edge[1], vertex}};
  std::sort(key.begin(), key.end());
  if (!impl_->found_facet_set.insert(key).second) {
    return {true, false};
  }
  impl_->found_facets.push_back(key);
  impl_->queue.push_back(sorted_pair(edge[0], vertex));
  impl_->queue.push_back(sorted_pair(edge[1], vertex));
  return {true, true};
}

bool SolidSwapAlongPatch::check_opposite_edge(const std::array<index_t, 2>& opposite) const {
  const TetrahedralSolid<3>& solid = impl_->solid;
  const Segment<3> segment{solid.point(opposite[0]), solid.point(opposite[1])};
  return segment_triangle_intersection_detection(segment, impl_->triangle).first ==
         POSITION::inside;
}

std::optional<index_t> SolidSwapAlongPatch::swap_edge_apex(const PolyhedronFacetEdge& edge) const {
  const TetrahedralSolid<3>& solid = impl_->solid;
  const std::array<index_t, 2> ends = solid.polyhedron_facet_edge_vertices(edge);
  const EdgeOneRing ring = one_ring_vertices(solid, ends, solid.polyhedra_around_edge(edge));
  if (ring.vertices.empty()) {
    return std::nullopt;
  }
  // A border edge keeps the solid's shape only when its two border facets lie in one plane and
  // the fan starts at an end of its ring: the two new border facets then cover the same part of
  // that plane. From any other apex the fan would close over the border gap.
  const bool keeps_border =
      ring.closed || orientation_sign(solid.point(ends[0]), solid.point(ends[1]),
                                      solid.point(ring.vertices.front()),
                                      solid.point(ring.vertices.back())) == SIDE::zero;
  if (!keeps_border) {
    return std::nullopt;
  }
  for (const index_t apex : ring.vertices) {
    const bool at_ring_end = apex == ring.vertices.front() || apex == ring.vertices.back();
    if ((ring.closed || at_ring_end) && !is_swap_edge_forbidden(apex, ring.vertices) &&
        is_swap_edge_valid(solid, edge, apex)) {
      return apex;
    }
  }
  return std::nullopt;
}

bool SolidSwapAlongPatch::is_swap_edge_forbidden(index_t apex,
                                                 absl::Span<const index_t> ring) const {
  return std::any_of(ring.begin(), ring.end(), [&](index_t vertex) {
    return vertex != apex && impl_->forbidden_edges.is_forbidden({vertex, apex}, impl_->modifier);
  });
}

bool SolidSwapAlongPatch::try_swap_edge(const PolyhedronFacetEdge& edge) {
  if (!impl_->modifier.is_tetrahedron_active(edge.polyhedron_facet.polyhedron_id)) {
    return false;
  }
  const std::optional<index_t> apex = swap_edge_apex(edge);
  if (!apex || !is_swap_edge_allowed(edge, *apex)) {
    return false;
  }
  impl_->forbidden_edges.add(impl_->solid.polyhedron_facet_edge_vertices(edge));
  update_result_mappings(impl_->modifier.swap_edge(edge, *apex));
  return true;
}

void SolidSwapAlongPatch::update_result_mappings(const SwapEdgeInfo& info) {
  record_swap(info, impl_->info.facets, impl_->info.tetrahedra);
}

void SolidSwapAlongPatch::prepare_output() {
  const TetrahedralSolid<3>& solid = impl_->solid;
  impl_->info.patch_facets.reset();
  if (!impl_->found_facets_tile_patch()) {
    return;
  }
  std::vector<PolyhedronFacet> patch_facets;
  patch_facets.reserve(impl_->found_facets.size());
  for (const std::array<index_t, 3>& key : impl_->found_facets) {
    const auto candidates = solid.polyhedra_from_facet_vertices(key);
    const auto agreeing = std::find_if(
        candidates.begin(), candidates.end(), [&](const PolyhedronFacet& facet) {
          const std::optional<Vector<3>> facet_normal = solid.polyhedron_facet_normal(facet);
          return facet_normal && facet_normal->dot(impl_->normal) > 0;
        });
    // A triangle without an agreeing facet leaves a hole in the patch.
    if (agreeing == candidates.end()) {
      return;
    }
    patch_facets.push_back(*agreeing);
  }
  impl_->info.patch_facets = std::move(patch_facets);
}

}  // namespace internal

SwapAlongPatchInfo swap_along_patch(const TetrahedralSolid<3>& solid,
                                    TetrahedralSolidModifier& modifier,
                                    absl::Span<const index_t> cycle,
                                    const Triangle<3>& triangle) {
  return internal::SolidSwapAlongPatch{solid, modifier, cycle, triangle}.swap();
}

}  // namespace talvo
