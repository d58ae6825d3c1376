// Floating-point expansion arithmetic (private to Kesmar_geometry).
//
// An expansion is a sum of doubles, stored from the smallest to the largest magnitude, whose
// components do not overlap; its sign is the sign of its last (largest) component. The
// error-free transformations below (Knuth's two-sum, Dekker's splitting product) follow
// J. R. Shewchuk, "Adaptive Precision Floating-Point Arithmetic and Fast Robust Geometric
// Predicates" (1997). They need round-to-nearest IEEE doubles and no fused multiply-add
// contraction: this library is compiled with -ffp-contract=off. Results are exact unless an
// intermediate overflows or underflows.
#pragma once

namespace talvo::detail::expansion {

// 2^27 + 1: splits a double into two non-overlapping 26-bit halves.
inline constexpr double SPLITTER = 134217729.0;

// a + b = x + y exactly, with x = fl(a + b).
inline void two_sum(double a, double b, double& x, double& y) {
  x = a + b;
  const double b_virtual = x - a;
  const double a_virtual = x - b_virtual;
  const double b_round = b - b_virtual;
  const double a_round = a - a_virtual;
  y = a_round + b_round;
}

// REQUIRES: |a| >= |b| (or a == 0).
inline void fast_two_sum(double a, double b, double& x, double& y) {
  x = a + b;
  const double b_virtual = x - a;
  y = b - b_virtual;
}

// a - b = x + y exactly, with x = fl(a - b).
inline void two_diff(double a, double b, double& x, double& y) {
  x = a - b;
  const double b_virtual = a - x;
  const double a_virtual = x + b_virtual;
  const double b_round = b_virtual - b;
  const double a_round = a - a_virtual;
  y = a_round + b_round;
}

// The rounding error of x = fl(a - b).
inline double two_diff_tail(double a, double b, double x) {
  const double b_virtual = a - x;
  const double a_virtual = x + b_virtual;
  const double b_round = b_virtual - b;
  const double a_round = a - a_virtual;
  return a_round + b_round;
}

inline void split(double a, double& high, double& low) {
  const double c = SPLITTER * a;
  const double a_big = c - a;
  high = c - a_big;
  low = a - high;
}

// a * b = x + y exactly, with x = fl(a * b).
inline void two_product(double a, double b, double& x, double& y) {
  x = a * b;
  double a_high, a_low, b_high, b_low;
  split(a, a_high, a_low);
  split(b, b_high, b_low);
  const double error1 = x - a_high * b_high;
  const double error2 = error1 - a_low * b_high;
  const double error3 = error2 - a_high * b_low;
  y = a_low * b_low - error3;
}

// As two_product, with b already split.
inline void two_product_presplit(double a, double b, double b_high, double b_low, double& x,
                                 double& y) {
  x = a * b;
  double a_high, a_low;
  split(a, a_high, a_low);
  const double error1 = x - a_high * b_high;
  const double error2 = error1 - a_low * b_high;
  const double error3 = error2 - a_high * b_low;
  y = a_low * b_low - error3;
}

// (a1 + a0) - b = x2 + x1 + x0.
inline void two_one_diff(double a1, double a0, double b, double& x2, double& x1, double& x0) {
  double i;
  two_diff(a0, b, i, x0);
  two_sum(a1, i, x2, x1);
}

// (a1 + a0) - (b1 + b0) as the four-component expansion x[0..3].
inline void two_two_diff(double a1, double a0, double b1, double b0, double* x) {
  double j, zero;
  two_one_diff(a1, a0, b0, j, zero, x[0]);
  two_one_diff(j, zero, b1, x[3], x[2], x[1]);
}

// a * b - c * d as the four-component expansion x[0..3].
inline void two_products_diff(double a, double b, double c, double d, double* x) {
  double ab1, ab0, cd1, cd0;
  two_product(a, b, ab1, ab0);
  two_product(c, d, cd1, cd0);
  two_two_diff(ab1, ab0, cd1, cd0, x);
}

// h = e + f, zero components removed; returns the length of h (at least 1). Shewchuk's
// Fast-Expansion-Sum: the components are merged by increasing magnitude and accumulated; the
// loops never read past the end of an input.
// REQUIRES: elen, flen >= 1; h has room for elen + flen components and aliases neither input.
inline int fast_expansion_sum_zeroelim(int elen, const double* e, int flen, const double* f,
                                       double* h) {
  double q, q_new, hh;
  double e_now = e[0];
  double f_now = f[0];
  int e_index = 0;
  int f_index = 0;
  if ((f_now > e_now) == (f_now > -e_now)) {
    q = e_now;
    if (++e_index < elen) e_now = e[e_index];
  } else {
    q = f_now;
    if (++f_index < flen) f_now = f[f_index];
  }
  int h_index = 0;
  while (e_index < elen && f_index < flen) {
    if ((f_now > e_now) == (f_now > -e_now)) {
      two_sum(q, e_now, q_new, hh);
      if (++e_index < elen) e_now = e[e_index];
    } else {
      two_sum(q, f_now, q_new, hh);
      if (++f_index < flen) f_now = f[f_index];
    }
    q = q_new;
    if (hh != 0.0) h[h_index++] = hh;
  }
  while (e_index < elen) {
    two_sum(q, e_now, q_new, hh);
    if (++e_index < elen) e_now = e[e_index];
    q = q_new;
    if (hh != 0.0) h[h_index++] = hh;
  }
  while (f_index < flen) {
    two_sum(q, f_now, q_new, hh);
    if (++f_index < flen) f_now = f[f_index];
    q = q_new;
    if (hh != 0.0) h[h_index++] = hh;
  }
  if (q != 0.0 || h_index == 0) h[h_index++] = q;
  return h_index;
}

// h = b * e, zero components removed; returns the length of h (at least 1).
// REQUIRES: elen >= 1; h has room for 2 * elen components and does not alias e.
inline int scale_expansion_zeroelim(int elen, const double* e, double b, double* h) {
  double b_high, b_low;
  split(b, b_high, b_low);
  double q, hh;
  two_product_presplit(e[0], b, b_high, b_low, q, hh);
  int h_index = 0;
  h[h_index] = hh;
  h_index += hh != 0.0 ? 1 : 0;
  for (int e_index = 1; e_index < elen; ++e_index) {
    double product1, product0, sum;
    two_product_presplit(e[e_index], b, b_high, b_low, product1, product0);
    two_sum(q, product0, sum, hh);
    h[h_index] = hh;
    h_index += hh != 0.0 ? 1 : 0;
    fast_two_sum(product1, sum, q, hh);
    h[h_index] = hh;
    h_index += hh != 0.0 ? 1 : 0;
  }
  h[h_index] = q;
  h_index += (q != 0.0 || h_index == 0) ? 1 : 0;
  return h_index;
}

// Rewrites the expansion e in place with as few components as possible (Shewchuk's Compress):
// same value, still non-overlapping and increasing. Returns the new length (at least 1).
// Long intermediate expansions usually compress to two or three components, which keeps the
// later products and sums short.
inline int compress(int elen, double* e) {
  int bottom = elen - 1;
  double q = e[bottom];
  for (int i = elen - 2; i >= 0; --i) {
    double q_new, small;
    fast_two_sum(q, e[i], q_new, small);
    // Branch-free form of: if (small != 0) { e[bottom--] = q_new; q = small; } else q = q_new;
    // e[bottom] lies above every component still to be read.
    const bool keep = small != 0.0;
    e[bottom] = q_new;
    bottom -= keep ? 1 : 0;
    q = keep ? small : q_new;
  }
  int top = 0;
  for (int i = bottom + 1; i < elen; ++i) {
    double q_new, small;
    fast_two_sum(e[i], q, q_new, small);
    e[top] = small;
    top += small != 0.0 ? 1 : 0;
    q = q_new;
  }
  e[top] = q;
  return top + 1;
}

// An approximation of the expansion's value.
inline double estimate(int elen, const double* e) {
  double q = e[0];
  for (int i = 1; i < elen; ++i) q += e[i];
  return q;
}

inline int sign_of(double value) { return (value > 0.0) - (value < 0.0); }

// The sign of an expansion is the sign of its largest non-zero component. Zero-eliminated
// expansions have it last; the outputs of two_two_diff may end with zeros.
inline int sign(int elen, const double* e) {
  for (int i = elen - 1; i >= 0; --i) {
    if (e[i] != 0.0) return sign_of(e[i]);
  }
  return 0;
}

}  // namespace talvo::detail::expansion
