/*
 * Computes triangle areas and tetrahedron volumes from the edge vectors leaving vertex 0.
 */
#include "talvo/geometry/measures.h"

#include <cmath>

namespace talvo {

double triangle_area(const Triangle<3>& triangle) {
  const Vector<3> e1{triangle.vertex(0), triangle.vertex(1)};
  const Vector<3> e2{triangle.vertex(0), triangle.vertex(2)};
  return 0.5 * e1.cross(e2).length();
}

double triangle_signed_area(const Triangle<2>& triangle) {
  const Vector<2> e1{triangle.vertex(0), triangle.vertex(1)};
  const Vector<2> e2{triangle.vertex(0), triangle.vertex(2)};
  // Positive for counterclockwise vertices: (0,0), (2,0), (0,2) give 2, and swapping the last two
  // gives -2.
  return 0.5 * (e1.value(0) * e2.value(1) - e1.value(1) * e2.value(0));
}

double triangle_area(const Triangle<2>& triangle) {
  return std::fabs(triangle_signed_area(triangle));
}

double tetrahedron_volume(const Tetrahedron& tetrahedron) {
  const Vector<3> e1{tetrahedron.vertex(0), tetrahedron.vertex(1)};
  const Vector<3> e2{tetrahedron.vertex(0), tetrahedron.vertex(2)};
  const Vector<3> e3{tetrahedron.vertex(0), tetrahedron.vertex(3)};
  // The triple product keeps its sign, so swapping two vertices negates the result; flat
  // tetrahedra give zero up to rounding.
  return e1.cross(e2).dot(e3) / 6.0;
}

}  // namespace talvo
