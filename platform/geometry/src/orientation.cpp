// The exact stages of the orientation predicates, behind the inline filters of predicates.h.
//
// When the coordinate differences were computed without rounding (the usual case for
// degenerate input: nearby points, shared coordinates, planar faces), the determinant of the
// rounded differences is evaluated exactly as an expansion and is the answer. Otherwise
// (differences that rounded) the determinant is evaluated exactly from the input coordinates
// (Shewchuk's orient3dexact / orient2dexact). In 2D, Shewchuk's stage-B bound (epsilon = 2^-53)
// first tries to decide from the rounded-difference determinant. Everything works on
// floating-point expansions (expansion.h): no external number type is involved.
#include <cmath>

#include "expansion.h"
#include "talvo/geometry/predicates.h"

namespace talvo::detail {
namespace {

namespace ex = expansion;

constexpr double EPSILON = 1.1102230246251565e-16;  // 2^-53
constexpr double CCW_ERRBOUND_B = (2.0 + 12.0 * EPSILON) * EPSILON;

// Sign of (ax - cx)(by - cy) - (ay - cy)(bx - cx) after the filter failed.
int orient2d_adapt(double ax, double ay, double bx, double by, double cx, double cy,
                   double detsum) {
  const double acx = ax - cx;
  const double bcx = bx - cx;
  const double acy = ay - cy;
  const double bcy = by - cy;
  double b[4];
  ex::two_products_diff(acx, bcy, acy, bcx, b);
  const double acx_tail = ex::two_diff_tail(ax, cx, acx);
  const double bcx_tail = ex::two_diff_tail(bx, cx, bcx);
  const double acy_tail = ex::two_diff_tail(ay, cy, acy);
  const double bcy_tail = ex::two_diff_tail(by, cy, bcy);
  if (acx_tail == 0.0 && bcx_tail == 0.0 && acy_tail == 0.0 && bcy_tail == 0.0) {
    // The differences are exact, so b is the exact determinant.
    return ex::sign(4, b);
  }
  const double det = ex::estimate(4, b);
  const double errbound = CCW_ERRBOUND_B * detsum;
  if (det >= errbound || -det >= errbound) return ex::sign_of(det);
  return orient2d_exact(ax, ay, bx, by, cx, cy);
}

// Sign of det(a - d, b - d, c - d) (Shewchuk's orient3d), on any input.
int orient3d_adapt_shewchuk(const double* pa, const double* pb, const double* pc,
                            const double* pd) {
  const double adx = pa[0] - pd[0];
  const double bdx = pb[0] - pd[0];
  const double cdx = pc[0] - pd[0];
  const double ady = pa[1] - pd[1];
  const double bdy = pb[1] - pd[1];
  const double cdy = pc[1] - pd[1];
  const double adz = pa[2] - pd[2];
  const double bdz = pb[2] - pd[2];
  const double cdz = pc[2] - pd[2];

  const bool exact_differences =
      ex::two_diff_tail(pa[0], pd[0], adx) == 0.0 && ex::two_diff_tail(pb[0], pd[0], bdx) == 0.0 &&
      ex::two_diff_tail(pc[0], pd[0], cdx) == 0.0 && ex::two_diff_tail(pa[1], pd[1], ady) == 0.0 &&
      ex::two_diff_tail(pb[1], pd[1], bdy) == 0.0 && ex::two_diff_tail(pc[1], pd[1], cdy) == 0.0 &&
      ex::two_diff_tail(pa[2], pd[2], adz) == 0.0 && ex::two_diff_tail(pb[2], pd[2], bdz) == 0.0 &&
      ex::two_diff_tail(pc[2], pd[2], cdz) == 0.0;
  // Inexact differences: the rounded-difference determinant only helps when clearly away from
  // zero, which the filter already ruled out in most cases; go to the exact evaluation.
  if (!exact_differences) return -orient3d_exact(pa, pb, pc, pd);
  double bc[4], ca[4], ab[4];
  ex::two_products_diff(bdx, cdy, cdx, bdy, bc);
  ex::two_products_diff(cdx, ady, adx, cdy, ca);
  ex::two_products_diff(adx, bdy, bdx, ady, ab);
  double adet[8], bdet[8], cdet[8], abdet[16], fin[24];
  const int alen = ex::scale_expansion_zeroelim(4, bc, adz, adet);
  const int blen = ex::scale_expansion_zeroelim(4, ca, bdz, bdet);
  const int clen = ex::scale_expansion_zeroelim(4, ab, cdz, cdet);
  const int ablen = ex::fast_expansion_sum_zeroelim(alen, adet, blen, bdet, abdet);
  const int finlen = ex::fast_expansion_sum_zeroelim(ablen, abdet, clen, cdet, fin);

  // The differences are exact, so fin is the exact determinant.
  return ex::sign(finlen, fin);
}

}  // namespace

int orient2d_exact(double ax, double ay, double bx, double by, double cx, double cy) {
  // ax (by - cy) + bx (cy - ay) + cx (ay - by), from the input coordinates.
  double a_terms[4], b_terms[4], c_terms[4], v[8], w[12];
  ex::two_products_diff(ax, by, ax, cy, a_terms);
  ex::two_products_diff(bx, cy, bx, ay, b_terms);
  ex::two_products_diff(cx, ay, cx, by, c_terms);
  const int vlen = ex::fast_expansion_sum_zeroelim(4, a_terms, 4, b_terms, v);
  const int wlen = ex::fast_expansion_sum_zeroelim(vlen, v, 4, c_terms, w);
  return ex::sign(wlen, w);
}

int orient3d_exact(const double* pa, const double* pb, const double* pc, const double* pd) {
  // Shewchuk's orient3dexact: 2x2 minors of the x and y coordinates combined with the z ones.
  // It evaluates det(a - d, b - d, c - d); our convention is its opposite.
  double ab[4], bc[4], cd[4], da[4], ac[4], bd[4];
  ex::two_products_diff(pa[0], pb[1], pb[0], pa[1], ab);
  ex::two_products_diff(pb[0], pc[1], pc[0], pb[1], bc);
  ex::two_products_diff(pc[0], pd[1], pd[0], pc[1], cd);
  ex::two_products_diff(pd[0], pa[1], pa[0], pd[1], da);
  ex::two_products_diff(pa[0], pc[1], pc[0], pa[1], ac);
  ex::two_products_diff(pb[0], pd[1], pd[0], pb[1], bd);

  double temp8[8], cda[12], dab[12], abc[12], bcd[12];
  int templen = ex::fast_expansion_sum_zeroelim(4, cd, 4, da, temp8);
  const int cdalen = ex::compress(ex::fast_expansion_sum_zeroelim(templen, temp8, 4, ac, cda), cda);
  templen = ex::fast_expansion_sum_zeroelim(4, da, 4, ab, temp8);
  const int dablen = ex::compress(ex::fast_expansion_sum_zeroelim(templen, temp8, 4, bd, dab), dab);
  for (int i = 0; i < 4; ++i) {
    bd[i] = -bd[i];
    ac[i] = -ac[i];
  }
  templen = ex::fast_expansion_sum_zeroelim(4, ab, 4, bc, temp8);
  const int abclen = ex::compress(ex::fast_expansion_sum_zeroelim(templen, temp8, 4, ac, abc), abc);
  templen = ex::fast_expansion_sum_zeroelim(4, bc, 4, cd, temp8);
  const int bcdlen = ex::compress(ex::fast_expansion_sum_zeroelim(templen, temp8, 4, bd, bcd), bcd);

  double adet[24], bdet[24], cdet[24], ddet[24], abdet[48], cddet[48], det[96];
  const int alen = ex::scale_expansion_zeroelim(bcdlen, bcd, pa[2], adet);
  const int blen = ex::scale_expansion_zeroelim(cdalen, cda, -pb[2], bdet);
  const int clen = ex::scale_expansion_zeroelim(dablen, dab, pc[2], cdet);
  const int dlen = ex::scale_expansion_zeroelim(abclen, abc, -pd[2], ddet);
  const int ablen = ex::fast_expansion_sum_zeroelim(alen, adet, blen, bdet, abdet);
  const int cdlen = ex::fast_expansion_sum_zeroelim(clen, cdet, dlen, ddet, cddet);
  const int detlen = ex::fast_expansion_sum_zeroelim(ablen, abdet, cdlen, cddet, det);
  return -ex::sign(detlen, det);
}

int orient2d_adaptive(double ax, double ay, double bx, double by, double cx, double cy) {
  const double detleft = (ax - cx) * (by - cy);
  const double detright = (ay - cy) * (bx - cx);
  return orient2d_adapt(ax, ay, bx, by, cx, cy, std::fabs(detleft) + std::fabs(detright));
}

int orient3d_adaptive(const double* a, const double* b, const double* c, const double* d) {
  // det(b - a, c - a, d - a) = det(b - a; c - a; d - a), Shewchuk's orient3d(b, c, d, a).
  return orient3d_adapt_shewchuk(b, c, d, a);
}

}  // namespace talvo::detail
