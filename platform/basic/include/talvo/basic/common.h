// Index types, their "no element" sentinels and the platform-wide distance tolerance.
#pragma once

#include <cstdint>
#include <limits>

namespace talvo {

// Global index of a vertex, polyhedron, facet or edge.
using index_t = std::uint32_t;
// Index of a vertex, facet or edge inside one polyhedron or facet.
using local_index_t = std::uint8_t;

// "No element": all 32 bits set, so it compares greater than every real index.
inline constexpr index_t NO_ID = std::numeric_limits<index_t>::max();
inline constexpr local_index_t NO_LID = std::numeric_limits<local_index_t>::max();

// Distance under which a point lies on an element, or an element is degenerate.
inline constexpr double GLOBAL_EPSILON = 1e-6;

}  // namespace talvo
