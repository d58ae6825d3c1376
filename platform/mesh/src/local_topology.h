// Lookup tables derived from the tetrahedron facet table.
#pragma once

#include <array>
#include <utility>

#include "talvo/basic/common.h"
#include "talvo/basic/tetrahedron_conventions.h"

namespace talvo::internal {

// For local vertices a != b: the facet f and facet edge e with TETRAHEDRON_FACET_VERTICES[f][e]
// == a and TETRAHEDRON_FACET_VERTICES[f][(e + 1) % 3] == b. Each directed pair occurs exactly
// once, since the four facets are consistently oriented.
struct DirectedEdgeFacet {
  local_index_t facet{NO_LID};
  local_index_t edge{NO_LID};
};

inline constexpr std::array<std::array<DirectedEdgeFacet, 4>, 4> make_directed_edge_facets() {
  std::array<std::array<DirectedEdgeFacet, 4>, 4> table{};
  for (local_index_t f = 0; f < 4; ++f) {
    for (local_index_t e = 0; e < 3; ++e) {
      const local_index_t a = TETRAHEDRON_FACET_VERTICES[f][e];
      const local_index_t b = TETRAHEDRON_FACET_VERTICES[f][(e + 1) % 3];
      table[a][b] = DirectedEdgeFacet{f, e};
    }
  }
  return table;
}

inline constexpr std::array<std::array<DirectedEdgeFacet, 4>, 4> DIRECTED_EDGE_FACETS =
    make_directed_edge_facets();

// The two local vertices other than a and b (a != b), in increasing order.
inline constexpr std::array<local_index_t, 2> other_local_vertices(local_index_t a,
                                                                   local_index_t b) {
  std::array<local_index_t, 2> others{NO_LID, NO_LID};
  local_index_t next = 0;
  for (local_index_t v = 0; v < 4; ++v) {
    if (v != a && v != b) {
      others[next++] = v;
    }
  }
  return others;
}

}  // namespace talvo::internal
