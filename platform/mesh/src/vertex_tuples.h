// Sorted vertex tuples: the keys of every facet lookup. Built with a three-element sorting
// network; a call to std::sort per key was the largest cost of building adjacencies.
#pragma once

#include <array>
#include <utility>

#include "talvo/basic/common.h"
#include "talvo/basic/tetrahedron_conventions.h"

namespace talvo::internal {

inline std::array<index_t, 3> sorted_triple(index_t a, index_t b, index_t c) {
  if (a > b) {
    std::swap(a, b);
  }
  if (b > c) {
    std::swap(b, c);
  }
  if (a > b) {
    std::swap(a, b);
  }
  return {a, b, c};
}

inline std::array<index_t, 3> sorted_triple(const std::array<index_t, 3>& vertices) {
  return sorted_triple(vertices[0], vertices[1], vertices[2]);
}

// The sorted vertices of local facet `facet` of a tetrahedron.
inline std::array<index_t, 3> sorted_facet(const std::array<index_t, 4>& vertices,
                                           local_index_t facet) {
  const std::array<local_index_t, 3>& locals = TETRAHEDRON_FACET_VERTICES[facet];
  return sorted_triple(vertices[locals[0]], vertices[locals[1]], vertices[locals[2]]);
}

}  // namespace talvo::internal
