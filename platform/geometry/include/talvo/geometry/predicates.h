// Exact sign and position predicates.
//
// Every result here is exact on the double inputs: a floating-point filter (Shewchuk's error
// bounds on the determinant's permanent) decides the usual case at about the cost of a plain
// determinant, and an exact fallback in expansion arithmetic (written in this library, no
// external number type) decides the rest. Exactness holds as long as no intermediate product
// overflows or underflows, that is for coordinates whose magnitudes lie between about 1e-75 and
// 1e75 (or are zero).
//
// Sign convention: a tetrahedron (p0, p1, p2, p3) is positive when det(p1-p0, p2-p0, p3-p0) > 0,
// i.e. p3 lies on the side to which the right-hand normal (p1-p0) x (p2-p0) points. In 2D, a
// triangle is positive when counter-clockwise.
#pragma once

#include <cmath>
#include <utility>

#include "talvo/geometry/basic_objects.h"
#include "talvo/geometry/export.h"
#include "talvo/geometry/point.h"
#include "talvo/geometry/position.h"

namespace talvo {

// Sign of det(p1 - p0, p2 - p0, p3 - p0).
inline SIDE orientation_sign(const Point<3>& p0, const Point<3>& p1, const Point<3>& p2,
                             const Point<3>& p3);
// Sign of det(p1 - p0, p2 - p0): positive when counter-clockwise.
inline SIDE orientation_sign(const Point<2>& p0, const Point<2>& p1, const Point<2>& p2);

// Sign of the tetrahedron's volume (orientation_sign of its four vertices in order).
inline SIDE tetrahedron_volume_sign(const Tetrahedron& tetrahedron);

// Sign of the area of the triangle projected along `axis`, keeping the cyclic coordinate pair:
// axis 0 keeps (1, 2), axis 1 keeps (2, 0), axis 2 keeps (0, 1). Positive means
// counter-clockwise seen from +axis, i.e. the normal's `axis` component is positive.
// REQUIRES: axis < 3.
inline SIDE triangle_area_sign(const Triangle<3>& triangle, local_index_t axis);
// Sign of the area of a 2D triangle (positive when counter-clockwise).
inline SIDE triangle_area_sign(const Triangle<2>& triangle);

// Position of a point relative to a closed segment: outside, inside (strictly between the
// ends), vertex0 or vertex1. A zero-length segment gives vertex0 for its point.
KESMAR_GEOMETRY_EXPORT POSITION point_segment_position(const Point<3>& point,
                                                       const Segment<3>& segment);
KESMAR_GEOMETRY_EXPORT POSITION point_segment_position(const Point<2>& point,
                                                       const Segment<2>& segment);

// Position of a point relative to a closed triangle: outside unless the point is exactly
// coplanar; then inside, edge0..edge2 or vertex0..vertex2 (edge e joins vertices e and
// (e + 1) mod 3). For a degenerate (collinear) triangle a point is on it only when it lies on
// one of its edges, and the first such edge or vertex in index order is returned.
KESMAR_GEOMETRY_EXPORT POSITION point_triangle_position(const Point<3>& point,
                                                        const Triangle<3>& triangle);
KESMAR_GEOMETRY_EXPORT POSITION point_triangle_position(const Point<2>& point,
                                                        const Triangle<2>& triangle);

// Position of a point relative to a closed tetrahedron, whatever its orientation: outside,
// inside, facet0..facet3 (facet f is opposite vertex f), edge01..edge23 or vertex0..vertex3.
// For a flat tetrahedron a point is on it only when it lies on one of its facet triangles;
// the lowest-dimensional element found is returned.
KESMAR_GEOMETRY_EXPORT POSITION point_tetrahedron_position(const Point<3>& point,
                                                           const Tetrahedron& tetrahedron);

// Where a closed segment meets a closed triangle: (position on the segment, position on the
// triangle).
// - Segment positions: outside, inside (strictly between the ends), vertex0 / vertex1 (that end
//   lies on the triangle), parallel.
// - Triangle positions: outside, inside, edge0..edge2, vertex0..vertex2, parallel.
// - When the triangle position is outside, the segment position is outside too.
// - When both ends are coplanar with the triangle (including any segment against a degenerate
//   triangle), both positions are parallel, whether or not they meet.
KESMAR_GEOMETRY_EXPORT std::pair<POSITION, POSITION> segment_triangle_intersection_detection(
    const Segment<3>& segment, const Triangle<3>& triangle);

// Where two closed 2D segments meet: (position on the first, position on the second), each
// outside, inside, vertex0 or vertex1; both outside when they do not meet; both parallel when
// the four ends are collinear (whether or not they overlap).
KESMAR_GEOMETRY_EXPORT std::pair<POSITION, POSITION> segment_segment_intersection_detection(
    const Segment<2>& segment0, const Segment<2>& segment1);

namespace detail {

// Exact sign (+1, -1, 0) of det(b - a, c - a, d - a) for 3D coordinates.
inline int orient3d(const double* a, const double* b, const double* c, const double* d);
// Exact sign (+1, -1, 0) of (bx - ax)(cy - ay) - (by - ay)(cx - ax): +1 when counter-clockwise.
inline int orient2d(double ax, double ay, double bx, double by, double cx, double cy);

// The exact stages behind the inline filters: the same signs, for inputs the filter could not
// decide (callable on any input).
KESMAR_GEOMETRY_EXPORT int orient3d_adaptive(const double* a, const double* b, const double* c,
                                             const double* d);
KESMAR_GEOMETRY_EXPORT int orient2d_adaptive(double ax, double ay, double bx, double by,
                                             double cx, double cy);

// The same signs, always computed by the full exact expansion (no filter): slow, for tests and
// benchmarks.
KESMAR_GEOMETRY_EXPORT int orient3d_exact(const double* a, const double* b, const double* c,
                                          const double* d);
KESMAR_GEOMETRY_EXPORT int orient2d_exact(double ax, double ay, double bx, double by, double cx,
                                          double cy);

// The filters are inline so that the usual, non-degenerate call costs about a plain
// determinant. Their error bounds are Shewchuk's (epsilon = 2^-53), raised by one unit so that
// they stay valid if the caller's compiler contracts the products into fused multiply-adds
// (which only removes roundings). Never compile callers with -ffast-math: it reassociates.
inline constexpr double FILTER_EPSILON = 1.1102230246251565e-16;  // 2^-53
inline constexpr double ORIENT3D_FILTER_BOUND = (8.0 + 64.0 * FILTER_EPSILON) * FILTER_EPSILON;
inline constexpr double ORIENT2D_FILTER_BOUND = (4.0 + 32.0 * FILTER_EPSILON) * FILTER_EPSILON;

inline int orient3d(const double* a, const double* b, const double* c, const double* d) {
  const double ux = b[0] - a[0], uy = b[1] - a[1], uz = b[2] - a[2];
  const double vx = c[0] - a[0], vy = c[1] - a[1], vz = c[2] - a[2];
  const double wx = d[0] - a[0], wy = d[1] - a[1], wz = d[2] - a[2];
  const double vxwy = vx * wy, wxvy = wx * vy;
  const double wxuy = wx * uy, uxwy = ux * wy;
  const double uxvy = ux * vy, vxuy = vx * uy;
  const double det = uz * (vxwy - wxvy) + vz * (wxuy - uxwy) + wz * (uxvy - vxuy);
  const double permanent = (std::fabs(vxwy) + std::fabs(wxvy)) * std::fabs(uz) +
                           (std::fabs(wxuy) + std::fabs(uxwy)) * std::fabs(vz) +
                           (std::fabs(uxvy) + std::fabs(vxuy)) * std::fabs(wz);
  const double bound = ORIENT3D_FILTER_BOUND * permanent;
  if (det > bound) return 1;
  if (-det > bound) return -1;
  return orient3d_adaptive(a, b, c, d);
}

inline int orient2d(double ax, double ay, double bx, double by, double cx, double cy) {
  const double left = (ax - cx) * (by - cy);
  const double right = (ay - cy) * (bx - cx);
  const double det = left - right;
  double sum;
  if (left > 0.0) {
    if (right <= 0.0) return det > 0.0 ? 1 : (det < 0.0 ? -1 : 0);
    sum = left + right;
  } else if (left < 0.0) {
    if (right >= 0.0) return det > 0.0 ? 1 : (det < 0.0 ? -1 : 0);
    sum = -left - right;
  } else {
    // A zero product has an exactly zero factor: det = -right has an exact sign.
    return det > 0.0 ? 1 : (det < 0.0 ? -1 : 0);
  }
  const double bound = ORIENT2D_FILTER_BOUND * sum;
  if (det > bound) return 1;
  if (-det > bound) return -1;
  return orient2d_adaptive(ax, ay, bx, by, cx, cy);
}

inline SIDE to_side(int sign) {
  return sign > 0 ? SIDE::positive : (sign < 0 ? SIDE::negative : SIDE::zero);
}

}  // namespace detail

inline SIDE orientation_sign(const Point<3>& p0, const Point<3>& p1, const Point<3>& p2,
                             const Point<3>& p3) {
  return detail::to_side(detail::orient3d(p0.values().data(), p1.values().data(),
                                      p2.values().data(), p3.values().data()));
}

inline SIDE orientation_sign(const Point<2>& p0, const Point<2>& p1, const Point<2>& p2) {
  return detail::to_side(detail::orient2d(p0.value(0), p0.value(1), p1.value(0), p1.value(1),
                                      p2.value(0), p2.value(1)));
}

inline SIDE tetrahedron_volume_sign(const Tetrahedron& tetrahedron) {
  return orientation_sign(tetrahedron.vertex(0), tetrahedron.vertex(1), tetrahedron.vertex(2),
                          tetrahedron.vertex(3));
}

inline SIDE triangle_area_sign(const Triangle<3>& triangle, local_index_t axis) {
  const local_index_t u = (axis + 1) % 3;
  const local_index_t v = (axis + 2) % 3;
  const Point<3>& a = triangle.vertex(0);
  const Point<3>& b = triangle.vertex(1);
  const Point<3>& c = triangle.vertex(2);
  return detail::to_side(
      detail::orient2d(a.value(u), a.value(v), b.value(u), b.value(v), c.value(u), c.value(v)));
}

inline SIDE triangle_area_sign(const Triangle<2>& triangle) {
  return orientation_sign(triangle.vertex(0), triangle.vertex(1), triangle.vertex(2));
}

}  // namespace talvo
