// Swap along patch: makes a planar patch of a tetrahedral solid conform to mesh facets by edge
// swaps alone, without adding any vertex.
//
// The patch is bounded by a closed cycle of mesh vertices and lies in a given triangle (whose
// corners need not be mesh vertices). Each pass walks across the patch from its boundary edges:
// around every patch edge it looks for a tetrahedron whose opposite vertex lies on the triangle
// (within 1e-06), which gives a patch triangle and two more patch edges; where a tetrahedron
// around a patch edge has an edge that the triangle cuts strictly inside, that edge is swapped
// away. Passes repeat until one makes no swap. Every swapped edge is forbidden and no swap
// creates a forbidden edge again; the passes are also capped at MAX_NB_PASSES. A border edge is
// swapped only where that keeps the solid's shape: between two coplanar border facets, from an
// end of its ring.
//
// `patch_facets` is set only when the triangles found by the last pass tile the patch: every
// cycle edge bounds one of them, every other edge two, and their area is the patch's. It then
// holds, per patch triangle in discovery order, the tetrahedron facet whose normal agrees with
// the triangle's. Otherwise it stays unset; the swaps already made stay made.
//
// Lifetime: the solid and the modifier are referred to; the cycle and the triangle are copied.
// One SolidSwapAlongPatch serves one call of swap(). Nothing is cleaned.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <absl/types/span.h>

#include "talvo/basic/common.h"
#include "talvo/basic/polyhedron_elements.h"
#include "talvo/cutter_solid/export.h"
#include "talvo/cutter_solid/swap_along_path.h"
#include "talvo/geometry/basic_objects.h"
#include "talvo/mesh/tetrahedral_solid.h"
#include "talvo/modifier_solid/modifier_records.h"
#include "talvo/modifier_solid/tetrahedral_solid_modifier.h"

namespace talvo {

struct SwapAlongPatchInfo {
  // One tetrahedron facet per patch triangle, in discovery order; set only when the patch is
  // tiled by mesh facets.
  std::optional<std::vector<PolyhedronFacet>> patch_facets;
  // Swaps create no edge from an older one: always empty.
  std::vector<FacetEdgeSources> edges;
  // As in SwapAlongPathInfo.
  std::vector<PolyhedronFacetSources> facets;
  std::vector<TetrahedronSources> tetrahedra;
};

// REQUIRES: see SolidSwapAlongPatch's constructor.
TALVOCOMMON_CUTTER_SOLID_EXPORT SwapAlongPatchInfo swap_along_patch(
    const TetrahedralSolid<3>& solid, TetrahedralSolidModifier& modifier,
    absl::Span<const index_t> cycle, const Triangle<3>& triangle);

namespace internal {

class TALVOCOMMON_CUTTER_SOLID_EXPORT SolidSwapAlongPatch {
 public:
  // A pass that still swaps after this many passes ends the call, with `patch_facets` unset.
  static constexpr index_t MAX_NB_PASSES = 100;

  // Copies the cycle and the triangle. REQUIRES, checked in this order and thrown as
  // TalvoCommonCutterSolidException (type 0, data: the triangle's barycenter) before any
  // change: at least 3 cycle vertices, a triangle with a normal, `modifier` built on `solid`,
  // every cycle vertex a vertex of `solid`.
  SolidSwapAlongPatch(const TetrahedralSolid<3>& solid, TetrahedralSolidModifier& modifier,
                      absl::Span<const index_t> cycle, const Triangle<3>& triangle);
  virtual ~SolidSwapAlongPatch();
  SolidSwapAlongPatch(const SolidSwapAlongPatch&) = delete;
  SolidSwapAlongPatch& operator=(const SolidSwapAlongPatch&) = delete;

  // Extension point: a derived class may refuse a swap the checks accept. Defaults to true.
  virtual bool is_swap_edge_allowed(const PolyhedronFacetEdge& edge, index_t apex);

  // The passes, then prepare_output(); returns a copy of the result.
  SwapAlongPatchInfo swap();

  // Queues the cycle's edges, each as (smaller vertex, larger vertex).
  void initialize_edges();
  // Looks around one patch edge for the patch triangles on it, and swaps the edges the triangle
  // cuts strictly inside in the tetrahedra around it.
  void process_edge(const std::array<index_t, 2>& edge);
  // (found, stop): whether a vertex of `opposite` lies on the triangle, and whether the patch
  // triangle it makes with `edge` is new (it is then recorded and its two other edges queued).
  std::pair<bool, bool> check_opposite_vertices(const std::array<index_t, 2>& edge,
                                                const std::array<index_t, 2>& opposite);
  // Whether the triangle cuts the segment between the two vertices strictly inside.
  bool check_opposite_edge(const std::array<index_t, 2>& opposite) const;
  // The first ring vertex, in ring order, from which the swap creates no forbidden edge and
  // gives positive tetrahedra; for a border edge only an end of its ring, and only when its two
  // border facets are coplanar.
  std::optional<index_t> swap_edge_apex(const PolyhedronFacetEdge& edge) const;
  // Whether the swap from `apex` would join it again to a ring vertex by a swapped-away edge.
  bool is_swap_edge_forbidden(index_t apex, absl::Span<const index_t> ring) const;
  // Swaps an edge of an active tetrahedron from its first acceptable apex when
  // is_swap_edge_allowed accepts it, forbidding the edge first; true when swapped.
  bool try_swap_edge(const PolyhedronFacetEdge& edge);
  void update_result_mappings(const SwapEdgeInfo& info);
  // Sets `patch_facets` when the triangles found by the last pass tile the patch.
  void prepare_output();

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace internal
}  // namespace talvo
