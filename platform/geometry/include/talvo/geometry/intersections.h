// Intersection points (floating point), decided by the exact predicates where an element is
// involved.
#pragma once

#include "talvo/geometry/basic_objects.h"
#include "talvo/geometry/export.h"
#include "talvo/geometry/point.h"
#include "talvo/geometry/position.h"

namespace talvo {

// Runs segment_triangle_intersection_detection first: triangle position outside -> none;
// parallel -> parallel (no point); otherwise `intersect` with the point where the segment meets
// the triangle's plane (exactly the segment end or the triangle vertex when the detection says
// so, otherwise clamped onto the segment), or `incorrect` without a point when it cannot be
// computed in floating point.
KESMAR_GEOMETRY_EXPORT IntersectionResult<Point<3>> segment_triangle_intersection(
    const Segment<3>& segment, const Triangle<3>& triangle);

// With d0, d1 the signed distances of the segment's ends to the plane: direction orthogonal to
// the normal (dot exactly 0) or d0 == d1 -> parallel; d0 and d1 of the same strict sign -> none;
// otherwise `intersect` at p0 + d0 / (d0 - d1) (p1 - p0), which includes an end on the plane.
KESMAR_GEOMETRY_EXPORT IntersectionResult<Point<3>> segment_plane_intersection(
    const Segment<3>& segment, const Plane& plane);

// `parallel` (no point) when |dot(direction, normal)| <= 1e-12 (both are unit vectors),
// otherwise `intersect` with the point: every non-parallel result has a point.
KESMAR_GEOMETRY_EXPORT IntersectionResult<Point<3>> line_plane_intersection(
    const InfiniteLine<3>& line, const Plane& plane);

// Runs segment_segment_intersection_detection first: outside -> none; parallel -> parallel (no
// point); otherwise `intersect` with the crossing point (exactly an end when the detection says
// so), or `incorrect` without a point when it cannot be computed.
KESMAR_GEOMETRY_EXPORT IntersectionResult<Point<2>> segment_segment_intersection(
    const Segment<2>& segment0, const Segment<2>& segment1);

}  // namespace talvo
