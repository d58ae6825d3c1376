// The exact orientation predicates against GMP rationals: random, nearly degenerate (one ulp
// away) and exactly degenerate inputs, including exactly coplanar points on which the plain
// double determinant gets the sign wrong.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <random>

#include "exact_oracle.h"
#include "talvo/geometry/basic_objects.h"
#include "talvo/geometry/predicates.h"

namespace talvo {
namespace {

using test::exact_orient2d;
using test::exact_orient3d;

constexpr std::uint64_t SEED = 20240611;

SIDE side_of(int sign) {
  return sign > 0 ? SIDE::positive : (sign < 0 ? SIDE::negative : SIDE::zero);
}

int filtered3d(const Point<3>& a, const Point<3>& b, const Point<3>& c, const Point<3>& d) {
  return detail::orient3d(a.values().data(), b.values().data(), c.values().data(),
                          d.values().data());
}

int exact_only3d(const Point<3>& a, const Point<3>& b, const Point<3>& c, const Point<3>& d) {
  return detail::orient3d_exact(a.values().data(), b.values().data(), c.values().data(),
                                d.values().data());
}

int filtered2d(const Point<2>& a, const Point<2>& b, const Point<2>& c) {
  return detail::orient2d(a.value(0), a.value(1), b.value(0), b.value(1), c.value(0), c.value(1));
}

int exact_only2d(const Point<2>& a, const Point<2>& b, const Point<2>& c) {
  return detail::orient2d_exact(a.value(0), a.value(1), b.value(0), b.value(1), c.value(0),
                                c.value(1));
}

// Checks all the entry points on one quadruple, and its 24 orderings' parity rule.
void expect_orient3d_exact(const std::array<Point<3>, 4>& p) {
  const int expected = exact_orient3d(p[0], p[1], p[2], p[3]);
  ASSERT_EQ(filtered3d(p[0], p[1], p[2], p[3]), expected)
      << p[0].string() << " | " << p[1].string() << " | " << p[2].string() << " | "
      << p[3].string();
  ASSERT_EQ(exact_only3d(p[0], p[1], p[2], p[3]), expected);
  ASSERT_EQ(orientation_sign(p[0], p[1], p[2], p[3]), side_of(expected));
  ASSERT_EQ(tetrahedron_volume_sign(Tetrahedron{p[0], p[1], p[2], p[3]}), side_of(expected));
  // An odd permutation flips the sign, an even one keeps it.
  ASSERT_EQ(filtered3d(p[1], p[0], p[2], p[3]), -expected);
  ASSERT_EQ(filtered3d(p[3], p[1], p[2], p[0]), -expected);
  ASSERT_EQ(filtered3d(p[1], p[2], p[0], p[3]), expected);
  ASSERT_EQ(filtered3d(p[2], p[3], p[0], p[1]), expected);
}

void expect_orient2d_exact(const std::array<Point<2>, 3>& p) {
  const int expected = exact_orient2d(p[0], p[1], p[2]);
  ASSERT_EQ(filtered2d(p[0], p[1], p[2]), expected)
      << p[0].string() << " | " << p[1].string() << " | " << p[2].string();
  ASSERT_EQ(exact_only2d(p[0], p[1], p[2]), expected);
  ASSERT_EQ(orientation_sign(p[0], p[1], p[2]), side_of(expected));
  ASSERT_EQ(triangle_area_sign(Triangle<2>{p[0], p[1], p[2]}), side_of(expected));
  ASSERT_EQ(filtered2d(p[1], p[0], p[2]), -expected);
  ASSERT_EQ(filtered2d(p[1], p[2], p[0]), expected);
}

double random_magnitude(std::mt19937_64& rng) {
  std::uniform_int_distribution<int> exponent(-30, 30);
  std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
  return std::ldexp(mantissa(rng), exponent(rng));
}

// A multiple of 2^-52 in [0.5, 1): the sum of two of them in [1, 2) is exact.
double half_open_dyadic(std::mt19937_64& rng) {
  std::uniform_int_distribution<std::int64_t> k(std::int64_t{1} << 50, (std::int64_t{1} << 51) - 1);
  return std::ldexp(static_cast<double>(k(rng)), -51);
}

// Four points of the plane z = x + y with full-mantissa coordinates, sums exact; the axes are
// then permuted and signs flipped, which keeps the plane equation exact.
std::array<Point<3>, 4> exactly_coplanar(std::mt19937_64& rng) {
  std::array<Point<3>, 4> points;
  std::array<int, 3> axes{{0, 1, 2}};
  std::shuffle(axes.begin(), axes.end(), rng);
  std::bernoulli_distribution flip(0.5);
  const std::array<double, 3> signs{{flip(rng) ? -1.0 : 1.0, flip(rng) ? -1.0 : 1.0,
                                     flip(rng) ? -1.0 : 1.0}};
  for (auto& point : points) {
    const double x = half_open_dyadic(rng);
    const double y = half_open_dyadic(rng);
    const std::array<double, 3> raw{{x, y, x + y}};
    for (local_index_t i = 0; i < 3; ++i) point.set_value(axes[i], signs[i] * raw[i]);
  }
  return points;
}

TEST(Orientation, ConventionOnTheUnitTetrahedron) {
  const Point<3> o{{0, 0, 0}}, x{{1, 0, 0}}, y{{0, 1, 0}}, z{{0, 0, 1}};
  EXPECT_EQ(orientation_sign(o, x, y, z), SIDE::positive);
  EXPECT_EQ(orientation_sign(o, y, x, z), SIDE::negative);
  EXPECT_EQ(orientation_sign(o, x, y, Point<3>{{0.3, 0.2, 0}}), SIDE::zero);
  const Point<2> a{{0, 0}}, b{{1, 0}}, c{{0, 1}};
  EXPECT_EQ(orientation_sign(a, b, c), SIDE::positive);  // counter-clockwise
  EXPECT_EQ(orientation_sign(a, c, b), SIDE::negative);
  EXPECT_EQ(orientation_sign(a, b, Point<2>{{2, 0}}), SIDE::zero);
}

TEST(Orientation, RandomInputsAgreeWithRationals) {
  std::mt19937_64 rng{SEED};
  SCOPED_TRACE(testing::Message() << "seed " << SEED);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  for (int n = 0; n < 4000; ++n) {
    std::array<Point<3>, 4> p;
    for (auto& point : p) {
      for (local_index_t i = 0; i < 3; ++i) point.set_value(i, n % 2 ? unit(rng) : random_magnitude(rng));
    }
    expect_orient3d_exact(p);
    std::array<Point<2>, 3> q;
    for (auto& point : q) {
      for (local_index_t i = 0; i < 2; ++i) point.set_value(i, n % 2 ? unit(rng) : random_magnitude(rng));
    }
    expect_orient2d_exact(q);
  }
}

TEST(Orientation, ExactlyCoplanarFullMantissaPoints) {
  std::mt19937_64 rng{SEED + 1};
  SCOPED_TRACE(testing::Message() << "seed " << SEED + 1);
  int naive_wrong = 0;
  for (int n = 0; n < 4000; ++n) {
    const auto p = exactly_coplanar(rng);
    ASSERT_EQ(exact_orient3d(p[0], p[1], p[2], p[3]), 0);
    ASSERT_EQ(orientation_sign(p[0], p[1], p[2], p[3]), SIDE::zero);
    expect_orient3d_exact(p);
    naive_wrong += test::naive_det3d(p[0], p[1], p[2], p[3]) != 0.0 ? 1 : 0;
  }
  // The inputs are hard: the plain determinant misses the zero on many of them.
  EXPECT_GT(naive_wrong, 400);
}

TEST(Orientation, OneUlpAwayFromCoplanar) {
  std::mt19937_64 rng{SEED + 2};
  SCOPED_TRACE(testing::Message() << "seed " << SEED + 2);
  std::uniform_int_distribution<int> which(0, 11);
  std::bernoulli_distribution up(0.5);
  int naive_wrong = 0;
  int nonzero = 0;
  for (int n = 0; n < 4000; ++n) {
    auto p = exactly_coplanar(rng);
    const int k = which(rng);
    Point<3>& moved = p[k / 3];
    const local_index_t axis = static_cast<local_index_t>(k % 3);
    moved.set_value(axis, test::ulp_step(moved.value(axis), up(rng)));
    const int expected = exact_orient3d(p[0], p[1], p[2], p[3]);
    nonzero += expected != 0 ? 1 : 0;
    expect_orient3d_exact(p);
    naive_wrong += test::sign_of(test::naive_det3d(p[0], p[1], p[2], p[3])) != expected ? 1 : 0;
  }
  EXPECT_GT(nonzero, 3000);
  EXPECT_GT(naive_wrong, 100);
}

TEST(Orientation, LatticePlanesWithLargeOffsets) {
  // Points of the plane z = 3x - 5y + 7 on a lattice of step 2^-3 shifted by offsets around
  // 1e15 (and of step 2^-30 around 0.1): every coordinate is exact, none is a small integer.
  std::mt19937_64 rng{SEED + 3};
  std::uniform_int_distribution<int> index(-1000, 1000);
  struct Frame {
    double step;
    std::array<double, 3> offset;
  };
  const std::array<Frame, 2> frames{{{0.125, {{1e15 + 3, -7.25e14, 3.5e14}}},
                                     {std::ldexp(1.0, -30), {{0.1, 0.0625 + 1e-9, 0.09}}}}};
  for (const Frame& frame : frames) {
    for (int n = 0; n < 2000; ++n) {
      std::array<Point<3>, 4> p;
      for (auto& point : p) {
        const int i = index(rng);
        const int j = index(rng);
        const int k = 3 * i - 5 * j + 7;
        point = Point<3>{{frame.offset[0] + i * frame.step, frame.offset[1] + j * frame.step,
                          frame.offset[2] + k * frame.step}};
      }
      ASSERT_EQ(exact_orient3d(p[0], p[1], p[2], p[3]), 0);
      expect_orient3d_exact(p);
      // And one ulp off the plane.
      p[3].set_value(2, test::ulp_step(p[3].value(2), n % 2 == 0));
      expect_orient3d_exact(p);
    }
  }
}

TEST(Orientation, CollinearAndCoincidentPoints) {
  std::mt19937_64 rng{SEED + 4};
  std::uniform_int_distribution<std::int64_t> mantissa(1, std::int64_t{1} << 40);
  std::uniform_int_distribution<int> exponent(-60, 20);
  for (int n = 0; n < 2000; ++n) {
    // Points t (1, 3, 5) with 40-bit t of very different magnitudes: exactly collinear with the
    // origin, while the differences of their coordinates round.
    std::array<Point<3>, 4> p;
    for (auto& point : p) {
      const double t = std::ldexp(static_cast<double>(mantissa(rng)), exponent(rng));
      point = Point<3>{{t, 3 * t, 5 * t}};
    }
    expect_orient3d_exact(p);
    ASSERT_EQ(orientation_sign(p[0], p[1], p[2], p[3]), SIDE::zero);
    p[2] = p[0];  // coincident
    expect_orient3d_exact(p);
  }
}

TEST(Orientation, ExactlyCollinear2dWhereTheNaiveDeterminantFails) {
  std::mt19937_64 rng{SEED + 5};
  std::uniform_int_distribution<std::int64_t> mantissa(1, std::int64_t{1} << 40);
  std::uniform_int_distribution<int> exponent(-40, 40);
  int naive_wrong = 0;
  for (int n = 0; n < 4000; ++n) {
    std::array<Point<2>, 3> p;
    for (auto& point : p) {
      const double t = std::ldexp(static_cast<double>(mantissa(rng)), exponent(rng));
      point = Point<2>{{t, 3 * t}};  // the line y = 3x, exactly
    }
    ASSERT_EQ(exact_orient2d(p[0], p[1], p[2]), 0);
    expect_orient2d_exact(p);
    naive_wrong += test::naive_det2d(p[0], p[1], p[2]) != 0.0 ? 1 : 0;
    // One ulp off the line.
    p[n % 3].set_value(1, test::ulp_step(p[n % 3].value(1), n % 2 == 0));
    expect_orient2d_exact(p);
  }
  EXPECT_GT(naive_wrong, 400);
}

TEST(Orientation, ProjectedTriangleAreaSignUsesCyclicPairs) {
  const Point<3> a{{0, 0, 0}}, b{{1, 0, 0}}, c{{0, 1, 0}};
  const Triangle<3> xy{a, b, c};  // normal +z
  EXPECT_EQ(triangle_area_sign(xy, 2), SIDE::positive);
  EXPECT_EQ(triangle_area_sign(xy, 0), SIDE::zero);
  EXPECT_EQ(triangle_area_sign(xy, 1), SIDE::zero);
  const Point<3> d{{0, 0, 1}};
  EXPECT_EQ(triangle_area_sign(Triangle<3>{a, c, d}, 0), SIDE::positive);  // normal +x
  EXPECT_EQ(triangle_area_sign(Triangle<3>{a, d, b}, 1), SIDE::positive);  // normal +y
  EXPECT_EQ(triangle_area_sign(Triangle<3>{a, b, d}, 1), SIDE::negative);  // normal -y

  // Random triangles: the projected sign is the rational sign of the normal's component.
  std::mt19937_64 rng{SEED + 6};
  for (int n = 0; n < 2000; ++n) {
    auto p = exactly_coplanar(rng);
    const Triangle<3> triangle{p[0], p[1], p[2]};
    for (local_index_t axis = 0; axis < 3; ++axis) {
      const local_index_t u = (axis + 1) % 3;
      const local_index_t v = (axis + 2) % 3;
      const int expected = exact_orient2d(p[0].value(u), p[0].value(v), p[1].value(u),
                                          p[1].value(v), p[2].value(u), p[2].value(v));
      ASSERT_EQ(triangle_area_sign(triangle, axis), side_of(expected));
    }
  }
}

TEST(Orientation, HugeAndTinyButRepresentableRanges) {
  // Far from the origin and at small scales, within the documented range.
  std::mt19937_64 rng{SEED + 7};
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  for (const double scale : {1e-60, 1e-20, 1.0, 1e20, 1e60}) {
    for (int n = 0; n < 500; ++n) {
      auto p = exactly_coplanar(rng);
      for (auto& point : p) point = point * scale;  // scaling may round: still a valid input
      expect_orient3d_exact(p);
    }
  }
}

}  // namespace
}  // namespace talvo
