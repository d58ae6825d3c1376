// The value records that the tetrahedral-solid modifier's operations return.
//
// Every record is a plain value owned by the caller. Lists of `Mapping<index_t>` hold
// (new element, old element) pairs; an old element equal to NO_ID means "created from nothing".
// Indices in a record are valid until the next `clean()`, which returns `CleanMappings` to
// translate them. `TetrahedralSolidModifier` re-exports each record under its own scope
// (`TetrahedralSolidModifier::SplitInfo`, ...), which is how callers usually name them.
#pragma once

#include <array>
#include <utility>
#include <vector>

#include <absl/container/inlined_vector.h>

#include "talvo/basic/common.h"
#include "talvo/basic/mapping.h"
#include "talvo/basic/polyhedron_elements.h"
#include "talvo/modifier_solid/export.h"

namespace talvo {

struct SplitEdgeInfo;

// Result of a 1-to-4 tetrahedron split; also the flat form of the facet and edge splits.
struct TALVOCOMMON_MODIFIER_SOLID_EXPORT SplitInfo {
  SplitInfo() = default;
  // Flattens an edge split: the halves keeping w0, then those keeping w1; facets first, second,
  // middle; edges first, second, middle.
  explicit SplitInfo(SplitEdgeInfo&& edge_split);

  index_t vertex{NO_ID};
  absl::InlinedVector<Mapping<index_t>, 4> tetrahedra;
  absl::InlinedVector<Mapping<index_t>, 4> facets;  // empty unless facets are enabled
  absl::InlinedVector<Mapping<index_t>, 4> edges;   // empty unless edges are enabled
};

// Result of a facet split: the flat split record and the split facet's vertices, reference
// vertex first.
struct SplitFacetInfo : SplitInfo {
  absl::InlinedVector<index_t, 3> facet_vertices;
};

// Result of an edge split, sorted by side: what keeps w0, what keeps w1, what is new in between.
struct TALVOCOMMON_MODIFIER_SOLID_EXPORT SplitEdgeInfo {
  using Mappings = absl::InlinedVector<Mapping<index_t>, 2>;

  SplitEdgeInfo() = default;
  // Sizes the lists for `nb_tetrahedra` tetrahedra around the edge, every entry (NO_ID, NO_ID):
  // both tetrahedron lists nb_tetrahedra; with facets, first/second facets 2 x nb_tetrahedra and
  // middle facets nb_tetrahedra; with edges, middle edges 2 x nb_tetrahedra. first_edges and
  // second_edges start empty.
  SplitEdgeInfo(index_t nb_tetrahedra, bool edges_enabled, bool facets_enabled);

  index_t vertex{NO_ID};
  std::array<index_t, 2> edge_vertices{{NO_ID, NO_ID}};
  Mappings first_tetrahedra;   // (half keeping w0, replaced tetrahedron)
  Mappings first_facets;       // (w0-side half of an old facet through the edge, that facet)
  Mappings first_edges;        // (edge w0-p, split edge)
  Mappings second_tetrahedra;  // (half keeping w1, replaced tetrahedron)
  Mappings second_facets;
  Mappings second_edges;       // (edge w1-p, split edge)
  Mappings middle_facets;      // (facet inside a replaced tetrahedron, NO_ID)
  Mappings middle_edges;       // (edge from p to a ring vertex, NO_ID)
};

// Old-to-new index vectors of one clean (deleted elements map to NO_ID). `edges` and `facets`
// are empty when the corresponding store is not enabled.
struct CleanMappings {
  std::vector<index_t> tetrahedra;
  std::vector<index_t> vertices;
  std::vector<index_t> edges;
  std::vector<index_t> facets;
};

// Result of an edge collapse.
struct CollapseEdgeInfo {
  MultiMapping<index_t> vertex;               // (p, (w0, w1))
  std::vector<index_t> removed_tetrahedra;    // around the edge, now inactive
  std::vector<index_t> modified_tetrahedra;   // around w0 then w1, now using p
  std::vector<MultiMapping<index_t>> facets;  // new facet and the old ones it replaces
  std::vector<MultiMapping<index_t>> edges;   // new edge and the old ones it replaces
};

// Result of an edge swap (retetrahedralisation of the edge's shell from an apex).
struct SwapEdgeInfo {
  std::vector<index_t> removed_tetrahedra;
  std::vector<index_t> new_tetrahedra;
  std::vector<std::pair<PolyhedronFacet, PolyhedronFacet>> facet_pairs;  // (new, old)
  std::vector<PolyhedronFacet> new_facets;
  std::vector<PolyhedronVertex> removed_polyhedron_vertices;
  std::array<index_t, 2> edge_vertices{{NO_ID, NO_ID}};
};

// Result of a 2-to-3 facet swap.
struct SwapFacetInfo {
  std::array<index_t, 2> removed_tetrahedra{{NO_ID, NO_ID}};
  std::array<index_t, 3> new_tetrahedra{{NO_ID, NO_ID, NO_ID}};
  std::array<std::pair<PolyhedronFacet, PolyhedronFacet>, 6> facet_pairs{};  // (new, old)
  std::array<PolyhedronFacet, 6> new_facets{};
  PolyhedronFacet facet;
  PolyhedronFacet adjacent_facet;
  std::array<index_t, 2> apexes{{NO_ID, NO_ID}};
  absl::InlinedVector<index_t, 3> facet_vertices;
};

// Result of the split-then-collapse operations.
struct SplitCollapseInfo {
  index_t vertex{NO_ID};
  index_t apex{NO_ID};  // NO_ID for split_split_collapse
  std::vector<index_t> removed_tetrahedra;
  std::vector<index_t> modified_tetrahedra;
};

}  // namespace talvo
