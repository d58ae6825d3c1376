// Points, vectors, elements (reference and owning forms), planes, lines and result records.
#include <gtest/gtest.h>

#include <type_traits>
#include <vector>

#include "talvo/geometry/geometry.h"

namespace talvo {
namespace {

// Checks the basic geometry types on small inputs whose results can be worked out by hand. Points
// and vectors are plain values; elements come in a form that refers to points stored elsewhere and
// an owning form that converts to it, so much of the checking compares addresses and changes a
// point behind an element's back. Planes and lines are checked for unit directions, and the
// enumerations for their numeric values. The tests share no state and can run in any order.
TEST(Point, ArithmeticComparisonAndText) {
  const Point<3> a{{1, 0.5, 2}};
  const Point<3> b{{-1, 1.5, 0}};
  EXPECT_EQ(a + b, (Point<3>{{0, 2, 2}}));
  EXPECT_EQ(a - b, (Point<3>{{2, -1, 2}}));
  EXPECT_EQ(a * 2.0, (Point<3>{{2, 1, 4}}));
  EXPECT_EQ((a + b) / 2.0, (Point<3>{{0, 1, 1}}));
  EXPECT_NE(a, b);
  // The first coordinate decides, -1 against 1, although b has the larger second one. That a is
  // not less than itself is needed for use as a key in ordered containers.
  EXPECT_TRUE(b < a);
  EXPECT_FALSE(a < a);
  EXPECT_EQ(a.string(), "1 0.5 2");
  EXPECT_EQ((Point<2>{{-3, 0.25}}).string(), "-3 0.25");
  EXPECT_EQ(Point<3>{}.string(), "0 0 0");
  Point<3> c = a;
  c.set_value(1, 7);
  EXPECT_EQ(c.value(1), 7);
  EXPECT_EQ(c.value(0), 1);
}

TEST(Point, InexactEqualIsAnInclusiveBoxOfGlobalEpsilon) {
  const Point<3> a{{1, 2, 3}};
  EXPECT_TRUE(a.inexact_equal(Point<3>{{1 + 0.9e-6, 2 - 0.9e-6, 3 + 0.5e-6}}));
  // 1 + 1e-6 is not representable, so the stored difference may fall on either side of the
  // tolerance. The second condition accepts a false result only when rounding pushed the
  // difference above it.
  EXPECT_TRUE(a.inexact_equal(Point<3>{{1 + 1e-6, 2, 3}}) ||
              std::fabs((1 + 1e-6) - 1) > GLOBAL_EPSILON);
  EXPECT_FALSE(a.inexact_equal(Point<3>{{1, 2, 3 + 1.1e-6}}));
  // Per coordinate, not Euclidean: three offsets of 0.9e-6 are still equal.
  const Point<3> b{{1 + 0.9e-6, 2 + 0.9e-6, 3 + 0.9e-6}};
  // The straight-line distance is about 1.56e-6, so a Euclidean test with the same tolerance would
  // refuse this pair.
  EXPECT_TRUE(a.inexact_equal(b));
  EXPECT_TRUE(b.inexact_equal(a));
}

TEST(Vector, Operations) {
  const Point<3> o{{1, 1, 1}};
  const Point<3> p{{4, 5, 1}};
  // The vector runs from the first point to the second, p - o = (3, 4, 0). The 3-4-5 triple keeps
  // its length and squared length exact.
  const Vector<3> v{o, p};
  EXPECT_EQ(v, (Vector<3>{{3, 4, 0}}));
  EXPECT_EQ(v.length(), 5);
  EXPECT_EQ(v.length2(), 25);
  EXPECT_EQ(v.normalize(), (Vector<3>{{0.6, 0.8, 0}}));
  EXPECT_EQ(v.dot(Vector<3>{{1, 1, 1}}), 7);
  EXPECT_EQ((Vector<3>{{1, 0, 0}}).cross(Vector<3>{{0, 1, 0}}), (Vector<3>{{0, 0, 1}}));
  EXPECT_EQ(v + v, v * 2.0);
  EXPECT_EQ(v - v, Vector<3>{});
  // In double 3 / 5 gives the literal 0.6 while 3 * 0.2 gives 0.6000000000000001, so replacing the
  // division by a multiplication with the reciprocal can break an exact comparison.
  EXPECT_EQ(v / 5.0, v.normalize());
  EXPECT_EQ(o + v, p);
  EXPECT_EQ(p - v, o);
  EXPECT_EQ((Vector<2>{{3, 4}}).length(), 5);
}

TEST(Elements, ReferenceFormsReferToThePoints) {
  // Four 8-byte addresses and nothing else: on a 64-bit platform there is no room for coordinates
  // or cached values.
  static_assert(sizeof(Tetrahedron) == 32);
  // Plain C++ reference members would delete the assignment, so this pins a form of reference that
  // can be rebound.
  static_assert(std::is_copy_assignable_v<Tetrahedron>);
  static_assert(std::is_copy_constructible_v<Triangle<3>>);
  // Temporaries cannot be referred to.
  static_assert(!std::is_constructible_v<Segment<3>, Point<3>, const Point<3>&>);
  // The temporary is tried in first place for the segment, in the middle here and last for the
  // tetrahedron. An element accepting one would refer to a dead point after the statement.
  static_assert(!std::is_constructible_v<Triangle<3>, const Point<3>&, Point<3>, const Point<3>&>);
  static_assert(!std::is_constructible_v<Tetrahedron, const Point<3>&, const Point<3>&,
                                         const Point<3>&, Point<3>&&>);
  // The owning form copies its points, so temporaries are fine here.
  static_assert(std::is_constructible_v<OwnerSegment<3>, Point<3>, Point<3>>);

  // The elements below hold addresses into this vector, so it must not grow while they are in use:
  // a reallocation would leave them dangling.
  std::vector<Point<3>> points{Point<3>{{0, 0, 0}}, Point<3>{{1, 0, 0}}, Point<3>{{0, 1, 0}},
                               Point<3>{{0, 0, 1}}, Point<3>{{1, 1, 1}}};
  Tetrahedron tetrahedron{points[0], points[1], points[2], points[3]};
  EXPECT_EQ(&tetrahedron.vertex(2), &points[2]);
  EXPECT_EQ(&tetrahedron.vertices()[3].get(), &points[3]);
  EXPECT_EQ(tetrahedron.barycenter(), (Point<3>{{0.25, 0.25, 0.25}}));
  // Rebinds vertex 0 to another point; the coordinates of points[0] are not written.
  tetrahedron.set_point(0, points[4]);
  EXPECT_EQ(&tetrahedron.vertex(0), &points[4]);
  Tetrahedron copy = tetrahedron;
  // Assignment also rebinds. Had it written through the references, points[1] and points[2] would
  // now be the origin and the segment direction below would be zero.
  copy = Tetrahedron{points[0], points[0], points[0], points[0]};
  EXPECT_EQ(&copy.vertex(3), &points[0]);
  points[0].set_value(0, 9);  // the element sees the change
  // All four vertices refer to points[0], so the mean is (4 * 9) / 4 = 9.
  EXPECT_EQ(copy.barycenter().value(0), 9);

  const Segment<3> segment{points[1], points[2]};
  EXPECT_EQ(segment.direction(), (Vector<3>{{-1, 1, 0}}));
  EXPECT_DOUBLE_EQ(segment.length(), std::sqrt(2.0));
  EXPECT_EQ(segment.barycenter(), (Point<3>{{0.5, 0.5, 0}}));
}

TEST(Elements, OwningFormsPassAsViews) {
  const OwnerTriangle<3> owner{Point<3>{{0, 0, 0}}, Point<3>{{2, 0, 0}}, Point<3>{{0, 2, 0}}};
  // The view refers to the points inside the owner, so the owner must outlive it.
  const Triangle<3> view = owner;
  EXPECT_EQ(&view.vertex(1), &owner.vertex(1));
  // A function taking the reference form accepts the owner directly.
  EXPECT_DOUBLE_EQ(triangle_area(owner), 2.0);
  // (1, 0, 0) is the middle of the side from vertex 0 to vertex 1, which is edge0.
  EXPECT_EQ(point_triangle_position(Point<3>{{1, 0, 0}}, owner), POSITION::edge0);
  const OwnerSegment<3> owned_segment{Point<3>{{0, 0, 0}}, Point<3>{{0, 0, 3}}};
  EXPECT_DOUBLE_EQ(point_segment_distance(Point<3>{{4, 0, 1}}, owned_segment), 4.0);
  // The segment passed in is a temporary, but its points are copied, so the owner stays valid
  // after the statement.
  const OwnerSegment<3> copied{Segment<3>{owner.vertex(0), owner.vertex(2)}};
  EXPECT_EQ(copied.vertex(1), owner.vertex(2));
  const OwnerTetrahedron owned_tetrahedron{owner.vertex(0), owner.vertex(1), owner.vertex(2),
                                           Point<3>{{0, 0, 2}}};
  // The three edges from vertex 0 run along +x, +y and +z, a right-handed order, which gives the
  // positive sign.
  EXPECT_EQ(tetrahedron_volume_sign(owned_tetrahedron), SIDE::positive);
  const OwnerSegment<2> segment2{Point<2>{{0, 0}}, Point<2>{{1, 1}}};
  EXPECT_EQ(point_segment_position(Point<2>{{0.5, 0.5}}, segment2), POSITION::inside);
}

TEST(Elements, TriangleNormalAndPlane) {
  const Point<3> a{{1, 1, 1}}, b{{3, 1, 1}}, c{{1, 1, 4}};
  const Triangle<3> triangle{a, b, c};
  ASSERT_TRUE(triangle.normal().has_value());
  // b - a = (2, 0, 0) and c - a = (0, 0, 3), whose cross product is (0, -6, 0). Swapping two
  // corners, as in the next check, turns the normal round.
  EXPECT_EQ(*triangle.normal(), (Vector<3>{{0, -1, 0}}));  // (b - a) x (c - a), normalised
  EXPECT_EQ(*(Triangle<3>{a, c, b}.normal()), (Vector<3>{{0, 1, 0}}));
  const auto plane = triangle.plane();
  ASSERT_TRUE(plane.has_value());
  EXPECT_EQ(plane->origin(), a);
  EXPECT_EQ(plane->normal(), (Vector<3>{{0, -1, 0}}));
  EXPECT_DOUBLE_EQ(plane->plane_constant(), 1.0);  // -dot(n, origin)
  EXPECT_EQ(triangle.barycenter(), (Point<3>{{5.0 / 3.0, 1, 2}}));
  // Degenerate: collinear or coincident corners have no normal and no plane.
  const Point<3> m{{1, 1, 2.5}};
  EXPECT_FALSE((Triangle<3>{a, m, c}.normal().has_value()));
  EXPECT_FALSE((Triangle<3>{a, a, c}.normal().has_value()));
  EXPECT_FALSE((Triangle<3>{a, a, c}.plane().has_value()));
  const Point<3> n1{{0, 0, 0}}, n2{{1e-7, 0, 0}}, n3{{0, 1e-7, 0}};
  // The triangle is right-angled with equal legs, so it is refused for its size and not its shape:
  // code using normals must expect none on very small but well-shaped triangles.
  EXPECT_FALSE((Triangle<3>{n1, n2, n3}.normal().has_value()));  // |cross| = 1e-14
}

TEST(Elements, PlaneAndLine) {
  // Both arguments are temporaries, so the plane must keep copies. The normal is scaled to length
  // 1 before the constant is taken: -(1 * 3) = -3, where the raw normal would give -6.
  const Plane plane{Vector<3>{{0, 0, 2}}, Point<3>{{1, 2, 3}}};
  EXPECT_EQ(plane.normal(), (Vector<3>{{0, 0, 1}}));
  EXPECT_EQ(plane.plane_constant(), -3);
  const Point<3> p{{1, 1, 1}}, q{{1, 1, 5}};
  const InfiniteLine<3> line{Segment<3>{p, q}};
  EXPECT_EQ(line.origin(), p);
  EXPECT_EQ(line.direction(), (Vector<3>{{0, 0, 1}}));
}

TEST(Records, PositionsSidesAndIntersectionResults) {
  // Pins the numbering, where vertices, triangle edges, tetrahedron edges and facets follow each
  // other in blocks. Inserting an enumerator shifts all the values after it and fails here.
  EXPECT_EQ(static_cast<int>(POSITION::outside), 0);
  EXPECT_EQ(static_cast<int>(POSITION::inside), 1);
  EXPECT_EQ(static_cast<int>(POSITION::vertex2), 4);
  EXPECT_EQ(static_cast<int>(POSITION::vertex3), 5);
  EXPECT_EQ(static_cast<int>(POSITION::edge0), 6);
  EXPECT_EQ(static_cast<int>(POSITION::edge2), 8);
  EXPECT_EQ(static_cast<int>(POSITION::edge23), 14);
  EXPECT_EQ(static_cast<int>(POSITION::facet3), 18);
  EXPECT_EQ(static_cast<int>(POSITION::parallel), 19);
  static_assert(sizeof(POSITION) == 4 && sizeof(SIDE) == 4 && sizeof(INTERSECTION_TYPE) == 4);
  EXPECT_EQ(static_cast<int>(SIDE::positive), 0);
  EXPECT_EQ(static_cast<int>(SIDE::negative), 1);
  EXPECT_EQ(static_cast<int>(SIDE::zero), 2);
  EXPECT_EQ(static_cast<int>(INTERSECTION_TYPE::incorrect), 3);

  EXPECT_EQ(detail::position_to_index(POSITION::vertex0), 0);
  // The index counts within a block: vertex2 is 4 and the vertices start at 2; edge1 is 7 and the
  // edges start at 6.
  EXPECT_EQ(detail::position_to_index(POSITION::vertex2), 2);
  EXPECT_EQ(detail::position_to_index(POSITION::vertex3), 3);
  EXPECT_EQ(detail::position_to_index(POSITION::edge1), 1);
  EXPECT_EQ(detail::position_to_index(POSITION::inside), NO_LID);
  // Edges named by two vertices get no index, unlike edge0 to edge2, so a caller must be ready for
  // NO_LID.
  EXPECT_EQ(detail::position_to_index(POSITION::edge01), NO_LID);
  EXPECT_EQ(detail::position_to_index(POSITION::parallel), NO_LID);

  const IntersectionResult<Point<3>> none;
  EXPECT_EQ(none.type, INTERSECTION_TYPE::none);
  EXPECT_FALSE(none.has_intersection());
  // Building from a value sets the type to intersect as well as the result, so the two agree.
  const IntersectionResult<Point<3>> one{Point<3>{{1, 2, 3}}};
  EXPECT_EQ(one.type, INTERSECTION_TYPE::intersect);
  ASSERT_TRUE(one.has_intersection());
  EXPECT_EQ(one.result->value(2), 3);
  const IntersectionResult<Point<3>> parallel{INTERSECTION_TYPE::parallel};
  // A type other than none does not imply a result, so test has_intersection before reading it.
  EXPECT_FALSE(parallel.has_intersection());
}

}  // namespace
}  // namespace talvo
