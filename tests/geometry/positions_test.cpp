// Exact positions: a drawn table of segment/triangle cases, and random lattice inputs (full of
// coincidences: through vertices, along edges, coplanar) against a GMP oracle that computes the
// crossing point and its barycentric coordinates in rationals.
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "exact_oracle.h"
#include "talvo/geometry/basic_objects.h"
#include "talvo/geometry/predicates.h"

namespace talvo {
namespace {

// Checks which part of a segment, triangle or tetrahedron a point or crossing falls on: inside, a
// vertex, an edge, a facet or outside. Hand-drawn cases fix the naming of the parts, and random
// tests compare the predicates with oracles that convert the same doubles to rationals and
// classify by signs. The cases also run in shifted and scaled frames, so that they do not pass
// merely because the coordinates are small integers. Several helpers do arithmetic on the numeric
// values of POSITION and so depend on the order of its enumerators. Each random test offsets this
// seed differently, which keeps their input streams apart.
constexpr std::uint64_t SEED = 77031;

using Q3 = std::array<mpq_class, 3>;

// The oracles convert before they subtract, so no coordinate difference is ever rounded.
Q3 to_rational(const Point<3>& p) {
  return {{test::rational(p.value(0)), test::rational(p.value(1)), test::rational(p.value(2))}};
}

Q3 minus(const Q3& a, const Q3& b) { return {{a[0] - b[0], a[1] - b[1], a[2] - b[2]}}; }

Q3 cross(const Q3& u, const Q3& v) {
  return {{u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]}};
}

mpq_class dot(const Q3& u, const Q3& v) { return u[0] * v[0] + u[1] * v[1] + u[2] * v[2]; }

// Six times the signed volume, positive when d lies on the side that the normal (b - a) x (c - a)
// points to. It is zero exactly when the four points are coplanar.
mpq_class volume(const Q3& a, const Q3& b, const Q3& c, const Q3& d) {
  return dot(cross(minus(b, a), minus(c, a)), minus(d, a));
}

// Barycentric signs of a coplanar point x in the non-degenerate triangle (a, b, c).
std::array<int, 3> barycentric_signs(const Q3& x, const Q3& a, const Q3& b, const Q3& c) {
  // The division by |n|^2 is left out because it cannot change a sign. For the triangle (0,0,0),
  // (4,0,0), (0,4,0) and x = (1,1,0), n is (0,0,16) and the first cross product is (0,0,8), so
  // lambda_a = 128/256 = 1/2. A zero n would turn all three signs into 0.
  const Q3 n = cross(minus(b, a), minus(c, a));
  // lambda_a = dot(n, (b - x) x (c - x)) / |n|^2, and so on.
  return {{sgn(dot(n, cross(minus(b, x), minus(c, x)))),
           sgn(dot(n, cross(minus(c, x), minus(a, x)))),
           sgn(dot(n, cross(minus(a, x), minus(b, x))))}};
}

// The order of the tests matters. Once negative signs are ruled out, two zeros mean a vertex and
// one zero an edge, so vertices must come first: signs (1, 0, 0) would otherwise match the edge0
// test. Three zeros cannot occur for a real triangle, whose coordinates sum to 1.
POSITION triangle_position_from_barycentric(const std::array<int, 3>& s) {
  if (s[0] < 0 || s[1] < 0 || s[2] < 0) return POSITION::outside;
  if (s[1] == 0 && s[2] == 0) return POSITION::vertex0;
  if (s[0] == 0 && s[2] == 0) return POSITION::vertex1;
  if (s[0] == 0 && s[1] == 0) return POSITION::vertex2;
  if (s[2] == 0) return POSITION::edge0;  // opposite vertex 2: edge (v0, v1)
  if (s[0] == 0) return POSITION::edge1;
  if (s[1] == 0) return POSITION::edge2;
  return POSITION::inside;
}

// A zero normal means collinear or coincident vertices. The random triangle tests skip these,
// since the barycentric signs would all be 0 and any coplanar point would be named vertex0.
bool is_degenerate(const Q3& a, const Q3& b, const Q3& c) {
  const Q3 n = cross(minus(b, a), minus(c, a));
  return n[0] == 0 && n[1] == 0 && n[2] == 0;
}

// The oracle of segment_triangle_intersection_detection for a non-degenerate triangle.
std::pair<POSITION, POSITION> oracle_detection(const Point<3>& p_in, const Point<3>& q_in,
                                               const Point<3>& a_in, const Point<3>& b_in,
                                               const Point<3>& c_in) {
  const Q3 p = to_rational(p_in), q = to_rational(q_in);
  const Q3 a = to_rational(a_in), b = to_rational(b_in), c = to_rational(c_in);
  // dp and dq are the heights of p and q over the triangle's plane, both scaled by the same
  // positive factor, so their signs give the sides and their ratio gives the crossing.
  const mpq_class dp = volume(a, b, c, p);
  const mpq_class dq = volume(a, b, c, q);
  if (dp == 0 && dq == 0) return {POSITION::parallel, POSITION::parallel};
  if (sgn(dp) == sgn(dq)) return {POSITION::outside, POSITION::outside};
  // The signs differ here, so dp - dq is not zero and t lies in [0, 1]. For heights -1 and 1 over
  // the triangle with n = (0,0,16), dp = -16 and dq = 16, giving t = -16 / -32 = 1/2.
  const mpq_class t = dp / (dp - dq);
  const Q3 pq = minus(q, p);
  const Q3 x{{p[0] + t * pq[0], p[1] + t * pq[1], p[2] + t * pq[2]}};
  const POSITION on_triangle = triangle_position_from_barycentric(barycentric_signs(x, a, b, c));
  // A segment can cross the plane beside the triangle; both halves of the pair are then outside,
  // even though the crossing is within the segment.
  if (on_triangle == POSITION::outside) return {POSITION::outside, POSITION::outside};
  const POSITION on_segment =
      t == 0 ? POSITION::vertex0 : (t == 1 ? POSITION::vertex1 : POSITION::inside);
  return {on_segment, on_triangle};
}

POSITION oracle_triangle_position(const Point<3>& x_in, const Point<3>& a_in,
                                  const Point<3>& b_in, const Point<3>& c_in) {
  const Q3 x = to_rational(x_in), a = to_rational(a_in), b = to_rational(b_in),
           c = to_rational(c_in);
  // The barycentric signs mean something only for a point in the plane, so this test must come
  // first.
  if (volume(a, b, c, x) != 0) return POSITION::outside;
  return triangle_position_from_barycentric(barycentric_signs(x, a, b, c));
}

POSITION oracle_tetrahedron_position(const Point<3>& x_in, const std::array<Point<3>, 4>& t) {
  std::array<Q3, 4> v;
  for (int i = 0; i < 4; ++i) v[i] = to_rational(t[i]);
  const Q3 x = to_rational(x_in);
  // Multiplying by this sign makes the result independent of the order of the vertices. The
  // tetrahedron must not be flat: a zero here would zero every s[i] and leave nothing to classify.
  const int orientation = sgn(volume(v[0], v[1], v[2], v[3]));
  std::array<int, 4> s{};
  for (int i = 0; i < 4; ++i) {
    // Putting x in place of vertex i gives a volume whose ratio to the whole is the barycentric
    // coordinate of vertex i. The fresh copy keeps the other vertices in place. In the unit
    // tetrahedron, x = (0.25, 0.25, 0) gives zero only for i = 3, which is facet3.
    auto w = v;
    w[i] = x;
    s[i] = orientation * sgn(volume(w[0], w[1], w[2], w[3]));
    if (s[i] < 0) return POSITION::outside;
  }
  std::vector<int> nonzero;
  for (int i = 0; i < 4; ++i) {
    if (s[i] != 0) nonzero.push_back(i);
  }
  if (nonzero.size() == 4) return POSITION::inside;
  // A single zero at i places x on the facet opposite vertex i, which carries the same number.
  if (nonzero.size() == 3) {
    for (int i = 0; i < 4; ++i) {
      if (s[i] == 0) return static_cast<POSITION>(static_cast<int>(POSITION::facet0) + i);
    }
  }
  if (nonzero.size() == 1) {
    return static_cast<POSITION>(static_cast<int>(POSITION::vertex0) + nonzero[0]);
  }
  // Must list the pairs in the order of the enumerators from edge01 on, since the index is added
  // to that value. The indices in nonzero are ascending, so the smaller one comes first here as
  // well. For (0, 0.5, 0.5) in the unit tetrahedron they are 2 and 3, so e = 5 and the result is
  // edge23.
  const std::array<std::pair<int, int>, 6> edges{{{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}}};
  for (int e = 0; e < 6; ++e) {
    if (edges[e] == std::pair{nonzero[0], nonzero[1]}) {
      return static_cast<POSITION>(static_cast<int>(POSITION::edge01) + e);
    }
  }
  return POSITION::outside;
}

std::string name(POSITION p) { return std::to_string(static_cast<int>(p)); }

// Exact frames in which small integer coordinates stay exact but stop being small integers.
Point<3> in_frame(int frame, double x, double y, double z) {
  // The frames translate and scale uniformly by a positive factor, which preserves orientation
  // signs and with them the expected positions. A segment and its triangle must use the same
  // frame.
  switch (frame) {
    case 1:  // large offsets, resolution 2^-12 there
      return Point<3>{{std::ldexp(1.0, 40) + 0.25 + x, -std::ldexp(1.0, 38) + 0.75 + y,
                       1e12 + 0.5 + z}};
    // The offsets 0.1, 0.3 and -0.7 use the full mantissa. Steps of a few 2^-20 leave each sum in
    // the same power-of-two range as its offset, so the addition does not round.
    case 2:  // scaled by 2^-20 and shifted
      return Point<3>{{0.1 + std::ldexp(x, -20), 0.3 + std::ldexp(y, -20),
                       -0.7 + std::ldexp(z, -20)}};
    default:
      return Point<3>{{x, y, z}};
  }
}

TEST(SegmentTriangleDetection, DrawnCases) {
  //   y
  //   4  v2
  //      | \          edge0 = v0-v1, edge1 = v1-v2, edge2 = v2-v0
  //      |   \        the triangle lies in the plane z = 0
  //   2  e2  e1
  //      |  o  \      o = (1, 1), strictly inside
  //   0  v0-e0--v1    x
  //      0   2   4
  struct Case {
    const char* what;
    std::array<double, 3> p, q;
    // Expected for the triangle (v0, v1, v2) and the segment from p to q; the loops below derive
    // what rotated and reversed inputs should give.
    POSITION on_segment, on_triangle;
  };
  const auto O = POSITION::outside, I = POSITION::inside, P = POSITION::parallel;
  // P stands for a segment in the triangle's plane, whether or not it touches the triangle, and
  // that includes a zero-length one. A segment parallel to the plane but above it is O. Touching
  // with an end point counts as an intersection.
  const std::vector<Case> cases{
      {"straight through the inside", {1, 1, -1}, {1, 1, 1}, I, I},
      {"oblique through the inside", {0, 0, -1}, {2, 2, 1}, I, I},
      {"through vertex 0", {0, 0, -1}, {0, 0, 1}, I, POSITION::vertex0},
      {"through vertex 1", {3, -1, -1}, {5, 1, 1}, I, POSITION::vertex1},
      {"through vertex 2", {0, 4, -2}, {0, 4, 3}, I, POSITION::vertex2},
      {"through edge 0", {2, 0, -1}, {2, 0, 1}, I, POSITION::edge0},
      {"through edge 1", {1, 1, -1}, {3, 3, 1}, I, POSITION::edge1},
      {"through edge 2", {0, 2, 1}, {0, 2, -1}, I, POSITION::edge2},
      {"misses beyond edge 1", {3, 3, -1}, {3, 3, 1}, O, O},
      {"misses beyond vertex 0", {-1, -1, -1}, {-1, -1, 1}, O, O},
      {"stops short of the plane", {1, 1, 1}, {1, 1, 2}, O, O},
      {"crosses the plane outside", {5, 5, -1}, {5, 5, 1}, O, O},
      {"end 0 inside", {1, 1, 0}, {1, 1, 1}, POSITION::vertex0, I},
      {"end 1 inside", {1, 1, -1}, {1, 1, 0}, POSITION::vertex1, I},
      {"end on edge 0", {2, 0, -3}, {2, 0, 0}, POSITION::vertex1, POSITION::edge0},
      {"end on vertex 1", {4, 0, 0}, {5, 5, 5}, POSITION::vertex0, POSITION::vertex1},
      {"end on vertex 0, away", {0, 0, 0}, {-1, -1, 1}, POSITION::vertex0, POSITION::vertex0},
      {"end on the plane outside", {5, 5, 0}, {5, 5, 1}, O, O},
      {"coplanar inside", {1, 1, 0}, {2, 1, 0}, P, P},
      {"coplanar along edge 0", {0, 0, 0}, {4, 0, 0}, P, P},
      {"coplanar crossing an edge", {1, 1, 0}, {5, 5, 0}, P, P},
      {"coplanar missing", {5, 5, 0}, {6, 7, 0}, P, P},
      {"parallel above", {1, 1, 1}, {2, 1, 1}, O, O},
      {"zero-length on the triangle", {1, 1, 0}, {1, 1, 0}, P, P},
      {"zero-length above", {1, 1, 1}, {1, 1, 1}, O, O},
  };
  const std::array<std::array<double, 3>, 3> corners{{{0, 0, 0}, {4, 0, 0}, {0, 4, 0}}};
  // A triangle that starts at v[shift] holds original vertex i at index (i - shift) mod 3, and its
  // edges move the same way; adding 3 keeps the operand of % from going negative. With shift 1 the
  // triangle is (v1, v2, v0), so vertex0 becomes 2 + (0 + 3 - 1) % 3 = 4, which is vertex2.
  const auto vertex_rotated = [](POSITION position, int shift) {
    const auto value = static_cast<int>(position);
    if (value >= 2 && value <= 4) return static_cast<POSITION>(2 + (value - 2 + 3 - shift) % 3);
    if (value >= 6 && value <= 8) return static_cast<POSITION>(6 + (value - 6 + 3 - shift) % 3);
    return position;
  };
  const auto end_swapped = [](POSITION position) {
    if (position == POSITION::vertex0) return POSITION::vertex1;
    if (position == POSITION::vertex1) return POSITION::vertex0;
    return position;
  };
  for (int frame = 0; frame < 3; ++frame) {
    std::array<Point<3>, 3> v;
    for (int i = 0; i < 3; ++i) v[i] = in_frame(frame, corners[i][0], corners[i][1], corners[i][2]);
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.what << ", frame " << frame);
      const Point<3> p = in_frame(frame, c.p[0], c.p[1], c.p[2]);
      const Point<3> q = in_frame(frame, c.q[0], c.q[1], c.q[2]);
      // Every rotation of the triangle's vertices, both orientations, both segment directions.
      for (int shift = 0; shift < 3; ++shift) {
        const Triangle<3> triangle{v[shift], v[(shift + 1) % 3], v[(shift + 2) % 3]};
        const auto [on_segment, on_triangle] =
            segment_triangle_intersection_detection(Segment<3>{p, q}, triangle);
        EXPECT_EQ(name(on_segment), name(c.on_segment)) << "shift " << shift;
        EXPECT_EQ(name(on_triangle), name(vertex_rotated(c.on_triangle, shift)))
            << "shift " << shift;
        const auto reversed = segment_triangle_intersection_detection(Segment<3>{q, p}, triangle);
        EXPECT_EQ(name(reversed.first), name(end_swapped(c.on_segment)));
        EXPECT_EQ(name(reversed.second), name(on_triangle));
      }
      // Reversing the triangle's orientation changes nothing but the edge/vertex names.
      const Triangle<3> flipped{v[0], v[2], v[1]};
      const auto [on_segment, on_triangle] =
          segment_triangle_intersection_detection(Segment<3>{p, q}, flipped);
      EXPECT_EQ(name(on_segment), name(c.on_segment));
      // Only hit or miss is compared, because the flip renames parts: the side from v0 to v1,
      // edge0 before, now joins the third and first vertices and is edge2.
      EXPECT_EQ(on_triangle == POSITION::outside, c.on_triangle == POSITION::outside);
    }
  }
}

// With collinear or coincident vertices any further point is coplanar with them, so both ends of
// the segment have volume 0 and the answer is the one for a segment in the plane.
TEST(SegmentTriangleDetection, DegenerateTriangleIsParallel) {
  const Point<3> a{{0, 0, 0}}, b{{1, 1, 1}}, c{{2, 2, 2}};
  const Point<3> p{{0, 1, -1}}, q{{1, 0, 3}};
  EXPECT_EQ(segment_triangle_intersection_detection(Segment<3>{p, q}, Triangle<3>{a, b, c}),
            std::pair(POSITION::parallel, POSITION::parallel));
  EXPECT_EQ(segment_triangle_intersection_detection(Segment<3>{p, q}, Triangle<3>{a, a, a}),
            std::pair(POSITION::parallel, POSITION::parallel));
}

TEST(SegmentTriangleDetection, RandomLatticeAgainstRationalOracle) {
  std::mt19937_64 rng{SEED};
  SCOPED_TRACE(testing::Message() << "seed " << SEED);
  std::uniform_int_distribution<int> coordinate(-2, 2);
  int crossings = 0;
  int on_boundary = 0;
  int coplanar = 0;
  for (int n = 0; n < 60000; ++n) {
    const int frame = n % 3;
    const auto random_point = [&] {
      return in_frame(frame, coordinate(rng), coordinate(rng), coordinate(rng));
    };
    const Point<3> a = random_point(), b = random_point(), c = random_point();
    if (is_degenerate(to_rational(a), to_rational(b), to_rational(c))) continue;
    const Point<3> p = random_point(), q = random_point();
    const auto expected = oracle_detection(p, q, a, b, c);
    const auto actual = segment_triangle_intersection_detection(Segment<3>{p, q}, Triangle<3>{a, b, c});
    ASSERT_EQ(name(actual.first), name(expected.first))
        << p.string() << " -> " << q.string() << " | " << a.string() << ", " << b.string()
        << ", " << c.string();
    ASSERT_EQ(name(actual.second), name(expected.second))
        << p.string() << " -> " << q.string() << " | " << a.string() << ", " << b.string()
        << ", " << c.string();
    crossings += expected.second != POSITION::outside && expected.second != POSITION::parallel;
    // The range covers the triangle's vertices (2 to 4) and edges (6 to 8); the oracle never
    // returns 5.
    on_boundary += static_cast<int>(expected.second) >= 2 && static_cast<int>(expected.second) <= 8;
    coplanar += expected.first == POSITION::parallel;
  }
  // The lattice really produces the hard cases.
  EXPECT_GT(crossings, 3000);
  EXPECT_GT(on_boundary, 1000);
  EXPECT_GT(coplanar, 300);
}

TEST(PointTrianglePosition, RandomLatticeAgainstRationalOracle) {
  std::mt19937_64 rng{SEED + 1};
  std::uniform_int_distribution<int> coordinate(-2, 2);
  int on = 0;
  for (int n = 0; n < 60000; ++n) {
    const int frame = n % 3;
    const auto random_point = [&] {
      return in_frame(frame, coordinate(rng), coordinate(rng), coordinate(rng));
    };
    const Point<3> a = random_point(), b = random_point(), c = random_point();
    if (is_degenerate(to_rational(a), to_rational(b), to_rational(c))) continue;
    const Point<3> x = random_point();
    const POSITION expected = oracle_triangle_position(x, a, b, c);
    ASSERT_EQ(name(point_triangle_position(x, Triangle<3>{a, b, c})), name(expected))
        << x.string() << " | " << a.string() << ", " << b.string() << ", " << c.string();
    on += expected != POSITION::outside;
  }
  EXPECT_GT(on, 1000);
}

TEST(PointTrianglePosition, DrawnCasesAndDegenerateTriangles) {
  const Point<3> v0{{0, 0, 0}}, v1{{4, 0, 0}}, v2{{0, 4, 0}};
  const Triangle<3> triangle{v0, v1, v2};
  // There is no tolerance: a height of 1e-300 over the plane is already outside.
  const std::vector<std::pair<std::array<double, 3>, POSITION>> cases{
      {{1, 1, 0}, POSITION::inside},   {{2, 0, 0}, POSITION::edge0},
      {{2, 2, 0}, POSITION::edge1},    {{0, 2, 0}, POSITION::edge2},
      {{0, 0, 0}, POSITION::vertex0},  {{4, 0, 0}, POSITION::vertex1},
      {{0, 4, 0}, POSITION::vertex2},  {{3, 3, 0}, POSITION::outside},
      {{1, 1, 1e-300}, POSITION::outside}, {{-1, 0, 0}, POSITION::outside}};
  for (const auto& [coordinates, expected] : cases) {
    EXPECT_EQ(name(point_triangle_position(Point<3>{coordinates}, triangle)), name(expected))
        << Point<3>{coordinates}.string();
  }
  // Collinear triangle v0, m, v1 with m between them: on it only along its edges.
  const Point<3> m{{2, 0, 0}};
  const Triangle<3> flat{v0, v1, m};
  // With m as the third vertex, edge0 is the long side from v0 to v1 and the other two edges
  // overlap it. (1, 0, 0) lies on edge0 and edge2, (3, 0, 0) on edge0 and edge1; the lowest edge
  // is expected in both cases.
  EXPECT_EQ(point_triangle_position(Point<3>{{1, 0, 0}}, flat), POSITION::edge0);
  EXPECT_EQ(point_triangle_position(Point<3>{{3, 0, 0}}, flat), POSITION::edge0);
  // This point is m itself and also lies within edge0; a vertex takes precedence over an edge.
  EXPECT_EQ(point_triangle_position(Point<3>{{2, 0, 0}}, flat), POSITION::vertex2);
  EXPECT_EQ(point_triangle_position(Point<3>{{5, 0, 0}}, flat), POSITION::outside);
  EXPECT_EQ(point_triangle_position(Point<3>{{1, 1, 0}}, flat), POSITION::outside);
  // Collapsed triangle.
  const Triangle<3> point_like{v1, v1, v1};
  // All three vertices coincide, and the first one names the position.
  EXPECT_EQ(point_triangle_position(v1, point_like), POSITION::vertex0);
  EXPECT_EQ(point_triangle_position(v0, point_like), POSITION::outside);
  // 2D.
  const Point<2> a{{0, 0}}, b{{4, 0}}, c{{0, 4}};
  EXPECT_EQ(point_triangle_position(Point<2>{{1, 1}}, Triangle<2>{a, b, c}), POSITION::inside);
  // The triangle is clockwise here. edge1 joins the second and third vertices, so it keeps its
  // name when those two are swapped.
  EXPECT_EQ(point_triangle_position(Point<2>{{2, 2}}, Triangle<2>{a, c, b}), POSITION::edge1);
  EXPECT_EQ(point_triangle_position(Point<2>{{0, 4}}, Triangle<2>{a, b, c}), POSITION::vertex2);
  EXPECT_EQ(point_triangle_position(Point<2>{{3, 3}}, Triangle<2>{a, b, c}), POSITION::outside);
}

TEST(PointTrianglePosition, ThinTriangleNeedsTheExactProjectionChoice) {
  // A needle whose floating-point normal is dominated by rounding: positions still exact.
  std::mt19937_64 rng{SEED + 2};
  std::uniform_int_distribution<std::int64_t> mantissa(1, std::int64_t{1} << 40);
  std::uniform_int_distribution<int> exponent(-20, 20);
  for (int n = 0; n < 3000; ++n) {
    std::array<Point<3>, 3> v;
    for (auto& p : v) {
      // The integer factor is at most 2^40, so 3t and 5t fit a double and the points are exactly
      // on one line. Their sizes differ so widely that coordinate differences can round, and a
      // floating-point normal need not come out as zero.
      const double t = std::ldexp(static_cast<double>(mantissa(rng)), exponent(rng));
      p = Point<3>{{t, 3 * t, 5 * t}};  // collinear: every triangle is degenerate
    }
    const double s = std::ldexp(static_cast<double>(mantissa(rng)), exponent(rng));
    const Point<3> x{{s, 3 * s, 5 * s}};
    const Triangle<3> triangle{v[0], v[1], v[2]};
    const POSITION position = point_triangle_position(x, triangle);
    // A collinear triangle is the union of its edges, so x is on the triangle exactly when it is
    // on one of the three segments.
    bool on_some_edge = false;
    for (local_index_t e = 0; e < 3; ++e) {
      on_some_edge |= point_segment_position(x, Segment<3>{v[e], v[(e + 1) % 3]}) !=
                      POSITION::outside;
    }
    ASSERT_EQ(position != POSITION::outside, on_some_edge);
    // One ulp off the line: outside.
    Point<3> off = x;
    off.set_value(1, test::ulp_step(x.value(1), true));
    ASSERT_EQ(point_triangle_position(off, triangle), POSITION::outside);
  }
}

TEST(PointTetrahedronPosition, RandomLatticeAgainstRationalOracle) {
  std::mt19937_64 rng{SEED + 3};
  std::uniform_int_distribution<int> coordinate(-2, 2);
  std::array<int, 4> kinds{};  // inside, facet, edge, vertex
  for (int n = 0; n < 60000; ++n) {
    const int frame = n % 3;
    const auto random_point = [&] {
      return in_frame(frame, coordinate(rng), coordinate(rng), coordinate(rng));
    };
    std::array<Point<3>, 4> t{random_point(), random_point(), random_point(), random_point()};
    if (test::exact_orient3d(t[0], t[1], t[2], t[3]) == 0) continue;
    const Point<3> x = random_point();
    const POSITION expected = oracle_tetrahedron_position(x, t);
    ASSERT_EQ(name(point_tetrahedron_position(x, Tetrahedron{t[0], t[1], t[2], t[3]})),
              name(expected))
        << x.string();
    // Values 15 to 18 are facets, 9 to 14 edges and 2 to 5 vertices; an outside point is not
    // counted. Each kind must turn up more than 200 times, or the comparison would prove little
    // about it.
    const int value = static_cast<int>(expected);
    if (expected == POSITION::inside) ++kinds[0];
    if (value >= 15 && value <= 18) ++kinds[1];
    if (value >= 9 && value <= 14) ++kinds[2];
    if (value >= 2 && value <= 5) ++kinds[3];
  }
  for (const int count : kinds) EXPECT_GT(count, 200);
}

TEST(PointTetrahedronPosition, BothOrientationsAndFlatTetrahedra) {
  const Point<3> v0{{0, 0, 0}}, v1{{1, 0, 0}}, v2{{0, 1, 0}}, v3{{0, 0, 1}};
  const Tetrahedron positive{v0, v1, v2, v3};
  const Tetrahedron negative{v1, v0, v2, v3};
  const Point<3> inside{{0.25, 0.25, 0.25}};
  EXPECT_EQ(point_tetrahedron_position(inside, positive), POSITION::inside);
  EXPECT_EQ(point_tetrahedron_position(inside, negative), POSITION::inside);
  // The point has barycentric coordinates (0.5, 0.25, 0.25, 0), and the zero for v3 puts it on the
  // facet opposite that vertex.
  EXPECT_EQ(point_tetrahedron_position(Point<3>{{0.25, 0.25, 0}}, positive), POSITION::facet3);
  EXPECT_EQ(point_tetrahedron_position(Point<3>{{0, 0.25, 0.25}}, positive), POSITION::facet1);
  EXPECT_EQ(point_tetrahedron_position(Point<3>{{0.5, 0, 0}}, positive), POSITION::edge01);
  EXPECT_EQ(point_tetrahedron_position(Point<3>{{0, 0.5, 0.5}}, positive), POSITION::edge23);
  EXPECT_EQ(point_tetrahedron_position(v3, positive), POSITION::vertex3);
  // The negative tetrahedron lists v1 first, so positions follow the order of the arguments and
  // not the geometry.
  EXPECT_EQ(point_tetrahedron_position(v1, negative), POSITION::vertex0);
  EXPECT_EQ(point_tetrahedron_position(Point<3>{{1, 1, 1}}, negative), POSITION::outside);
  // Flat: four coplanar points.
  const Point<3> w{{1, 1, 0}};
  const Tetrahedron flat{v0, v1, v2, w};
  // (0.2, 0.2, 0) lies on the segment v0-w, an edge of the flat tetrahedron: the edge wins over
  // the facets that contain it; (0.3, 0.1, 0) is inside two overlapping facets.
  EXPECT_EQ(point_tetrahedron_position(Point<3>{{0.2, 0.2, 0}}, flat), POSITION::edge03);
  // Facets 2 and 3, (v0, v1, w) and (v0, v1, v2), both contain this point, so the test does not
  // fix which one is reported.
  EXPECT_NE(point_tetrahedron_position(Point<3>{{0.3, 0.1, 0}}, flat), POSITION::outside);
  EXPECT_EQ(point_tetrahedron_position(v1, flat), POSITION::vertex1);
  EXPECT_EQ(point_tetrahedron_position(Point<3>{{0.2, 0.2, 0.1}}, flat), POSITION::outside);
  EXPECT_EQ(point_tetrahedron_position(Point<3>{{5, 5, 0}}, flat), POSITION::outside);
}

TEST(PointSegmentPosition, ExactOnFullMantissaLines) {
  const Point<3> a{{0.1, 0.3, 0.5}};
  // Multiplying by a power of two changes only the exponent, so a, 2a, 4a and 8a lie exactly on
  // one line through the origin, with 2a between a and 4a and 8a beyond.
  const Point<3> b = a * 4.0;  // exact
  const Point<3> m = a * 2.0;
  EXPECT_EQ(point_segment_position(m, Segment<3>{a, b}), POSITION::inside);
  EXPECT_EQ(point_segment_position(a, Segment<3>{a, b}), POSITION::vertex0);
  EXPECT_EQ(point_segment_position(b, Segment<3>{a, b}), POSITION::vertex1);
  EXPECT_EQ(point_segment_position(a * 8.0, Segment<3>{a, b}), POSITION::outside);
  Point<3> off = m;
  off.set_value(2, test::ulp_step(m.value(2), false));
  EXPECT_EQ(point_segment_position(off, Segment<3>{a, b}), POSITION::outside);
  // A zero-length segment still contains its one point, reported as vertex0.
  EXPECT_EQ(point_segment_position(a, Segment<3>{a, a}), POSITION::vertex0);
  EXPECT_EQ(point_segment_position(b, Segment<3>{a, a}), POSITION::outside);
}

TEST(SegmentSegmentDetection2d, DrawnCases) {
  //  (0,2)         (2,2)
  //       `.     .'
  //         (1,1)            s0 = (0,0)-(2,2), s1 = (0,2)-(2,0)
  //       .'     `.
  //  (0,0)         (2,0)
  const Point<2> a{{0, 0}}, b{{2, 2}}, c{{0, 2}}, d{{2, 0}}, m{{1, 1}}, far{{3, 3}};
  const auto detect = [](const Point<2>& p, const Point<2>& q, const Point<2>& r,
                         const Point<2>& s) {
    return segment_segment_intersection_detection(Segment<2>{p, q}, Segment<2>{r, s});
  };
  const auto I = POSITION::inside, O = POSITION::outside, P = POSITION::parallel;
  EXPECT_EQ(detect(a, b, c, d), std::pair(I, I));
  EXPECT_EQ(detect(a, m, c, d), std::pair(POSITION::vertex1, I));
  EXPECT_EQ(detect(m, b, d, m), std::pair(POSITION::vertex0, POSITION::vertex1));
  // Segments on one line are parallel even when they share the end point b, whereas parallel
  // segments on different lines are outside.
  EXPECT_EQ(detect(a, b, b, far), std::pair(P, P));
  EXPECT_EQ(detect(a, m, b, far), std::pair(P, P));  // collinear and disjoint
  EXPECT_EQ(detect(a, d, c, b), std::pair(O, O));    // parallel
  EXPECT_EQ(detect(a, c, d, far), std::pair(O, O));
  // A zero-length segment is treated as a point here, unlike one in a triangle's plane: on the
  // other segment it is vertex0, off it outside.
  EXPECT_EQ(detect(m, m, a, b), std::pair(POSITION::vertex0, I));
  EXPECT_EQ(detect(m, m, c, a), std::pair(O, O));
  EXPECT_EQ(detect(m, m, m, m), std::pair(POSITION::vertex0, POSITION::vertex0));
}

}  // namespace
}  // namespace talvo
