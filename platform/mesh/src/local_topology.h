// Lookup tables derived from the tetrahedron facet table.
#pragma once

#include <array>
#include <optional>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Bit k is set when vertices[k] == vertex. Every neighbour facet lookup computes three of them:
// one vector compare each where the instruction set has it.
#if defined(__SSE2__)
inline unsigned local_mask(const std::array<index_t, 4>& vertices, index_t vertex) {
  const __m128i lanes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(vertices.data()));
  const __m128i equal = _mm_cmpeq_epi32(lanes, _mm_set1_epi32(static_cast<int>(vertex)));
  return static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(equal)));
}
#else
inline unsigned local_mask(const std::array<index_t, 4>& vertices, index_t vertex) {
  return static_cast<unsigned>(vertices[0] == vertex) |
         static_cast<unsigned>(vertices[1] == vertex) << 1 |
         static_cast<unsigned>(vertices[2] == vertex) << 2 |
         static_cast<unsigned>(vertices[3] == vertex) << 3;
}
#endif

// The lowest local vertex of a mask; NO_LID for the empty mask.
inline constexpr std::array<local_index_t, 16> make_first_local() {
  std::array<local_index_t, 16> table{};
  table[0] = NO_LID;
  for (unsigned mask = 1; mask < 16; ++mask) {
    local_index_t v = 0;
    while (((mask >> v) & 1u) == 0) {
      ++v;
    }
    table[mask] = v;
  }
  return table;
}
inline constexpr std::array<local_index_t, 16> FIRST_LOCAL = make_first_local();

// For a mask of exactly three local vertices, the fourth one; NO_LID for any other mask.
inline constexpr std::array<local_index_t, 16> make_missing_local() {
  std::array<local_index_t, 16> table{};
  for (unsigned mask = 0; mask < 16; ++mask) {
    table[mask] = NO_LID;
  }
  for (local_index_t v = 0; v < 4; ++v) {
    table[0xFu & ~(1u << v)] = v;
  }
  return table;
}
inline constexpr std::array<local_index_t, 16> MISSING_LOCAL = make_missing_local();

// The general case of matching_facet below, for vertex sets the shared-vertex masks do not
// decide (a vertex held twice, or missing). Each wanted vertex is matched to an unused local
// index, the highest first; the one local left over is the facet, which is then the lowest facet
// with exactly the wanted vertices (several match only when the polyhedron holds a vertex twice).
inline std::optional<local_index_t> matching_facet_by_search(
    const std::array<index_t, 4>& vertices, index_t a, index_t b, index_t c) {
  unsigned used = 0;
  for (const index_t vertex : {a, b, c}) {
    int local = 3;
    while (local >= 0 && (((used >> local) & 1u) != 0 || vertices[local] != vertex)) {
      --local;
    }
    if (local < 0) {
      return std::nullopt;
    }
    used |= 1u << local;
  }
  for (local_index_t facet = 0; facet < 4; ++facet) {
    if (((used >> facet) & 1u) == 0) {
      return facet;
    }
  }
  return std::nullopt;
}

// The local facet read off the shared-vertex masks of three wanted vertices, NO_LID when the
// masks do not decide it. They decide the usual case, each wanted vertex held exactly once by
// a different local: three non-empty masks that are pairwise disjoint (their sum is then their
// union) and together cover three locals, so each holds one. Held once each, the wanted
// vertices are distinct, and the facet is the local left over, as the general search finds.
inline local_index_t facet_from_masks(unsigned mask_a, unsigned mask_b, unsigned mask_c) {
  const unsigned all = mask_a | mask_b | mask_c;
  if (mask_a == 0 || mask_b == 0 || mask_c == 0 || mask_a + mask_b + mask_c != all) {
    return NO_LID;
  }
  return MISSING_LOCAL[all];
}

// The local facet of a polyhedron with these vertices whose vertex set is {a, b, c}: the lowest
// facet with exactly the wanted vertices.
inline std::optional<local_index_t> matching_facet(const std::array<index_t, 4>& vertices,
                                                   index_t a, index_t b, index_t c) {
  const local_index_t facet = facet_from_masks(
      local_mask(vertices, a), local_mask(vertices, b), local_mask(vertices, c));
  if (facet != NO_LID) {
    return facet;
  }
  return matching_facet_by_search(vertices, a, b, c);
}

}  // namespace talvo::internal
