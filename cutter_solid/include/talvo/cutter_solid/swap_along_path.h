// Swap along path: makes the straight segment between two vertices of a tetrahedral solid run
// along mesh edges without adding any vertex.
//
// The segment's crossings are found with SolidPathFinder; every crossed facet is removed by a
// 2-3 facet swap and every crossed edge by an edge swap, from the last crossing to the first,
// and the walk is redone until every crossing is a mesh vertex. Each swap first forbids the
// facet or edge it removes, and a swap that would create a forbidden edge or facet again is
// refused, so the swaps cannot undo each other: every swap adds one element to the forbidden
// sets, which bounds the number of passes.
//
// The result holds the chain of mesh edges the segment then follows, and for every element
// created by the swaps the elements the same swap removed (no composition across swaps: an
// element created by one swap and removed by a later one keeps its entry).
//
// Failure is not an error: when the segment leaves the solid (it crosses a border facet or a
// border edge) or when no crossing can be swapped away any more, `path_edges` stays unset and
// the swaps already made stay made. Errors are thrown before any change for bad arguments, and
// the path finder's and the modifier's errors pass through.
//
// Lifetime: the solid and the modifier are referred to, not copied; one SolidSwapAlongPath
// serves one call of swap(). Nothing is cleaned: the caller reads the mappings, then cleans.
#pragma once

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <absl/container/inlined_vector.h>
#include <absl/types/span.h>

#include "talvo/basic/common.h"
#include "talvo/basic/polyhedron_elements.h"
#include "talvo/cutter_solid/export.h"
#include "talvo/cutter_solid/solid_path.h"
#include "talvo/mesh/tetrahedral_solid.h"
#include "talvo/modifier_solid/tetrahedral_solid_modifier.h"

namespace talvo {

// A created element and the elements it comes from. For facets, (NO_ID, NO_LID) in the list
// marks a facet with no predecessor (one inside the retetrahedralised shell).
using FacetEdgeSources = std::pair<PolyhedronFacetEdge, std::vector<PolyhedronFacetEdge>>;
using PolyhedronFacetSources = std::pair<PolyhedronFacet, absl::InlinedVector<PolyhedronFacet, 1>>;
using TetrahedronSources = std::pair<index_t, absl::InlinedVector<index_t, 4>>;

struct SwapAlongPathInfo {
  // The mesh edges joining consecutive vertices of the final path, from begin to end; set only
  // when the segment runs along mesh edges.
  std::optional<std::vector<PolyhedronFacetEdge>> path_edges;
  // Swaps create no edge from an older one: always empty.
  std::vector<FacetEdgeSources> edges;
  // Every facet created by the swaps, in swap order: the inner facets of each swap first (no
  // predecessor), then each outer facet with the facet it took over.
  std::vector<PolyhedronFacetSources> facets;
  // Every tetrahedron created by the swaps, with all the tetrahedra its swap removed.
  std::vector<TetrahedronSources> tetrahedra;
};

// REQUIRES: `modifier` was built on `solid`, begin and end are distinct vertices of `solid`;
// throws TalvoCommonCutterSolidException (type 0) otherwise, before any change.
TALVOCOMMON_CUTTER_SOLID_EXPORT SwapAlongPathInfo swap_along_path(
    const TetrahedralSolid<3>& solid, TetrahedralSolidModifier& modifier, index_t begin,
    index_t end);

namespace internal {

class TALVOCOMMON_CUTTER_SOLID_EXPORT SolidSwapAlongPath {
 public:
  // REQUIRES: `modifier` was built on `solid`, begin and end are vertices of `solid`; throws
  // TalvoCommonCutterSolidException (type 0) otherwise.
  SolidSwapAlongPath(const TetrahedralSolid<3>& solid, TetrahedralSolidModifier& modifier,
                     index_t begin, index_t end);
  virtual ~SolidSwapAlongPath();
  SolidSwapAlongPath(const SolidSwapAlongPath&) = delete;
  SolidSwapAlongPath& operator=(const SolidSwapAlongPath&) = delete;

  // Extension points: a derived class may refuse a swap the checks accept. Both default to true.
  virtual bool is_swap_facet_allowed(const PolyhedronFacet& facet);
  virtual bool is_swap_edge_allowed(const PolyhedronFacetEdge& edge, index_t apex);

  // Swaps until the segment runs along mesh edges, leaves the solid or no crossing can be
  // swapped; returns a copy of the result.
  SwapAlongPathInfo swap();

  // Whether every crossing is a mesh vertex.
  bool all_paths_are_vertices(absl::Span<const SolidPath> paths) const;
  // The edge chain of a vertex-only path. Throws TalvoCommonCutterSolidException (type 1) when
  // two successive vertices are joined by no edge.
  std::vector<PolyhedronFacetEdge> compute_path_edges(absl::Span<const SolidPath> paths) const;

  // REQUIRES: an inner facet. Whether its swap would join its two apexes by an edge swapped
  // away earlier or recreate a facet swapped away earlier.
  bool is_swap_facet_forbidden(const PolyhedronFacet& facet) const;
  // Swaps the facet when its tetrahedron is active, the swap recreates nothing forbidden, its
  // new tetrahedra are positive and is_swap_facet_allowed accepts it; true when swapped.
  bool try_swap_facet(const PolyhedronFacet& facet);

  // The first ring vertex, in ring order, from which the edge swap recreates nothing forbidden
  // and gives positive tetrahedra.
  std::optional<index_t> swap_edge_apex(const PolyhedronFacetEdge& edge) const;
  // Whether the swap of `edge` from `apex` would create an edge or facet swapped away earlier.
  // `ring` is the edge's ring in rotational order, `closed` whether it goes all around (the
  // fan covers the pair of ring ends either way, so the answer does not depend on it).
  bool is_swap_edge_forbidden(const PolyhedronFacetEdge& edge, index_t apex,
                              absl::Span<const index_t> ring, bool closed) const;
  // Swaps the edge from its first acceptable apex when its tetrahedron is active and
  // is_swap_edge_allowed accepts it; true when swapped.
  bool try_swap_edge(const PolyhedronFacetEdge& edge);

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace internal
}  // namespace talvo
