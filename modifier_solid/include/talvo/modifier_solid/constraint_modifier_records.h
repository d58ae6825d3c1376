// The value records that TetrahedralSolidConstraintModifier's operations return.
//
// They are reduced forms of the solid modifier's records: what a caller driving constrained
// edits needs to continue (the vertex created, the tetrahedra created or reshaped). Plain values
// owned by the caller; indices are valid until the next clean of the modifier.
// `TetrahedralSolidConstraintModifier` re-exports each of them under its own scope.
#pragma once

#include <absl/container/inlined_vector.h>

#include <array>
#include <optional>
#include <utility>
#include <vector>

#include "talvo/basic/common.h"
#include "talvo/basic/polyhedron_elements.h"

namespace talvo {

// Result of the splits, the split-collapses and the split-split-collapse.
struct ConstraintOperationInfo {
  // The vertex the operation created (for the split-collapses: the vertex the final collapse
  // created).
  index_t vertex{NO_ID};
  // The tetrahedra created by a split, or those a split-collapse reshaped.
  std::vector<index_t> tetrahedra;
};

// Result of an edge collapse.
struct ConstraintCollapseInfo {
  // The vertex that replaces the collapsed edge, at the position of the kept vertex.
  index_t vertex{NO_ID};
  // The vertices it replaces, in edge order.
  absl::InlinedVector<index_t, 4> old_vertices;
  // The tetrahedra around either old vertex, outside the edge, that now use `vertex`.
  std::vector<index_t> tetrahedra;
};

// Result of the adjacency removals.
struct ConstraintRemovalInfo {
  // The vertex put back in place of a removed immuable vertex, if any.
  std::optional<index_t> vertex;
  // The tetrahedra created to put it back.
  std::vector<index_t> tetrahedra;
};

// Result of an edge swap, with the border vertices around the swapped edge.
struct ConstraintSwapEdgeInfo {
  // For a border edge (e0, e1): the ring vertices f on the border such that (e0, e1, f) is not a
  // facet of the solid or is a border facet, in order of first appearance around the edge. Empty
  // for an inner edge.
  std::vector<index_t> border_vertices;
  // The swap's own record (see SwapEdgeInfo).
  std::vector<index_t> removed_tetrahedra;
  std::vector<index_t> new_tetrahedra;
  std::vector<std::pair<PolyhedronFacet, PolyhedronFacet>> facet_pairs;  // (new, old)
  std::vector<PolyhedronFacet> new_facets;
  std::vector<PolyhedronVertex> removed_polyhedron_vertices;
  std::array<index_t, 2> edge_vertices{{NO_ID, NO_ID}};
};

}  // namespace talvo
