/*
 * Computes closest points and distances between points, segments, triangles, planes and tetrahedra
 * in floating point, leaving only side and containment decisions to the exact predicates. For
 * segments and triangles the closest-point functions do the work, and the distance functions
 * measure to the point they return. The signed triangle distance adds a side to that value, and
 * the tetrahedron distance takes the smallest one over the facets. Segment against segment solves
 * for one parameter on each segment, then compares the result with the end-point projections.
 */
#include "talvo/geometry/distances.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "talvo/basic/tetrahedron_conventions.h"
#include "talvo/geometry/predicates.h"

namespace talvo {
namespace {

template <index_t D>
Point<D> closest_on_segment(const Point<D>& point, const Point<D>& a, const Point<D>& b) {
  const Vector<D> ab{a, b};
  const double length2 = ab.length2();
  // A zero-length segment has no direction to project on; returning a avoids dividing zero by
  // zero.
  if (!(length2 > 0.0)) return a;
  const double t = std::clamp(Vector<D>{a, point}.dot(ab) / length2, 0.0, 1.0);
  // a + (b - a) can differ from b by rounding, so the end is returned as stored.
  if (t == 1.0) return b;
  return a + ab * t;
}

Point<3> closest_on_triangle_boundary(const Point<3>& point, const Triangle<3>& triangle) {
  Point<3> best = triangle.vertex(0);
  double best_distance2 = Vector<3>{point, best}.length2();
  for (local_index_t e = 0; e < 3; ++e) {
    const Point<3> candidate =
        closest_on_segment(point, triangle.vertex(e), triangle.vertex((e + 1) % 3));
    const double distance2 = Vector<3>{point, candidate}.length2();
    // Ties keep the earlier candidate, so a point nearest to a shared vertex gets the result of
    // the first edge that reached it.
    if (distance2 < best_distance2) {
      best_distance2 = distance2;
      best = candidate;
    }
  }
  return best;
}

}  // namespace

double point_point_distance(const Point<3>& p0, const Point<3>& p1) {
  return Vector<3>{p0, p1}.length();
}

double point_point_distance(const Point<2>& p0, const Point<2>& p1) {
  return Vector<2>{p0, p1}.length();
}

Point<3> point_segment_closest_point(const Point<3>& point, const Segment<3>& segment) {
  return closest_on_segment(point, segment.vertex(0), segment.vertex(1));
}

Point<2> point_segment_closest_point(const Point<2>& point, const Segment<2>& segment) {
  return closest_on_segment(point, segment.vertex(0), segment.vertex(1));
}

double point_segment_distance(const Point<3>& point, const Segment<3>& segment) {
  return point_point_distance(point, point_segment_closest_point(point, segment));
}

double point_segment_distance(const Point<2>& point, const Segment<2>& segment) {
  return point_point_distance(point, point_segment_closest_point(point, segment));
}

Point<3> point_triangle_closest_point(const Point<3>& point, const Triangle<3>& triangle) {
  // Voronoi regions of the vertices, edges and face (Ericson, Real-Time Collision Detection,
  // 5.1.5). Nearly degenerate triangles, where the face region is numerically meaningless, use
  // the boundary: the closed triangle is then within rounding of its edges.
  const Point<3>& a = triangle.vertex(0);
  const Point<3>& b = triangle.vertex(1);
  const Point<3>& c = triangle.vertex(2);
  const Vector<3> ab{a, b};
  const Vector<3> ac{a, c};
  const double scale2 = std::max({ab.length2(), ac.length2(), Vector<3>{b, c}.length2()});
  const double cross2 = ab.cross(ac).length2();
  // Both sides are lengths to the fourth power, which makes the test independent of scale. 1e-24
  // is the square of a 1e-12 ratio between doubled area and squared longest edge.
  if (!(cross2 > 1e-24 * scale2 * scale2)) return closest_on_triangle_boundary(point, triangle);

  const Vector<3> ap{a, point};
  const double d1 = ab.dot(ap);
  const double d2 = ac.dot(ap);
  // The region tests run in a fixed order, and each edge test relies on the vertex regions before
  // it having been ruled out. Here the point projects behind a along both edges.
  if (d1 <= 0.0 && d2 <= 0.0) return a;
  const Vector<3> bp{b, point};
  const double d3 = ab.dot(bp);
  const double d4 = ac.dot(bp);
  if (d3 >= 0.0 && d4 <= d3) return b;
  const double vc = d1 * d4 - d3 * d2;
  // vc is the unnormalised weight of c, and vc <= 0 puts the point beyond edge ab. With a = (0, 0,
  // 0), b = (4, 0, 0), c = (0, 4, 0) and point (1, -2, 0), d1 = 4, d3 = -12 and vc = -128, so the
  // parameter is 4 / 16 and the result (1, 0, 0).
  if (vc <= 0.0 && d1 >= 0.0 && d3 <= 0.0) return a + ab * (d1 / (d1 - d3));
  const Vector<3> cp{c, point};
  const double d5 = ab.dot(cp);
  const double d6 = ac.dot(cp);
  if (d6 >= 0.0 && d5 <= d6) return c;
  const double vb = d5 * d2 - d1 * d6;
  if (vb <= 0.0 && d2 >= 0.0 && d6 <= 0.0) return a + ac * (d2 / (d2 - d6));
  const double va = d3 * d6 - d5 * d4;
  // d4 - d3 is bp dotted with bc, and d5 - d6 is cp dotted with cb; both non-negative means the
  // projection falls between b and c.
  if (va <= 0.0 && (d4 - d3) >= 0.0 && (d5 - d6) >= 0.0) {
    return b + Vector<3>{b, c} * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
  }
  // In the face region the three values are proportional to the barycentric weights; a's weight is
  // implied as 1 - v - w. Rounding can still spoil the sum, hence the boundary fallback.
  const double denominator = va + vb + vc;
  if (!(denominator > 0.0)) return closest_on_triangle_boundary(point, triangle);
  const double v = vb / denominator;
  const double w = vc / denominator;
  return a + ab * v + ac * w;
}

double point_triangle_distance(const Point<3>& point, const Triangle<3>& triangle) {
  return point_point_distance(point, point_triangle_closest_point(point, triangle));
}

double point_triangle_signed_distance(const Point<3>& point, const Triangle<3>& triangle) {
  const double distance = point_triangle_distance(point, triangle);
  const SIDE side =
      orientation_sign(triangle.vertex(0), triangle.vertex(1), triangle.vertex(2), point);
  // Only a strictly negative side flips the sign, so a point in the triangle's plane but outside
  // the triangle gets a positive distance. For (0, 0, 0), (1, 0, 0), (0, 1, 0), the point (0, 0,
  // -2) gives -2.
  return side == SIDE::negative ? -distance : distance;
}

double point_tetrahedron_distance(const Point<3>& point, const Tetrahedron& tetrahedron) {
  // Has to come first: the loop measures to the facets only and would report a positive distance
  // for an interior point.
  if (point_tetrahedron_position(point, tetrahedron) != POSITION::outside) return 0.0;
  double distance = std::numeric_limits<double>::infinity();
  for (const auto& facet : TETRAHEDRON_FACET_VERTICES) {
    const Triangle<3> triangle{tetrahedron.vertex(facet[0]), tetrahedron.vertex(facet[1]),
                               tetrahedron.vertex(facet[2])};
    distance = std::min(distance, point_triangle_distance(point, triangle));
  }
  return distance;
}

double point_plane_signed_distance(const Point<3>& point, const Plane& plane) {
  // Positive on the side the normal points to. The value is a true distance only because the
  // normal has unit length.
  return Vector<3>{plane.origin(), point}.dot(plane.normal());
}

double point_plane_distance(const Point<3>& point, const Plane& plane) {
  return std::fabs(point_plane_signed_distance(point, plane));
}

std::tuple<double, Point<3>, Point<3>> segment_segment_distance(const Segment<3>& segment0,
                                                                const Segment<3>& segment1) {
  // Ericson, Real-Time Collision Detection, 5.1.9, with the parallel case resolved by also
  // trying the four end-to-segment projections, which keeps overlapping parallel segments exact.
  const Point<3>& p1 = segment0.vertex(0);
  const Point<3>& q1 = segment0.vertex(1);
  const Point<3>& p2 = segment1.vertex(0);
  const Point<3>& q2 = segment1.vertex(1);
  const Vector<3> d1{p1, q1};
  const Vector<3> d2{p2, q2};
  const Vector<3> r{p2, p1};
  const double a = d1.length2();
  const double e = d2.length2();
  const double f = d2.dot(r);

  double s = 0.0;
  double t = 0.0;
  if (a <= 0.0 && e <= 0.0) {
    // Both segments are points.
  } else if (a <= 0.0) {
    // Projects p1 on segment1, since segment0 is a single point.
    t = std::clamp(f / e, 0.0, 1.0);
  } else {
    const double c = d1.dot(r);
    if (e <= 0.0) {
      s = std::clamp(-c / a, 0.0, 1.0);
    } else {
      const double b = d1.dot(d2);
      const double denominator = a * e - b * b;
      // The denominator equals a * e * sin^2 of the angle between the segments, so this skips
      // angles under about 1e-6 radians. In that case s stays 0 and t is derived from p1.
      if (denominator > 1e-12 * a * e) {
        s = std::clamp((b * f - c * e) / denominator, 0.0, 1.0);
      }
      // Best t for the chosen s, deliberately unclamped: when it leaves [0, 1], t is fixed at that
      // end and s is recomputed by projecting p2 or q2 on segment0.
      t = (b * s + f) / e;
      if (t < 0.0) {
        t = 0.0;
        s = std::clamp(-c / a, 0.0, 1.0);
      } else if (t > 1.0) {
        t = 1.0;
        s = std::clamp((b - c) / a, 0.0, 1.0);
      }
    }
  }
  Point<3> best0 = s == 1.0 ? q1 : p1 + d1 * s;
  Point<3> best1 = t == 1.0 ? q2 : p2 + d2 * t;
  double best = point_point_distance(best0, best1);
  // The end-point candidates guard the nearly parallel case, where s and t are ill-conditioned.
  const auto consider = [&best, &best0, &best1](const Point<3>& c0, const Point<3>& c1) {
    const double distance = point_point_distance(c0, c1);
    // The strict comparison keeps the solved pair when an end-point candidate only equals it.
    if (distance < best) {
      best = distance;
      best0 = c0;
      best1 = c1;
    }
  };
  // The first argument must lie on segment0 and the second on segment1, because the returned
  // points follow that order.
  consider(p1, point_segment_closest_point(p1, segment1));
  consider(q1, point_segment_closest_point(q1, segment1));
  consider(point_segment_closest_point(p2, segment0), p2);
  consider(point_segment_closest_point(q2, segment0), q2);
  return {best, best0, best1};
}

}  // namespace talvo
