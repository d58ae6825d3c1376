// Intersection points: decided by the exact detection, computed in floating point.
#include <gtest/gtest.h>

#include <random>

#include "talvo/geometry/distances.h"
#include "talvo/geometry/intersections.h"
#include "talvo/geometry/predicates.h"

namespace talvo {
namespace {

// Checks the points computed where segments and infinite lines meet triangles, planes and other 2D
// segments. A call returns a type plus a result that is dereferenced like a pointer, so the point
// is read where the inputs give one crossing. Hand-made inputs pin the split between none,
// parallel and intersect, with == where the point must come out exactly and inexact_equal where
// rounding is expected. One random test ties the computed point back to the detection predicate
// and the distance functions.
TEST(SegmentTriangleIntersection, Kinds) {
  const Point<3> v0{{0, 0, 0}}, v1{{4, 0, 0}}, v2{{0, 4, 0}};
  const Triangle<3> triangle{v0, v1, v2};
  const auto intersect = [&triangle](std::array<double, 3> p, std::array<double, 3> q) {
    const Point<3> a{p}, b{q};
    return segment_triangle_intersection(Segment<3>{a, b}, triangle);
  };
  const auto inside = intersect({1, 1, -1}, {1, 1, 3});
  ASSERT_EQ(inside.type, INTERSECTION_TYPE::intersect);
  EXPECT_EQ(*inside.result, (Point<3>{{1, 1, 0}}));
  // The crossing lies at t = 1/(1 + 2), and 1/3 has no exact double, so this comparison has to
  // allow rounding.
  const auto oblique = intersect({0, 0, -1}, {3, 3, 2});
  ASSERT_TRUE(oblique.has_intersection());
  EXPECT_TRUE(oblique.result->inexact_equal(Point<3>{{1, 1, 0}}));
  const auto vertex = intersect({4, 0, -1}, {4, 0, 1});
  EXPECT_EQ(*vertex.result, v1);  // exactly the vertex
  const auto end = intersect({0.1, 0.3, 0}, {7, 7, 7});
  EXPECT_EQ(*end.result, (Point<3>{{0.1, 0.3, 0}}));  // exactly the end point
  EXPECT_EQ(intersect({5, 5, -1}, {5, 5, 1}).type, INTERSECTION_TYPE::none);
  EXPECT_FALSE(intersect({5, 5, -1}, {5, 5, 1}).has_intersection());
  // A segment lying in the triangle's plane can overlap it in more than one point, so the type is
  // parallel and no point is given. Lifted to z = 1, the same segment is none, not parallel.
  EXPECT_EQ(intersect({1, 1, 0}, {2, 1, 0}).type, INTERSECTION_TYPE::parallel);
  EXPECT_FALSE(intersect({1, 1, 0}, {2, 1, 0}).has_intersection());
  EXPECT_EQ(intersect({1, 1, 1}, {2, 1, 1}).type, INTERSECTION_TYPE::none);
}

TEST(SegmentTriangleIntersection, PointsLieOnBothElements) {
  std::mt19937_64 rng{555};
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  int found = 0;
  for (int n = 0; n < 5000; ++n) {
    std::array<Point<3>, 5> p;
    for (auto& point : p) point = Point<3>{{unit(rng), unit(rng), unit(rng)}};
    const Segment<3> segment{p[0], p[1]};
    const Triangle<3> triangle{p[2], p[3], p[4]};
    const auto result = segment_triangle_intersection(segment, triangle);
    const auto detection = segment_triangle_intersection_detection(segment, triangle);
    if (detection.second == POSITION::outside) {
      EXPECT_EQ(result.type, INTERSECTION_TYPE::none);
      continue;
    }
    // A parallel detection would also reach this line and fail; random doubles make a coplanar
    // segment practically impossible.
    ASSERT_EQ(result.type, INTERSECTION_TYPE::intersect);
    ++found;
    EXPECT_LT(point_segment_distance(*result.result, segment), 1e-9);
    EXPECT_LT(point_triangle_distance(*result.result, triangle), 1e-9);
  }
  EXPECT_GT(found, 100);
}

TEST(SegmentPlaneIntersection, Kinds) {
  const Plane plane{Vector<3>{{0, 0, 1}}, Point<3>{{0, 0, 1}}};
  const Point<3> below{{1, 2, 0}}, above{{1, 2, 4}}, high{{3, 3, 5}}, on{{7, 7, 1}};
  const auto crossing = segment_plane_intersection(Segment<3>{below, above}, plane);
  ASSERT_EQ(crossing.type, INTERSECTION_TYPE::intersect);
  EXPECT_EQ(*crossing.result, (Point<3>{{1, 2, 1}}));
  EXPECT_EQ(segment_plane_intersection(Segment<3>{above, high}, plane).type,
            INTERSECTION_TYPE::none);
  const auto touching = segment_plane_intersection(Segment<3>{on, above}, plane);
  ASSERT_EQ(touching.type, INTERSECTION_TYPE::intersect);
  EXPECT_EQ(*touching.result, on);
  // Against a plane, a segment of constant height is parallel both off the plane, as here, and in
  // it, as below; against a triangle the off-plane case is none. A zero-length segment has no
  // direction and counts as parallel too.
  const Point<3> level{{5, 2, 4}};
  EXPECT_EQ(segment_plane_intersection(Segment<3>{above, level}, plane).type,
            INTERSECTION_TYPE::parallel);
  const Point<3> on2{{0, 7, 1}};
  EXPECT_EQ(segment_plane_intersection(Segment<3>{on, on2}, plane).type,
            INTERSECTION_TYPE::parallel);
  EXPECT_EQ(segment_plane_intersection(Segment<3>{above, above}, plane).type,
            INTERSECTION_TYPE::parallel);
}

TEST(LinePlaneIntersection, EveryNonParallelResultHasAPoint) {
  const Plane plane{Vector<3>{{1, 1, 0}}, Point<3>{{1, 0, 0}}};
  const Point<3> a{{0, 0, 5}}, b{{0, 0, 6}}, c{{3, 3, 3}};
  EXPECT_EQ(line_plane_intersection(InfiniteLine<3>{Segment<3>{a, b}}, plane).type,
            INTERSECTION_TYPE::parallel);
  // The plane is x + y = 1. Moving from a by t (3, 3, -2) gives 6t = 1, so t = 1/6 and z = 5 -
  // 1/3.
  const auto result = line_plane_intersection(InfiniteLine<3>{Segment<3>{a, c}}, plane);
  ASSERT_EQ(result.type, INTERSECTION_TYPE::intersect);
  ASSERT_TRUE(result.has_intersection());
  EXPECT_TRUE(result.result->inexact_equal(Point<3>{{0.5, 0.5, 5 - 1.0 / 3}}));
  // The line is infinite: the point may lie beyond the defining segment.
  const Point<3> d{{-1, -1, 5}};
  // With direction (-1, -1, 0) the equation -2t = 1 gives t = -1/2, a point behind a.
  const auto beyond = line_plane_intersection(InfiniteLine<3>{Segment<3>{a, d}}, plane);
  ASSERT_TRUE(beyond.has_intersection());
  EXPECT_TRUE(beyond.result->inexact_equal(Point<3>{{0.5, 0.5, 5}}));
}

TEST(SegmentSegmentIntersection2d, Kinds) {
  const Point<2> a{{0, 0}}, b{{2, 2}}, c{{0, 2}}, d{{2, 0}}, e{{3, 3}};
  const auto crossing = segment_segment_intersection(Segment<2>{a, b}, Segment<2>{c, d});
  ASSERT_EQ(crossing.type, INTERSECTION_TYPE::intersect);
  EXPECT_EQ(*crossing.result, (Point<2>{{1, 1}}));
  EXPECT_EQ(segment_segment_intersection(Segment<2>{a, b}, Segment<2>{b, e}).type,
            INTERSECTION_TYPE::parallel);
  // Not parallel, yet the line through d and e meets x = 0 at y = -6, below a.
  EXPECT_EQ(segment_segment_intersection(Segment<2>{a, c}, Segment<2>{d, e}).type,
            INTERSECTION_TYPE::none);
  const auto at_end = segment_segment_intersection(Segment<2>{a, d}, Segment<2>{d, e});
  EXPECT_EQ(*at_end.result, d);
}

}  // namespace
}  // namespace talvo
