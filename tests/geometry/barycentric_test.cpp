// Safe barycentric coordinates: exact reconstruction on proper elements, clamping outside, and
// never NaN or infinity on degenerate ones.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "talvo/geometry/barycentric.h"

namespace talvo {
namespace {

// Exercises the safe barycentric weights of segments, triangles and tetrahedra on random elements
// and on a few worked by hand. For proper elements a point is built from known weights, which must
// come back. Degenerate elements are made by repeating or aligning corners, and there the random
// cases mostly check only that the weights stay usable, through expect_safe. The random tests seed
// their own generator from SEED plus an offset, so a failure repeats whichever tests are run.
constexpr std::uint64_t SEED = 99;

// The finite check comes first so that a NaN is reported as such and not as a failed range. An
// ASSERT failure leaves only this helper; the calling test goes on to its next line.
template <std::size_t N>
void expect_safe(const std::array<double, N>& weights) {
  double sum = 0.0;
  for (const double w : weights) {
    ASSERT_TRUE(std::isfinite(w));
    ASSERT_GE(w, 0.0);
    ASSERT_LE(w, 1.0);
    sum += w;
  }
  // Clamping alone is not enough to pass: raw weights -5, 3, 3 clamp to 0, 1, 1, whose sum is 2,
  // so the weights must also be rescaled.
  ASSERT_NEAR(sum, 1.0, 1e-12);
}

Point<3> random_point(std::mt19937_64& rng) {
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  return Point<3>{{unit(rng), unit(rng), unit(rng)}};
}

TEST(SafeBarycentric, SegmentRegularClampedAndZeroLength) {
  const Point<3> a{{0, 0, 0}}, b{{4, 0, 0}};
  // The point lies at 1/4 of the segment, so b gets 0.25 and a the rest. These values are exact in
  // binary, which allows an equality check.
  EXPECT_EQ(safe_segment_barycentric_coordinates(Point<3>{{1, 0, 0}}, Segment<3>{a, b}),
            (std::array<double, 2>{{0.75, 0.25}}));
  EXPECT_EQ(safe_segment_barycentric_coordinates(Point<3>{{1, 5, 0}}, Segment<3>{a, b}),
            (std::array<double, 2>{{0.75, 0.25}}));  // projected
  // The raw parameter is 9/4 = 2.25; it is cut to 1, so the far end takes the whole weight.
  EXPECT_EQ(safe_segment_barycentric_coordinates(Point<3>{{9, 0, 0}}, Segment<3>{a, b}),
            (std::array<double, 2>{{0, 1}}));  // clamped, no extrapolation
  // A zero-length segment has no direction to project on, so both ends get the same share.
  EXPECT_EQ(safe_segment_barycentric_coordinates(Point<3>{{9, 0, 0}}, Segment<3>{a, a}),
            (std::array<double, 2>{{0.5, 0.5}}));
  // Short but not zero: the squared length is 1e-26. Whether this counts as degenerate is left
  // open, and only the weight rules are checked.
  const Point<3> c{{1e-13, 0, 0}};
  expect_safe(safe_segment_barycentric_coordinates(Point<3>{{9, 0, 0}}, Segment<3>{a, c}));
}

TEST(SafeBarycentric, TriangleReconstructsInsidePoints) {
  std::mt19937_64 rng{SEED};
  for (int n = 0; n < 500; ++n) {
    const Point<3> a = random_point(rng), b = random_point(rng), c = random_point(rng);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::array<double, 3> w{{unit(rng), unit(rng), unit(rng)}};
    const double sum = w[0] + w[1] + w[2];
    // Dividing by the sum puts p inside the triangle, so clamping plays no part and the function
    // must return w itself.
    for (double& x : w) x /= sum;
    const Point<3> p = a * w[0] + b * w[1] + c * w[2];
    const auto weights = safe_triangle_barycentric_coordinates(p, Triangle<3>{a, b, c});
    expect_safe(weights);
    // The tolerance is far wider than rounding of the inputs because a thin random triangle
    // amplifies it.
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(weights[i], w[i], 1e-6);
  }
  const Point<3> a{{0, 0, 0}}, b{{1, 0, 0}}, c{{0, 1, 0}};
  // The height 7 is dropped by projection. The foot (0.25, 0.25, 0) has weights 1 - 0.25 - 0.25 =
  // 0.5, then 0.25 and 0.25.
  const auto above = safe_triangle_barycentric_coordinates(Point<3>{{0.25, 0.25, 7}},
                                                           Triangle<3>{a, b, c});
  EXPECT_NEAR(above[0], 0.5, 1e-15);
  EXPECT_NEAR(above[1], 0.25, 1e-15);
  // The raw weights here are 1 - 3 - 3 = -5, 3 and 3, so the first one must be cut to exactly
  // zero.
  const auto outside = safe_triangle_barycentric_coordinates(Point<3>{{3, 3, 0}}, Triangle<3>{a, b, c});
  expect_safe(outside);
  EXPECT_EQ(outside[0], 0.0);
}

TEST(SafeBarycentric, DegenerateTrianglesNeverGiveNanOrInfinity) {
  std::mt19937_64 rng{SEED + 1};
  for (int n = 0; n < 500; ++n) {
    const Point<3> a = random_point(rng), b = random_point(rng), p = random_point(rng);
    const Point<3> m = a + Vector<3>{a, b} * 0.5;
    expect_safe(safe_triangle_barycentric_coordinates(p, Triangle<3>{a, b, m}));
    expect_safe(safe_triangle_barycentric_coordinates(p, Triangle<3>{a, a, b}));
    expect_safe(safe_triangle_barycentric_coordinates(p, Triangle<3>{a, a, a}));
    Point<3> tiny = a;
    // Moves x by a single representable step, so two corners differ while the area is still zero.
    // A test for equal corners alone would not notice this edge.
    tiny.set_value(0, std::nextafter(a.value(0), 2.0));
    expect_safe(safe_triangle_barycentric_coordinates(p, Triangle<3>{a, tiny, a}));
  }
  const Point<3> a{{0, 0, 0}}, b{{4, 0, 0}}, m{{1, 0, 0}};
  // Longest edge a-b carries the weights.
  const auto on_line = safe_triangle_barycentric_coordinates(Point<3>{{3, 1, 0}}, Triangle<3>{a, m, b});
  // The point projects to x = 3 on the edge from 0 to 4, giving b 3/4 and a 1/4. The inner corner
  // m is second in the triangle, hence the zero in the middle.
  EXPECT_EQ(on_line, (std::array<double, 3>{{0.25, 0, 0.75}}));
  EXPECT_EQ(safe_triangle_barycentric_coordinates(b, Triangle<3>{a, a, a}),
            (std::array<double, 3>{{1.0 / 3, 1.0 / 3, 1.0 / 3}}));
}

TEST(SafeBarycentric, TetrahedronReconstructsAndClamps) {
  std::mt19937_64 rng{SEED + 2};
  for (int n = 0; n < 500; ++n) {
    const Point<3> a = random_point(rng), b = random_point(rng), c = random_point(rng),
                   d = random_point(rng);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::array<double, 4> w{{unit(rng), unit(rng), unit(rng), unit(rng)}};
    const double sum = w[0] + w[1] + w[2] + w[3];
    for (double& x : w) x /= sum;
    const Point<3> p = a * w[0] + b * w[1] + c * w[2] + d * w[3];
    const auto weights = safe_tetrahedron_barycentric_coordinates(p, Tetrahedron{a, b, c, d});
    expect_safe(weights);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(weights[i], w[i], 1e-6);
    // Scaling by 10 puts the query far outside in nearly all rounds, which exercises clamping on
    // the same random elements.
    expect_safe(safe_tetrahedron_barycentric_coordinates(random_point(rng) * 10.0,
                                                         Tetrahedron{a, b, c, d}));
  }
  const Point<3> v0{{0, 0, 0}}, v1{{1, 0, 0}}, v2{{0, 1, 0}}, v3{{0, 0, 1}};
  // The raw weights are 1 - 2 = -1 for v0 and 2 for v1. Cutting the negative one and dividing by
  // the remaining sum 2 gives exactly 0 and 1.
  const auto outside =
      safe_tetrahedron_barycentric_coordinates(Point<3>{{2, 0, 0}}, Tetrahedron{v0, v1, v2, v3});
  EXPECT_EQ(outside, (std::array<double, 4>{{0, 1, 0, 0}}));
}

TEST(SafeBarycentric, DegenerateTetrahedraNeverGiveNanOrInfinity) {
  std::mt19937_64 rng{SEED + 3};
  for (int n = 0; n < 500; ++n) {
    const Point<3> a = random_point(rng), b = random_point(rng), c = random_point(rng),
                   p = random_point(rng);
    // Equals 0.3 a + 0.3 b + 0.4 c, so it lies inside triangle a, b, c, which is therefore the
    // largest facet of the flat tetrahedron.
    const Point<3> in_plane = a + Vector<3>{a, b} * 0.3 + Vector<3>{a, c} * 0.4;
    const Point<3> on_line = a + Vector<3>{a, b} * 0.3;
    expect_safe(safe_tetrahedron_barycentric_coordinates(p, Tetrahedron{a, b, c, in_plane}));
    expect_safe(safe_tetrahedron_barycentric_coordinates(p, Tetrahedron{a, b, on_line, a}));
    expect_safe(safe_tetrahedron_barycentric_coordinates(p, Tetrahedron{a, a, a, b}));
    expect_safe(safe_tetrahedron_barycentric_coordinates(p, Tetrahedron{a, a, a, a}));
    // A flat tetrahedron interpolates on its largest facet.
    const auto flat =
        safe_tetrahedron_barycentric_coordinates(in_plane, Tetrahedron{a, b, c, in_plane});
    // Compares the rebuilt point, not the weights, because they are not unique here: both {0.3,
    // 0.3, 0.4, 0} and {0, 0, 0, 1} give in_plane.
    const Point<3> rebuilt = a * flat[0] + b * flat[1] + c * flat[2] + in_plane * flat[3];
    EXPECT_LT(Vector<3>(rebuilt, in_plane).length(), 1e-9);
  }
  const Point<3> a{{0, 0, 0}};
  EXPECT_EQ(safe_tetrahedron_barycentric_coordinates(Point<3>{{1, 1, 1}}, Tetrahedron{a, a, a, a}),
            (std::array<double, 4>{{0.25, 0.25, 0.25, 0.25}}));
  // 2.4's placeholder: the four points all vertex 0's point.
  const Point<3> far{{1e300, -1e300, 1e300}};
  // Squaring 1e300 overflows to infinity, and infinity divided by infinity is NaN, so the
  // coincident case has to be settled without such a quotient.
  expect_safe(safe_tetrahedron_barycentric_coordinates(far, Tetrahedron{a, a, a, a}));
}

}  // namespace
}  // namespace talvo
