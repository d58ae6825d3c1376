// Test-only exact oracles on GMP rationals, and the naive floating-point determinants that the
// exact predicates must beat. Every double converts to an mpq_class exactly.
#pragma once

#include <gmpxx.h>

#include <cmath>
#include <random>

#include "talvo/geometry/point.h"

namespace talvo::test {

inline mpq_class rational(double value) { return mpq_class{value}; }

// Sign of det(b - a, c - a, d - a) in exact rational arithmetic.
inline int exact_orient3d(const Point<3>& a, const Point<3>& b, const Point<3>& c,
                          const Point<3>& d) {
  mpq_class m[3][3];
  const Point<3>* rows[3] = {&b, &c, &d};
  for (int r = 0; r < 3; ++r) {
    for (local_index_t i = 0; i < 3; ++i) m[r][i] = rational(rows[r]->value(i)) - rational(a.value(i));
  }
  const mpq_class det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                        m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                        m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
  return sgn(det);
}

// Sign of (bx - ax)(cy - ay) - (by - ay)(cx - ax) in exact rational arithmetic.
inline int exact_orient2d(double ax, double ay, double bx, double by, double cx, double cy) {
  const mpq_class det = (rational(bx) - rational(ax)) * (rational(cy) - rational(ay)) -
                        (rational(by) - rational(ay)) * (rational(cx) - rational(ax));
  return sgn(det);
}

inline int exact_orient2d(const Point<2>& a, const Point<2>& b, const Point<2>& c) {
  return exact_orient2d(a.value(0), a.value(1), b.value(0), b.value(1), c.value(0), c.value(1));
}

inline int sign_of(double value) { return (value > 0.0) - (value < 0.0); }

// The plain floating-point determinant, as a caller without exact predicates would write it.
inline double naive_det3d(const Point<3>& a, const Point<3>& b, const Point<3>& c,
                          const Point<3>& d) {
  const Vector<3> u{a, b};
  const Vector<3> v{a, c};
  const Vector<3> w{a, d};
  return u.cross(v).dot(w);
}

inline double naive_det2d(const Point<2>& a, const Point<2>& b, const Point<2>& c) {
  return (b.value(0) - a.value(0)) * (c.value(1) - a.value(1)) -
         (b.value(1) - a.value(1)) * (c.value(0) - a.value(0));
}

// One ulp away from `value`, upwards or downwards.
inline double ulp_step(double value, bool up) {
  return std::nextafter(value, up ? INFINITY : -INFINITY);
}

}  // namespace talvo::test
