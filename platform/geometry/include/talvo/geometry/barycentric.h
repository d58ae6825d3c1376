// Safe barycentric coordinates, used as interpolation weights.
//
// The weights follow the element's vertex order, sum to 1, lie in [0, 1] and are never NaN or
// infinite. For a non-degenerate element they are the usual barycentric coordinates of the point
// (of its projection on the triangle's plane), with negative weights clamped to 0 and the rest
// renormalised, so a point outside the element does not extrapolate. A degenerate element falls
// back to its best sub-element: a segment of length <= 1e-12 gives (1/2, 1/2); a triangle whose
// doubled area is <= 1e-12 times its longest edge squared uses its longest edge (third weight
// 0); a tetrahedron whose |6 volume| is <= 1e-12 times its longest edge cubed uses its largest
// facet, then its longest edge; an element collapsed to a point gives uniform weights.
#pragma once

#include <array>

#include "talvo/geometry/basic_objects.h"
#include "talvo/geometry/export.h"
#include "talvo/geometry/point.h"

namespace talvo {

KESMAR_GEOMETRY_EXPORT std::array<double, 2> safe_segment_barycentric_coordinates(
    const Point<3>& point, const Segment<3>& segment);
KESMAR_GEOMETRY_EXPORT std::array<double, 3> safe_triangle_barycentric_coordinates(
    const Point<3>& point, const Triangle<3>& triangle);
KESMAR_GEOMETRY_EXPORT std::array<double, 4> safe_tetrahedron_barycentric_coordinates(
    const Point<3>& point, const Tetrahedron& tetrahedron);

}  // namespace talvo
