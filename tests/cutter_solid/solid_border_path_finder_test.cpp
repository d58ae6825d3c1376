#include <algorithm>
#include <any>
#include <array>
#include <cmath>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <absl/strings/str_cat.h>
#include <absl/strings/str_join.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/mesh_fixtures.h"
#include "talvo/cutter_solid/cutter_solid_exception.h"
#include "talvo/cutter_solid/solid_path_finder.h"
#include "talvo/geometry/basic_objects.h"
#include "talvo/geometry/point.h"
#include "talvo/mesh/tetrahedral_solid.h"

namespace talvo::test {
namespace {

using ::testing::UnorderedElementsAre;

Point<3> point_at(double x, double y, double z) { return Point<3>{{x, y, z}}; }

// A triangle of the plane through `origin` with unit normal `normal`, so wide (its incircle has
// radius 50) that on the unit-sized test solids it acts as the whole plane.
OwnerTriangle<3> wide_triangle(const Point<3>& origin, const Vector<3>& normal) {
  const Vector<3> helper = std::abs(normal.value(0)) < 0.9 ? Vector<3>{{1, 0, 0}}
                                                           : Vector<3>{{0, 1, 0}};
  const Vector<3> u = normal.cross(helper).normalize();
  const Vector<3> w = normal.cross(u);
  const double radius = 100;
  std::array<Point<3>, 3> corners;
  for (int i = 0; i < 3; ++i) {
    const double angle = 2 * M_PI * i / 3;
    corners[i] = origin + (u * std::cos(angle) + w * std::sin(angle)) * radius;
  }
  return OwnerTriangle<3>{corners[0], corners[1], corners[2]};
}

// A crossing written for comparisons: "v7" for a vertex, "e1-2" for an edge (smaller first).
std::string describe(const TetrahedralSolid<3>& solid, const SolidPath& crossing) {
  if (crossing.is_vertex()) {
    return absl::StrCat("v", crossing.vertex);
  }
  if (crossing.is_edge()) {
    std::array<index_t, 2> edge =
        solid.polyhedron_facet_edge_vertices({crossing.facet, crossing.get_edge_index()});
    if (edge[1] < edge[0]) std::swap(edge[0], edge[1]);
    return absl::StrCat("e", edge[0], "-", edge[1]);
  }
  return absl::StrCat("position ", static_cast<int>(crossing.position));
}

std::string describe(const TetrahedralSolid<3>& solid, const std::vector<SolidPath>& path) {
  std::vector<std::string> parts;
  for (const SolidPath& crossing : path) parts.push_back(describe(solid, crossing));
  return absl::StrJoin(parts, " ");
}

std::vector<std::string> describe(const TetrahedralSolid<3>& solid,
                                  const std::vector<std::vector<SolidPath>>& paths) {
  std::vector<std::string> result;
  for (const std::vector<SolidPath>& path : paths) result.push_back(describe(solid, path));
  return result;
}

// The mesh vertices a crossing lies on or between.
std::vector<index_t> crossing_vertices(const TetrahedralSolid<3>& solid,
                                       const SolidPath& crossing) {
  if (crossing.is_vertex()) {
    return {crossing.vertex};
  }
  const std::array<index_t, 2> edge =
      solid.polyhedron_facet_edge_vertices({crossing.facet, crossing.get_edge_index()});
  return {edge[0], edge[1]};
}

bool share_border_facet(const TetrahedralSolid<3>& solid, const SolidPath& a, const SolidPath& b) {
  std::vector<index_t> needed = crossing_vertices(solid, a);
  for (const index_t v : crossing_vertices(solid, b)) needed.push_back(v);
  for (const PolyhedronVertex& around : solid.polyhedra_around_vertex(needed[0])) {
    for (local_index_t f = 0; f < 4; ++f) {
      const PolyhedronFacet facet{around.polyhedron_id, f};
      if (!solid.is_polyhedron_facet_on_border(facet)) continue;
      const PolyhedronFacetVertices corners = solid.polyhedron_facet_vertices(facet);
      bool all = true;
      for (const index_t v : needed) {
        all = all && std::find(corners.begin(), corners.end(), v) != corners.end();
      }
      if (all) return true;
    }
  }
  return false;
}

double plane_distance(const Point<3>& point, const Point<3>& origin, const Vector<3>& normal) {
  return Vector<3>{origin, point}.dot(normal);
}

// What every border path must be: from SolidPath(begin) to an end vertex, each crossing a vertex
// within 1e-6 of the plane or a border edge whose ends lie on either side of it, consecutive
// crossings on one border facet.
void expect_border_path(const TetrahedralSolid<3>& solid, const std::vector<SolidPath>& path,
                        index_t begin, const std::vector<index_t>& ends, const Point<3>& origin,
                        const Vector<3>& normal) {
  SCOPED_TRACE(describe(solid, path));
  ASSERT_GE(path.size(), 2u);
  EXPECT_TRUE(path.front().is_vertex());
  EXPECT_EQ(path.front().vertex, begin);
  ASSERT_TRUE(path.back().is_vertex());
  EXPECT_THAT(ends, ::testing::Contains(path.back().vertex));
  for (std::size_t i = 0; i < path.size(); ++i) {
    const SolidPath& crossing = path[i];
    if (crossing.is_vertex()) {
      EXPECT_LE(std::abs(plane_distance(solid.point(crossing.vertex), origin, normal)), 1e-6)
          << "crossing " << i;
    } else {
      ASSERT_TRUE(crossing.is_edge()) << "crossing " << i;
      EXPECT_TRUE(solid.is_polyhedron_facet_on_border(crossing.facet)) << "crossing " << i;
      const std::vector<index_t> edge = crossing_vertices(solid, crossing);
      EXPECT_LE(plane_distance(solid.point(edge[0]), origin, normal) *
                    plane_distance(solid.point(edge[1]), origin, normal),
                0)
          << "crossing " << i;
    }
    if (i > 0) {
      EXPECT_TRUE(share_border_facet(solid, path[i - 1], crossing)) << "crossings " << i - 1
                                                                     << ", " << i;
    }
  }
}

template <typename Call>
void expect_finder_error(Call&& call, const std::string& message,
                         const std::function<void(const std::any&)>& check_data) {
  try {
    call();
    ADD_FAILURE() << "no exception, expected: " << message;
  } catch (const TalvoCommonCutterSolidException& e) {
    EXPECT_EQ(e.what(), message);
    EXPECT_EQ(e.type(), ExceptionType::data);
    check_data(e.data());
  }
}

const std::string BEGIN_NOT_ON_BORDER =
    "[SolidBorderPathFinder::SolidBorderPathFinder] Given begin vertex is not on border";
const std::string END_NOT_ON_BORDER =
    "[SolidBorderPathFinder::SolidBorderPathFinder] Given end vertex is not on border";
const std::string NO_NORMAL =
    "[SolidBorderPathFinder::SolidBorderPathFinder] Given triangle has no normal";

TEST(SolidBorderPathFinderErrors, MessagesDataAndOrder) {
  TetrahedralSolid<3> solid;
  load_test_solid("cube_1e3", solid);
  index_t inner = NO_ID;
  index_t border = NO_ID;
  for (index_t v = 0; v < solid.nb_vertices(); ++v) {
    (solid.is_vertex_on_border(v) ? border : inner) = v;
  }
  ASSERT_NE(inner, NO_ID);
  ASSERT_NE(border, NO_ID);
  const OwnerTriangle<3> good = wide_triangle(solid.point(border), Vector<3>{{0, 0, 1}});
  const OwnerTriangle<3> flat{point_at(0, 0, 0), point_at(1, 1, 1), point_at(2, 2, 2)};
  const auto no_data = [](const std::any& data) {
    EXPECT_EQ(std::any_cast<std::nullptr_t>(data), nullptr);
  };
  const auto point_data = [](const Point<3>& expected) {
    return [expected](const std::any& data) {
      EXPECT_EQ(std::any_cast<Point<3>>(data), expected);
    };
  };
  struct Case {
    std::string name;
    index_t begin;
    std::vector<index_t> ends;
    const OwnerTriangle<3>* triangle;
    std::string message;
    std::function<void(const std::any&)> check_data;
  };
  const std::vector<Case> cases{
      {"inner begin", inner, {border}, &good, BEGIN_NOT_ON_BORDER,
       point_data(solid.point(inner))},
      {"no such begin", NO_ID, {border}, &good, BEGIN_NOT_ON_BORDER, no_data},
      {"inner begin first of all", inner, {}, &flat, BEGIN_NOT_ON_BORDER,
       point_data(solid.point(inner))},
      {"no end vertex", border, {}, &good, END_NOT_ON_BORDER, no_data},
      {"inner and unknown ends", border, {inner, NO_ID}, &good, END_NOT_ON_BORDER, no_data},
      {"ends before triangle", border, {inner}, &flat, END_NOT_ON_BORDER, no_data},
      {"collinear triangle", border, {inner, border}, &flat, NO_NORMAL,
       point_data(flat.barycenter())},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expect_finder_error(
        [&] { SolidBorderPathFinder finder(solid, c.begin, c.ends, *c.triangle); }, c.message,
        c.check_data);
  }
}

// The unit cube of build_cube_five (vertex x + 2y + 4z at corner (x, y, z)) cut by the plane
// x = y: the section is the rectangle 0-3-7-4. Vertices 0, 3, 4, 7 lie on it; the bottom face
// diagonal 1-2 crosses it at its midpoint, the top diagonal 4-7 and the vertical edges 0-4 and
// 3-7 run in it.
class CubeFiveDiagonalTest : public ::testing::Test {
 protected:
  void SetUp() override { build_cube_five(solid); }
  std::vector<std::string> paths(index_t begin, const std::vector<index_t>& ends) const {
    const SolidBorderPathFinder finder{solid, begin, ends, triangle};
    const std::vector<std::vector<SolidPath>> found = finder.find_paths();
    for (const std::vector<SolidPath>& path : found) {
      expect_border_path(solid, path, begin, ends, origin, normal);
    }
    return describe(solid, found);
  }

  TetrahedralSolid<3> solid;
  const Point<3> origin = point_at(0, 0, 0);
  const Vector<3> normal = Vector<3>{{1, -1, 0}}.normalize();
  const OwnerTriangle<3> triangle = wide_triangle(origin, normal);
};

TEST_F(CubeFiveDiagonalTest, BothWaysRoundToTheOppositeCorner) {
  // Three starts from 0: across the bottom diagonal, and up edge 0-4 from each of the two side
  // faces that hold it.
  EXPECT_THAT(paths(0, {7}),
              UnorderedElementsAre("v0 e1-2 v3 v7", "v0 v4 v7", "v0 v4 v7"));
}

TEST_F(CubeFiveDiagonalTest, BeginAmongEndsStopsAtTheFirstClosedPath) {
  const std::vector<std::string> closed = paths(0, {0});
  ASSERT_EQ(closed.size(), 1u);
  EXPECT_THAT(closed.front(), ::testing::AnyOf("v0 e1-2 v3 v7 v4 v0", "v0 v4 v7 v3 e1-2 v0"));
  // Three starts were there to follow, as the open request to 7 shows.
  EXPECT_EQ(paths(0, {7}).size(), 3u);
}

TEST_F(CubeFiveDiagonalTest, AnEndVertexOnAFacetAroundTheWalkEndsIt) {
  // End vertex 3 sits on the bottom facets the walk from 0 crosses: the path stops there.
  EXPECT_THAT(paths(0, {3}), UnorderedElementsAre("v0 e1-2 v3", "v0 v4 v7 v3", "v0 v4 v7 v3"));
}

// The plane z = 0 holds the whole bottom face: its two border facets are never crossed, so no
// path jumps from 1 to 2 along the bottom diagonal; the walk runs along the face's sides.
TEST(SolidBorderPathFinder, BorderFacetInThePlaneIsNeverCrossed) {
  TetrahedralSolid<3> solid;
  build_cube_five(solid);
  const Point<3> origin = point_at(0.3, 0.3, 0);
  const Vector<3> normal{{0, 0, 1}};
  const SolidBorderPathFinder finder{solid, 0, std::vector<index_t>{3},
                                     wide_triangle(origin, normal)};
  const std::vector<std::vector<SolidPath>> found = finder.find_paths();
  for (const std::vector<SolidPath>& path : found) {
    expect_border_path(solid, path, 0, {3}, origin, normal);
  }
  EXPECT_THAT(describe(solid, found), UnorderedElementsAre("v0 v1 v3", "v0 v2 v3"));
}

// The finder keeps copies: the end list and the triangle given as temporaries are gone (and
// their memory reused) by the time find_paths runs. Run under AddressSanitizer, a kept
// reference would be reported.
TEST(SolidBorderPathFinder, KeepsCopiesOfEndVerticesAndTriangle) {
  TetrahedralSolid<3> solid;
  build_cube_five(solid);
  const Vector<3> normal = Vector<3>{{1, -1, 0}}.normalize();
  const SolidBorderPathFinder finder{solid, 0, std::vector<index_t>{7},
                                     wide_triangle(point_at(0, 0, 0), normal)};
  const std::vector<index_t> reuse(64, 5);
  const OwnerTriangle<3> other = wide_triangle(point_at(0, 0, 0.5), Vector<3>{{0, 0, 1}});
  EXPECT_THAT(describe(solid, finder.find_paths()),
              UnorderedElementsAre("v0 e1-2 v3 v7", "v0 v4 v7", "v0 v4 v7"));
  EXPECT_EQ(reuse.size() + static_cast<std::size_t>(other.vertex(0).value(2)), 64u);
}

TEST(SolidBorderPathFinder, MovedFinderKeepsItsState) {
  TetrahedralSolid<3> solid;
  build_cube_five(solid);
  SolidBorderPathFinder first{solid, 0, std::vector<index_t>{7},
                              wide_triangle(point_at(0, 0, 0), Vector<3>{{1, -1, 0}}.normalize())};
  const SolidBorderPathFinder moved{std::move(first)};
  EXPECT_EQ(moved.find_paths().size(), 3u);
}

// Random planes through two border vertices of the real meshes (and through a third, random
// point): every path found is a proper border path. On the convex cube the section is one
// convex loop through both vertices, so it is found both ways round.
class RealMeshBorderPathTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    load_test_solid(GetParam(), solid);
    for (index_t v = 0; v < solid.nb_vertices(); ++v) {
      if (solid.is_vertex_on_border(v)) border.push_back(v);
    }
  }

  TetrahedralSolid<3> solid;
  std::vector<index_t> border;
};

TEST_P(RealMeshBorderPathTest, RandomPlanesThroughTwoBorderVertices) {
  const bool convex = std::string{GetParam()}.rfind("cube", 0) == 0;
  const unsigned seed = 1515;
  std::mt19937 rng(seed);
  std::uniform_int_distribution<std::size_t> pick(0, border.size() - 1);
  std::uniform_real_distribution<double> coordinate(0.1, 0.9);
  int nb_cases = 0;
  int nb_paths = 0;
  for (int attempt = 0; attempt < 200; ++attempt) {
    const index_t begin = border[pick(rng)];
    const index_t end = border[pick(rng)];
    const Point<3> third = point_at(coordinate(rng), coordinate(rng), coordinate(rng));
    if (begin == end) continue;
    const Point<3>& origin = solid.point(begin);
    const Vector<3> cross =
        Vector<3>{origin, solid.point(end)}.cross(Vector<3>{origin, third});
    if (cross.length() < 1e-3) continue;
    const Vector<3> normal = cross.normalize();
    SCOPED_TRACE(absl::StrCat(GetParam(), " seed=", seed, " attempt=", attempt, " begin=", begin,
                              " end=", end));
    ++nb_cases;
    const SolidBorderPathFinder finder{solid, begin, std::vector<index_t>{end},
                                       wide_triangle(origin, normal)};
    const std::vector<std::vector<SolidPath>> found = finder.find_paths();
    for (const std::vector<SolidPath>& path : found) {
      expect_border_path(solid, path, begin, {end}, origin, normal);
    }
    nb_paths += static_cast<int>(found.size());
    if (convex) {
      EXPECT_GE(found.size(), 2u);
    }
  }
  EXPECT_GE(nb_cases, 150);
  EXPECT_GE(nb_paths, nb_cases);
}

// A plane through the begin vertex and far from the only end vertex: every start goes round its
// section loop and either dies out back at the begin vertex or, when the rounded plane passes
// beside it, starts a second round; that start is given up once a pair of consecutive
// crossings comes back. Either way nothing is found, and the search ends.
TEST_P(RealMeshBorderPathTest, WalksThatNeverMeetAnEndVertexFindNothing) {
  const unsigned seed = 2024;
  std::mt19937 rng(seed);
  std::uniform_int_distribution<std::size_t> pick(0, border.size() - 1);
  std::normal_distribution<double> gaussian;
  for (int attempt = 0; attempt < 60; ++attempt) {
    const index_t begin = border[pick(rng)];
    const Vector<3> direction{{gaussian(rng), gaussian(rng), gaussian(rng)}};
    if (direction.length() < 1e-3) continue;
    const Vector<3> normal = direction.normalize();
    const Point<3>& origin = solid.point(begin);
    index_t far_end = begin;
    for (const index_t v : border) {
      if (std::abs(plane_distance(solid.point(v), origin, normal)) >
          std::abs(plane_distance(solid.point(far_end), origin, normal))) {
        far_end = v;
      }
    }
    SCOPED_TRACE(absl::StrCat(GetParam(), " seed=", seed, " attempt=", attempt, " begin=", begin,
                              " end=", far_end));
    const SolidBorderPathFinder finder{solid, begin, std::vector<index_t>{far_end},
                                       wide_triangle(origin, normal)};
    EXPECT_THAT(describe(solid, finder.find_paths()), ::testing::IsEmpty());
  }
}

INSTANTIATE_TEST_SUITE_P(Meshes, RealMeshBorderPathTest,
                         ::testing::Values("cube_1e3", "lshape_1e3", "cube_1e4",
                                           "lshape_1e4"));

}  // namespace
}  // namespace talvo::test
