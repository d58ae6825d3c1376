// Euclidean distances and closest points (floating point; callers compare with 1e-6).
//
// All distances are to closed elements and are robust on degenerate ones: a zero-length
// segment behaves as its point, a degenerate triangle as its edges.
#pragma once

#include <tuple>

#include "talvo/geometry/basic_objects.h"
#include "talvo/geometry/export.h"
#include "talvo/geometry/point.h"

namespace talvo {

KESMAR_GEOMETRY_EXPORT double point_point_distance(const Point<3>& p0, const Point<3>& p1);
KESMAR_GEOMETRY_EXPORT double point_point_distance(const Point<2>& p0, const Point<2>& p1);

// Distance to the closed segment, and the closest point of the segment.
KESMAR_GEOMETRY_EXPORT double point_segment_distance(const Point<3>& point,
                                                     const Segment<3>& segment);
KESMAR_GEOMETRY_EXPORT double point_segment_distance(const Point<2>& point,
                                                     const Segment<2>& segment);
KESMAR_GEOMETRY_EXPORT Point<3> point_segment_closest_point(const Point<3>& point,
                                                            const Segment<3>& segment);
KESMAR_GEOMETRY_EXPORT Point<2> point_segment_closest_point(const Point<2>& point,
                                                            const Segment<2>& segment);

// Distance to the closed triangle (its face, an edge or a vertex), and the closest point.
KESMAR_GEOMETRY_EXPORT double point_triangle_distance(const Point<3>& point,
                                                      const Triangle<3>& triangle);
KESMAR_GEOMETRY_EXPORT Point<3> point_triangle_closest_point(const Point<3>& point,
                                                             const Triangle<3>& triangle);
// point_triangle_distance, negated when the point lies on the negative side of the triangle's
// plane with respect to normal() (the exact orientation sign decides the side). Points on the
// plane and degenerate triangles give the positive distance.
KESMAR_GEOMETRY_EXPORT double point_triangle_signed_distance(const Point<3>& point,
                                                             const Triangle<3>& triangle);

// 0 when the exact position of the point is not outside the tetrahedron, otherwise the smallest
// distance to its four facet triangles.
KESMAR_GEOMETRY_EXPORT double point_tetrahedron_distance(const Point<3>& point,
                                                         const Tetrahedron& tetrahedron);

// dot(point - origin, unit normal), and its absolute value.
KESMAR_GEOMETRY_EXPORT double point_plane_signed_distance(const Point<3>& point,
                                                          const Plane& plane);
KESMAR_GEOMETRY_EXPORT double point_plane_distance(const Point<3>& point, const Plane& plane);

// (distance, closest point on `segment0`, closest point on `segment1`), robust for parallel,
// overlapping and zero-length segments.
KESMAR_GEOMETRY_EXPORT std::tuple<double, Point<3>, Point<3>> segment_segment_distance(
    const Segment<3>& segment0, const Segment<3>& segment1);

}  // namespace talvo
