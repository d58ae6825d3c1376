// Floating-point measures of elements: areas and volumes.
#pragma once

#include "talvo/geometry/basic_objects.h"
#include "talvo/geometry/export.h"

namespace talvo {

// Unsigned area: half the norm of (v1 - v0) x (v2 - v0).
KESMAR_GEOMETRY_EXPORT double triangle_area(const Triangle<3>& triangle);
KESMAR_GEOMETRY_EXPORT double triangle_area(const Triangle<2>& triangle);
// Signed area of a 2D triangle, positive when counter-clockwise.
KESMAR_GEOMETRY_EXPORT double triangle_signed_area(const Triangle<2>& triangle);

// Signed volume det(v1 - v0, v2 - v0, v3 - v0) / 6 (its sign is not exact: use
// tetrahedron_volume_sign to decide).
KESMAR_GEOMETRY_EXPORT double tetrahedron_volume(const Tetrahedron& tetrahedron);

}  // namespace talvo
