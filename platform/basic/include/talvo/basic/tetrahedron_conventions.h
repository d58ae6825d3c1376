// Local topology of a tetrahedron. Facet f is opposite vertex f; its vertices are listed so that
// (facet f's vertices, then vertex f) is an even permutation of (0, 1, 2, 3): the right-hand
// normal of each facet of a positive tetrahedron points into it.
#pragma once

#include <array>

#include "talvo/basic/common.h"

namespace talvo {

inline constexpr std::array<std::array<local_index_t, 3>, 4> TETRAHEDRON_FACET_VERTICES{{
    {{1, 3, 2}}, {{0, 2, 3}}, {{3, 1, 0}}, {{0, 1, 2}}}};

// The six edges of a tetrahedron, in the enumeration order of the whole family.
inline constexpr std::array<std::array<local_index_t, 2>, 6> TETRAHEDRON_EDGE_VERTICES{{
    {{0, 1}}, {{0, 2}}, {{0, 3}}, {{1, 2}}, {{1, 3}}, {{2, 3}}}};

}  // namespace talvo
