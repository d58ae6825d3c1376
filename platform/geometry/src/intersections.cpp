/*
 * Computes the points where segments and lines meet triangles, planes and other segments. The
 * segment-triangle and segment-segment functions first ask the exact predicates where the crossing
 * lies, and compute rounded coordinates only if no input vertex is the answer. The two plane
 * functions decide from floating-point distances instead. Segment crossings share one
 * interpolation between signed distances of the two ends.
 */
#include "talvo/geometry/intersections.h"

#include <algorithm>
#include <cmath>

#include "talvo/geometry/distances.h"
#include "talvo/geometry/predicates.h"

namespace talvo {
namespace {

// The point p + t (q - p) with t = d0 / (d0 - d1) clamped to [0, 1], or `incorrect` when it
// cannot be computed.
template <index_t D>
IntersectionResult<Point<D>> interpolate(const Point<D>& p, const Point<D>& q, double d0,
                                         double d1) {
  // With d0 = 3 and d1 = -1, t is 0.75. Equal distances divide by zero, giving an infinity or NaN
  // that the next line turns into `incorrect`.
  const double t = d0 / (d0 - d1);
  if (!std::isfinite(t)) return INTERSECTION_TYPE::incorrect;
  const double clamped = std::clamp(t, 0.0, 1.0);
  // Returning the end itself keeps its coordinates free of rounding.
  if (clamped == 0.0) return p;
  if (clamped == 1.0) return q;
  return p + Vector<D>{p, q} * clamped;
}

}  // namespace

IntersectionResult<Point<3>> segment_triangle_intersection(const Segment<3>& segment,
                                                           const Triangle<3>& triangle) {
  const auto [on_segment, on_triangle] = segment_triangle_intersection_detection(segment, triangle);
  // Detection reports outside and parallel on both members of the pair, so testing one is enough.
  if (on_triangle == POSITION::outside) return INTERSECTION_TYPE::none;
  if (on_triangle == POSITION::parallel) return INTERSECTION_TYPE::parallel;
  if (on_segment == POSITION::vertex0) return segment.vertex(0);
  if (on_segment == POSITION::vertex1) return segment.vertex(1);
  switch (on_triangle) {
    case POSITION::vertex0:
    case POSITION::vertex1:
    case POSITION::vertex2:
      return triangle.vertex(detail::position_to_index(on_triangle));
    default:
      break;
  }
  const Point<3>& v0 = triangle.vertex(0);
  // The normal is not normalized: its length scales d0 and d1 alike and cancels in their ratio.
  const Vector<3> normal =
      Vector<3>{v0, triangle.vertex(1)}.cross(Vector<3>{v0, triangle.vertex(2)});
  const double d0 = normal.dot(Vector<3>{v0, segment.vertex(0)});
  const double d1 = normal.dot(Vector<3>{v0, segment.vertex(1)});
  return interpolate(segment.vertex(0), segment.vertex(1), d0, d1);
}

IntersectionResult<Point<3>> segment_plane_intersection(const Segment<3>& segment,
                                                        const Plane& plane) {
  const double d0 = point_plane_signed_distance(segment.vertex(0), plane);
  const double d1 = point_plane_signed_distance(segment.vertex(1), plane);
  // Tested before the sides, so a segment lying in the plane, or of zero length, is also reported
  // as parallel.
  if (segment.direction().dot(plane.normal()) == 0.0 || d0 == d1) {
    return INTERSECTION_TYPE::parallel;
  }
  // The comparisons are strict so that an end at distance zero still counts as a hit;
  // interpolation then returns that end.
  if ((d0 > 0.0 && d1 > 0.0) || (d0 < 0.0 && d1 < 0.0)) return INTERSECTION_TYPE::none;
  return interpolate(segment.vertex(0), segment.vertex(1), d0, d1);
}

IntersectionResult<Point<3>> line_plane_intersection(const InfiniteLine<3>& line,
                                                     const Plane& plane) {
  const double dot = line.direction().dot(plane.normal());
  if (std::fabs(dot) <= 1e-12) return INTERSECTION_TYPE::parallel;
  // Solves distance + t * dot = 0: distance 2 and dot -0.5 give t = 4. It is not clamped, since
  // the line extends both ways.
  const double t = -point_plane_signed_distance(line.origin(), plane) / dot;
  return line.origin() + line.direction() * t;
}

IntersectionResult<Point<2>> segment_segment_intersection(const Segment<2>& segment0,
                                                          const Segment<2>& segment1) {
  const auto [on0, on1] = segment_segment_intersection_detection(segment0, segment1);
  if (on0 == POSITION::outside) return INTERSECTION_TYPE::none;
  if (on0 == POSITION::parallel) return INTERSECTION_TYPE::parallel;
  if (on0 == POSITION::vertex0) return segment0.vertex(0);
  if (on0 == POSITION::vertex1) return segment0.vertex(1);
  // Here the crossing is strictly inside segment0, so only segment1 can still supply an exact
  // vertex.
  if (on1 == POSITION::vertex0) return segment1.vertex(0);
  if (on1 == POSITION::vertex1) return segment1.vertex(1);
  // Signed areas of segment0's ends against segment1's line.
  const Point<2>& c = segment1.vertex(0);
  const Vector<2> cd{c, segment1.vertex(1)};
  const auto side = [&c, &cd](const Point<2>& point) {
    const Vector<2> cp{c, point};
    return cd.value(0) * cp.value(1) - cd.value(1) * cp.value(0);
  };
  return interpolate(segment0.vertex(0), segment0.vertex(1), side(segment0.vertex(0)),
                     side(segment0.vertex(1)));
}

}  // namespace talvo
