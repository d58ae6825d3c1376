// Distances and closest points against brute force (dense sampling of the elements), and the
// degenerate elements every caller may pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "talvo/geometry/distances.h"
#include "talvo/geometry/predicates.h"

namespace talvo {
namespace {

// Checks distances and closest points between points, segments, triangles, tetrahedra and planes.
// The random tests bracket a result with a brute-force minimum over sampled points: samples lie on
// the element, so that minimum cannot be below the true distance, and it exceeds it by at most
// about one sampling step. Where closest points are returned, they must lie on their element and
// at the reported distance. Hand-worked cases then cover face, edge and vertex regions, signs, and
// elements collapsed to a segment or a point.
constexpr std::uint64_t SEED = 4242;

// Coordinates fall between -scale and scale. Query points often use scale 2 against elements drawn
// at scale 1, so many land well away from the element.
Point<3> random_point(std::mt19937_64& rng, double scale = 1.0) {
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  return Point<3>{{scale * unit(rng), scale * unit(rng), scale * unit(rng)}};
}

// The parameter is not clamped: 0 gives a, 1 gives b up to rounding, and a value such as 1.5 lands
// beyond b, which the collinear segment case relies on.
Point<3> lerp(const Point<3>& a, const Point<3>& b, double t) { return a + Vector<3>{a, b} * t; }

// Takes samples + 1 points, both ends included, so samples must be at least 1: with 0 the quotient
// is 0/0. The cast to double keeps i / samples from being an integer division.
double brute_segment(const Point<3>& p, const Point<3>& a, const Point<3>& b, int samples) {
  double best = INFINITY;
  for (int i = 0; i <= samples; ++i) {
    best = std::min(best, point_point_distance(p, lerp(a, b, double(i) / samples)));
  }
  return best;
}

// Walks a grid along the two sides leaving vertex 0. The cost grows with the square of samples:
// 300 gives 301 * 302 / 2 = 45451 points.
double brute_triangle(const Point<3>& p, const Triangle<3>& t, int samples) {
  double best = INFINITY;
  const Vector<3> u{t.vertex(0), t.vertex(1)};
  const Vector<3> v{t.vertex(0), t.vertex(2)};
  for (int i = 0; i <= samples; ++i) {
    // The bound i + j <= samples keeps the two parameters at a sum of at most 1; without it the
    // grid would cover the whole parallelogram and report distances that are too small.
    for (int j = 0; i + j <= samples; ++j) {
      const Point<3> q = t.vertex(0) + u * (double(i) / samples) + v * (double(j) / samples);
      best = std::min(best, point_point_distance(p, q));
    }
  }
  return best;
}

// Divided by the sample count this bounds the error of brute_triangle: the grid cuts the triangle
// into copies scaled by 1 / samples, so a point of it is never farther than that from a grid
// point.
double longest_edge(const Triangle<3>& t) {
  return std::max({point_point_distance(t.vertex(0), t.vertex(1)),
                   point_point_distance(t.vertex(1), t.vertex(2)),
                   point_point_distance(t.vertex(2), t.vertex(0))});
}

TEST(Distances, PointSegmentAgainstSampling) {
  std::mt19937_64 rng{SEED};
  SCOPED_TRACE(testing::Message() << "seed " << SEED);
  for (int n = 0; n < 300; ++n) {
    const Point<3> a = random_point(rng), b = random_point(rng), p = random_point(rng, 2.0);
    const Segment<3> segment{a, b};
    const double distance = point_segment_distance(p, segment);
    const int samples = 4000;
    const double brute = brute_segment(p, a, b, samples);
    // A sampled point cannot be nearer than the closest one, so the result may exceed the brute
    // minimum only by rounding.
    EXPECT_LE(distance, brute + 1e-12);
    // The true closest point is within one step of a sample. For a segment of length 2 and 4000
    // samples the allowed gap is 0.0005.
    EXPECT_GE(distance, brute - segment.length() / samples);
    const Point<3> closest = point_segment_closest_point(p, segment);
    // Both checks are needed: this one alone would accept a point at the right distance in a wrong
    // direction, the next one alone any point of the segment.
    EXPECT_NEAR(point_point_distance(p, closest), distance, 1e-12);
    EXPECT_LT(point_segment_distance(closest, segment), 1e-12);
  }
}

TEST(Distances, PointSegmentDegenerate) {
  const Point<3> a{{1, 2, 3}};
  EXPECT_DOUBLE_EQ(point_segment_distance(Point<3>{{1, 2, 7}}, Segment<3>{a, a}), 4.0);
  // With no direction to project on, the answer is the shared end itself.
  EXPECT_EQ(point_segment_closest_point(Point<3>{{1, 2, 7}}, Segment<3>{a, a}), a);
  const Point<3> b{{1, 2, 5}};
  EXPECT_DOUBLE_EQ(point_segment_distance(Point<3>{{1, 2, 9}}, Segment<3>{a, b}), 4.0);
  // z = 4 falls between the ends 3 and 5, so the distance is purely sideways, 5 - 2 = 3. In the
  // check before, z = 9 is past the end, which gives 9 - 5 = 4.
  EXPECT_DOUBLE_EQ(point_segment_distance(Point<3>{{1, 5, 4}}, Segment<3>{a, b}), 3.0);
  const Point<2> c{{0, 0}}, d{{2, 0}};
  EXPECT_DOUBLE_EQ(point_segment_distance(Point<2>{{1, 1}}, Segment<2>{c, d}), 1.0);
  // Past the end d the offset is (3, 4), hence 5.
  EXPECT_DOUBLE_EQ(point_segment_distance(Point<2>{{5, 4}}, Segment<2>{c, d}), 5.0);
}

TEST(Distances, PointTriangleAgainstSampling) {
  std::mt19937_64 rng{SEED + 1};
  SCOPED_TRACE(testing::Message() << "seed " << SEED + 1);
  for (int n = 0; n < 150; ++n) {
    const Point<3> a = random_point(rng), b = random_point(rng), c = random_point(rng);
    const Point<3> p = random_point(rng, 2.0);
    const Triangle<3> triangle{a, b, c};
    const double distance = point_triangle_distance(p, triangle);
    const int samples = 300;
    const double brute = brute_triangle(p, triangle, samples);
    EXPECT_LE(distance, brute + 1e-12);
    EXPECT_GE(distance, brute - longest_edge(triangle) / samples);
    const Point<3> closest = point_triangle_closest_point(p, triangle);
    EXPECT_NEAR(point_point_distance(p, closest), distance, 1e-12);
    EXPECT_LT(point_triangle_distance(closest, triangle), 1e-12);
  }
}

TEST(Distances, PointTriangleFaceEdgeVertexRegions) {
  const Point<3> a{{0, 0, 0}}, b{{1, 0, 0}}, c{{0, 1, 0}};
  const Triangle<3> triangle{a, b, c};
  EXPECT_DOUBLE_EQ(point_triangle_distance(Point<3>{{0.2, 0.2, 3}}, triangle), 3.0);   // face
  EXPECT_DOUBLE_EQ(point_triangle_distance(Point<3>{{0.5, -2, 0}}, triangle), 2.0);    // edge
  EXPECT_DOUBLE_EQ(point_triangle_distance(Point<3>{{-3, -4, 0}}, triangle), 5.0);     // vertex
  // The nearest point is (0.5, 0.5, 0), the middle of the side b-c, which gives a squared distance
  // of 0.25 + 0.25.
  EXPECT_DOUBLE_EQ(point_triangle_distance(Point<3>{{1, 1, 0}}, triangle), std::sqrt(0.5));
  // The T-shape tolerance: 1e-7 above the facet is on it, 1e-5 is not.
  EXPECT_LE(point_triangle_distance(Point<3>{{0.3, 0.3, 1e-7}}, triangle), 1e-6);
  EXPECT_GT(point_triangle_distance(Point<3>{{0.3, 0.3, 1e-5}}, triangle), 1e-6);
}

TEST(Distances, DegenerateTrianglesUseTheirEdges) {
  std::mt19937_64 rng{SEED + 2};
  for (int n = 0; n < 300; ++n) {
    const Point<3> a = random_point(rng), b = random_point(rng), p = random_point(rng, 2.0);
    const Point<3> m = lerp(a, b, 0.3);  // collinear within rounding
    // m lies between a and b, so the collapsed triangle covers exactly the segment a-b, whose
    // distance serves as the reference. The corner order varies below so that the longest side is
    // not always the first one.
    const double expected = point_segment_distance(p, Segment<3>{a, b});
    EXPECT_NEAR(point_triangle_distance(p, Triangle<3>{a, b, m}), expected, 1e-12);
    EXPECT_NEAR(point_triangle_distance(p, Triangle<3>{m, a, b}), expected, 1e-12);
    EXPECT_NEAR(point_triangle_distance(p, Triangle<3>{a, a, b}), expected, 1e-12);
    EXPECT_DOUBLE_EQ(point_triangle_distance(p, Triangle<3>{a, a, a}), point_point_distance(p, a));
    EXPECT_TRUE(std::isfinite(point_triangle_signed_distance(p, Triangle<3>{a, a, b})));
    // Two equal corners give no normal and so no negative side: the signed distance must come out
    // as a plain, non-negative one.
    EXPECT_GE(point_triangle_signed_distance(p, Triangle<3>{a, a, b}), 0.0);
  }
}

TEST(Distances, SignedTriangleDistanceFollowsTheNormal) {
  const Point<3> a{{0, 0, 0}}, b{{1, 0, 0}}, c{{0, 1, 0}};
  const Triangle<3> up{a, b, c};    // normal +z
  const Triangle<3> down{a, c, b};  // normal -z
  const Point<3> above{{0.2, 0.2, 2}};
  EXPECT_DOUBLE_EQ(point_triangle_signed_distance(above, up), 2.0);
  EXPECT_DOUBLE_EQ(point_triangle_signed_distance(above, down), -2.0);
  // The magnitude is the distance to the triangle, not to its plane. The nearest point is (0, 1,
  // 0), so it is sqrt(9 + 9 + 1), about 4.36, while the plane is only 1 away.
  EXPECT_DOUBLE_EQ(point_triangle_signed_distance(Point<3>{{3, 4, -1}}, up),
                   -point_triangle_distance(Point<3>{{3, 4, -1}}, up));
  EXPECT_NEAR(point_triangle_signed_distance(Point<3>{{0.2, 0.2, 0}}, up), 0.0, 1e-15);
  // Height 0 must not yield a zero distance or a negative sign: the point is 1 away from b and
  // counts as positive.
  EXPECT_DOUBLE_EQ(point_triangle_signed_distance(Point<3>{{2, 0, 0}}, up), 1.0);  // on the plane
}

TEST(Distances, PointTetrahedron) {
  const Point<3> v0{{0, 0, 0}}, v1{{1, 0, 0}}, v2{{0, 1, 0}}, v3{{0, 0, 1}};
  const Tetrahedron tetrahedron{v0, v1, v2, v3};
  EXPECT_EQ(point_tetrahedron_distance(Point<3>{{0.1, 0.1, 0.1}}, tetrahedron), 0.0);
  EXPECT_EQ(point_tetrahedron_distance(Point<3>{{0.5, 0.5, 0}}, tetrahedron), 0.0);  // on an edge
  // Swapping two vertices makes the orientation negative. An inside test that trusted the facet
  // signs without regard to it would call this point outside.
  EXPECT_EQ(point_tetrahedron_distance(Point<3>{{0.1, 0.1, 0.1}},
                                       Tetrahedron{v1, v0, v2, v3}),
            0.0);  // inverted
  EXPECT_DOUBLE_EQ(point_tetrahedron_distance(Point<3>{{0.2, 0.2, -3}}, tetrahedron), 3.0);
  // The slanted facet lies on x + y + z = 1, so the distance is (3 - 1) / sqrt(3), and the foot
  // (1/3, 1/3, 1/3) is inside the facet.
  EXPECT_DOUBLE_EQ(point_tetrahedron_distance(Point<3>{{1, 1, 1}}, tetrahedron),
                   2.0 / std::sqrt(3.0));
  std::mt19937_64 rng{SEED + 3};
  for (int n = 0; n < 100; ++n) {
    const Point<3> p = random_point(rng, 2.0);
    const double distance = point_tetrahedron_distance(p, tetrahedron);
    // Points inside must be left out of the comparison, since the sampling covers only the surface
    // and would give them a positive distance.
    if (point_tetrahedron_position(p, tetrahedron) != POSITION::outside) {
      EXPECT_EQ(distance, 0.0);
      continue;
    }
    double brute = INFINITY;
    // One facet per opposite vertex, v0 to v3. Their winding does not matter because the sampled
    // distance is unsigned.
    for (const auto& facet : {Triangle<3>{v1, v3, v2}, Triangle<3>{v0, v2, v3},
                              Triangle<3>{v3, v1, v0}, Triangle<3>{v0, v1, v2}}) {
      brute = std::min(brute, brute_triangle(p, facet, 200));
    }
    EXPECT_LE(distance, brute + 1e-12);
    // The longest edge is sqrt(2), about 1.414, rounded up to 1.5; the allowed gap is 0.0075.
    EXPECT_GE(distance, brute - 1.5 / 200);
  }
}

TEST(Distances, PointPlane) {
  // The normal has length 5. If it were not scaled to (0, 0.6, 0.8), the first distance would come
  // out as 10 instead of 2.
  const Plane plane{Vector<3>{{0, 3, 4}}, Point<3>{{1, 1, 1}}};
  const Point<3> p = Point<3>{{1, 1, 1}} + Vector<3>{{0, 0.6, 0.8}} * 2.0;
  EXPECT_NEAR(point_plane_signed_distance(p, plane), 2.0, 1e-15);
  EXPECT_NEAR(point_plane_signed_distance(Point<3>{{1, 1, 1}} - Vector<3>{{0, 0.6, 0.8}}, plane),
              -1.0, 1e-15);
  EXPECT_NEAR(point_plane_distance(Point<3>{{1, 1, 1}} - Vector<3>{{0, 0.6, 0.8}}, plane), 1.0,
              1e-15);
  // The offset (6, 4, -3) is at right angles to the normal: 0.6 * 4 - 0.8 * 3 = 0.
  EXPECT_NEAR(point_plane_distance(Point<3>{{7, 1 + 4, 1 - 3}}, plane), 0.0, 1e-15);
}

TEST(Distances, SegmentSegmentAgainstSampling) {
  std::mt19937_64 rng{SEED + 4};
  SCOPED_TRACE(testing::Message() << "seed " << SEED + 4);
  for (int n = 0; n < 150; ++n) {
    const Point<3> a = random_point(rng), b = random_point(rng);
    Point<3> c = random_point(rng), d = random_point(rng);
    // The remainder picks the case, and 0 keeps the random pair. Parallel directions need their
    // own case because the usual equations for the two parameters become singular.
    if (n % 3 == 1) d = c + Vector<3>{a, b} * 0.7;       // parallel
    // The segments share the stretch from 0.25 to 1 of a-b, so the true distance is 0 up to
    // rounding.
    if (n % 3 == 2) c = lerp(a, b, 0.25), d = lerp(a, b, 1.5);  // collinear, overlapping
    const Segment<3> s0{a, b}, s1{c, d};
    const auto [distance, on0, on1] = segment_segment_distance(s0, s1);
    double brute = INFINITY;
    const int samples = 600;
    for (int i = 0; i <= samples; ++i) {
      // Samples both segments, 601 * 601 pairs per round, so raising the count slows this test
      // quadratically.
      brute = std::min(brute, brute_segment(lerp(a, b, double(i) / samples), c, d, samples));
    }
    EXPECT_LE(distance, brute + 1e-12);
    // Both closest points may miss their nearest sample, so the gap allows one step on each
    // segment.
    EXPECT_GE(distance, brute - (s0.length() + s1.length()) / samples);
    // The points are checked by their properties and not against a given pair, because parallel or
    // overlapping segments can have many closest pairs.
    EXPECT_NEAR(point_point_distance(on0, on1), distance, 1e-12);
    EXPECT_LT(point_segment_distance(on0, s0), 1e-12);
    EXPECT_LT(point_segment_distance(on1, s1), 1e-12);
  }
}

TEST(Distances, SegmentSegmentSpecialCases) {
  const Point<3> a{{0, 0, 0}}, b{{2, 0, 0}}, c{{1, -1, 1}}, d{{1, 1, 1}};
  {
    // The second segment passes over the first at x = 1, one unit higher, so both closest points
    // are interior.
    const auto [distance, on0, on1] = segment_segment_distance(Segment<3>{a, b}, Segment<3>{c, d});
    EXPECT_DOUBLE_EQ(distance, 1.0);
    EXPECT_EQ(on0, (Point<3>{{1, 0, 0}}));
    EXPECT_EQ(on1, (Point<3>{{1, 0, 1}}));
  }
  {  // zero-length second segment
    const auto [distance, on0, on1] = segment_segment_distance(Segment<3>{a, b}, Segment<3>{d, d});
    EXPECT_DOUBLE_EQ(distance, std::sqrt(2.0));
    EXPECT_EQ(on0, (Point<3>{{1, 0, 0}}));
    EXPECT_EQ(on1, d);
  }
  {  // both zero-length
    const auto [distance, on0, on1] = segment_segment_distance(Segment<3>{a, a}, Segment<3>{b, b});
    EXPECT_DOUBLE_EQ(distance, 2.0);
    EXPECT_EQ(on0, a);
    EXPECT_EQ(on1, b);
  }
  {  // parallel, offset
    const Point<3> e{{5, 3, 0}}, f{{7, 3, 0}};
    const auto [distance, on0, on1] = segment_segment_distance(Segment<3>{a, b}, Segment<3>{e, f});
    // The x ranges 0 to 2 and 5 to 7 do not overlap, so the closest pair is unique even though the
    // segments are parallel: ends b and e, 3 apart in x and in y.
    EXPECT_DOUBLE_EQ(distance, std::sqrt(18.0));
    EXPECT_EQ(on0, b);
    EXPECT_EQ(on1, e);
  }
  {  // crossing
    const Point<3> e{{1, -1, 0}}, f{{1, 1, 0}};
    const auto [distance, on0, on1] = segment_segment_distance(Segment<3>{a, b}, Segment<3>{e, f});
    EXPECT_EQ(distance, 0.0);
    // They meet at (1, 0, 0); the two points must be equal, not merely close.
    EXPECT_EQ(on0, on1);
  }
}

}  // namespace
}  // namespace talvo
