// The notch of the L-shaped test meshes: the quadrant x > 0.5, y > 0.5 of the unit cube, over the
// whole height. Tests ask whether a segment between two mesh points runs through it.
#pragma once

#include <algorithm>
#include <array>

#include "talvo/geometry/point.h"

namespace talvo::test {

// Along the segment from a to b, the length (in the segment's parameter) of the stretch where
// both x and y exceed `level`; negative or zero when there is none.
inline double notch_overlap(const Point<3>& a, const Point<3>& b, double level) {
  // The parameter interval where coordinate c exceeds the level; {1, 0} when empty.
  const auto above = [&](int c) {
    const double from = a.value(c) - level;
    const double to = b.value(c) - level;
    if (from <= 0 && to <= 0) {
      return std::array<double, 2>{1, 0};
    }
    if (from > 0 && to > 0) {
      return std::array<double, 2>{0, 1};
    }
    const double crossing = from / (from - to);
    return from > 0 ? std::array<double, 2>{0, crossing} : std::array<double, 2>{crossing, 1};
  };
  const std::array<double, 2> x = above(0);
  const std::array<double, 2> y = above(1);
  return std::min(x[1], y[1]) - std::max(x[0], y[0]);
}

}  // namespace talvo::test
