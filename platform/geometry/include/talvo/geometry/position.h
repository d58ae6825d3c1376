// Positions, sides and intersection results returned by the geometric predicates.
//
// POSITION is a 32-bit enumeration whose values 0-4, 6-8 and 19 callers store and compare. The
// tetrahedron-only values 5 and 9-18 fill its gaps. Triangle edge e joins vertices e and
// (e + 1) mod 3; tetrahedron edges follow the enumeration (0,1), (0,2), (0,3), (1,2), (1,3),
// (2,3); tetrahedron facet f is opposite vertex f.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>

#include "talvo/basic/common.h"

namespace talvo {

enum struct POSITION : std::uint32_t {
  outside = 0,
  inside = 1,
  vertex0 = 2,
  vertex1 = 3,
  vertex2 = 4,
  vertex3 = 5,
  edge0 = 6,
  edge1 = 7,
  edge2 = 8,
  edge01 = 9,
  edge02 = 10,
  edge03 = 11,
  edge12 = 12,
  edge13 = 13,
  edge23 = 14,
  facet0 = 15,
  facet1 = 16,
  facet2 = 17,
  facet3 = 18,
  parallel = 19
};

// The sign of a volume or an area.
enum struct SIDE : std::uint32_t { positive = 0, negative = 1, zero = 2 };

enum struct INTERSECTION_TYPE : std::uint32_t {
  none = 0,
  intersect = 1,
  parallel = 2,
  // The exact detection says the elements meet, but no point could be computed in floating
  // point (degenerate normal or zero denominator). Never comes with a point.
  incorrect = 3
};

template <typename T>
struct IntersectionResult {
  IntersectionResult() = default;
  // An intersection point: type `intersect`.
  IntersectionResult(T point) : type(INTERSECTION_TYPE::intersect), result(std::move(point)) {}  // NOLINT
  // No point.
  IntersectionResult(INTERSECTION_TYPE type_in) : type(type_in) {}  // NOLINT
  IntersectionResult(INTERSECTION_TYPE type_in, T point)
      : type(type_in), result(std::move(point)) {}

  bool has_intersection() const { return result.has_value(); }

  INTERSECTION_TYPE type{INTERSECTION_TYPE::none};
  std::optional<T> result;
};

namespace detail {

// vertex0..vertex3 -> 0..3, edge0..edge2 -> 0..2, anything else -> NO_LID.
constexpr local_index_t position_to_index(POSITION position) {
  switch (position) {
    case POSITION::vertex0:
    case POSITION::edge0:
      return 0;
    case POSITION::vertex1:
    case POSITION::edge1:
      return 1;
    case POSITION::vertex2:
    case POSITION::edge2:
      return 2;
    case POSITION::vertex3:
      return 3;
    default:
      return NO_LID;
  }
}

}  // namespace detail
}  // namespace talvo
