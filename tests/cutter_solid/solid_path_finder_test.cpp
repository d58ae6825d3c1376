// The segment walk: hand-made solids whose crossings are known, and seeded random vertex pairs of
// the real meshes checked against the geometry of the segment.
#include "talvo/cutter_solid/solid_path_finder.h"

#include <absl/strings/str_cat.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <any>
#include <optional>
#include <random>
#include <vector>

#include "support/lshape_notch.h"
#include "support/mesh_fixtures.h"
#include "talvo/cutter_solid/cutter_solid_exception.h"
#include "talvo/geometry/distances.h"
#include "talvo/geometry/intersections.h"

namespace talvo {
namespace {

std::vector<index_t> vertices_of(const std::vector<SolidPath>& paths) {
  std::vector<index_t> vertices;
  for (const SolidPath& path : paths) {
    vertices.push_back(path.vertex);
  }
  return vertices;
}

TEST(SolidPathFinder, SameVertexAndEdgeNeighboursNeedNoGeometry) {
  TetrahedralSolid<3> solid;
  test::build_two_tetrahedra(solid);
  const std::optional<std::vector<SolidPath>> alone = SolidPathFinder{solid, 2, 2}.find_path();
  ASSERT_TRUE(alone);
  EXPECT_THAT(vertices_of(*alone), testing::ElementsAre(2));

  const std::optional<std::vector<SolidPath>> edge = SolidPathFinder{solid, 0, 3}.find_path();
  ASSERT_TRUE(edge);
  EXPECT_THAT(vertices_of(*edge), testing::ElementsAre(0, 3));
  EXPECT_FALSE((*edge)[1].is_facet_vertex());
}

// From the origin to (1, 1, 1) through the centroid of facet {1, 2, 3}: the far apex is the end.
TEST(SolidPathFinder, FacetCrossingWhoseFarApexIsTheEnd) {
  TetrahedralSolid<3> solid;
  test::build_two_tetrahedra(solid);
  const std::optional<std::vector<SolidPath>> path = SolidPathFinder{solid, 0, 4}.find_path();
  ASSERT_TRUE(path);
  ASSERT_EQ(path->size(), 3u);
  EXPECT_TRUE((*path)[1].is_facet());
  EXPECT_THAT(solid.polyhedron_facet_vertices((*path)[1].facet),
              testing::UnorderedElementsAre(1, 2, 3));
  EXPECT_EQ((*path)[2].vertex, 4u);
  EXPECT_FALSE((*path)[2].is_facet_vertex());
}

// 4 = (2, 0, 0) lies beyond vertex 1 on the ray from the origin: the walk passes through vertex 1
// as a facet corner, goes on from it without turning back to 0, and reaches 4 as a corner.
TEST(SolidPathFinder, ThroughAFacetCornerToACornerEnd) {
  TetrahedralSolid<3> solid;
  test::build_solid({Point<3>{{0, 0, 0}}, Point<3>{{1, 0, 0}}, Point<3>{{0, 1, 0}},
                     Point<3>{{0, 0, 1}}, Point<3>{{2, 0, 0}}},
                    {{0, 1, 2, 3}, {1, 2, 3, 4}}, solid);
  const std::optional<std::vector<SolidPath>> path = SolidPathFinder{solid, 0, 4}.find_path();
  ASSERT_TRUE(path);
  EXPECT_THAT(vertices_of(*path), testing::ElementsAre(0, 1, 4));
  EXPECT_TRUE((*path)[1].is_facet_vertex());
  EXPECT_TRUE((*path)[2].is_facet_vertex());
}

// Across the octahedron from 2 = (1, 0, 0) to 4 = (-1, 0, 0): through the midpoint of the inner
// edge 0-1.
TEST(SolidPathFinder, ThroughAnInnerEdge) {
  TetrahedralSolid<3> solid;
  test::build_four_around_edge(solid);
  const std::optional<std::vector<SolidPath>> path = SolidPathFinder{solid, 2, 4}.find_path();
  ASSERT_TRUE(path);
  ASSERT_EQ(path->size(), 3u);
  ASSERT_TRUE((*path)[1].is_edge());
  EXPECT_THAT(solid.polyhedron_facet_edge_vertices({(*path)[1].facet, (*path)[1].get_edge_index()}),
              testing::UnorderedElementsAre(0, 1));
  EXPECT_EQ((*path)[2].vertex, 4u);
}

// A non-convex solid: two tetrahedra sharing only the vertex 0, so the segment between their far
// vertices runs outside.
TEST(SolidPathFinder, SegmentLeavingTheSolidHasNoPath) {
  TetrahedralSolid<3> solid;
  test::build_solid({Point<3>{{0, 0, 0}}, Point<3>{{1, 0, 0}}, Point<3>{{0, 1, 0}},
                     Point<3>{{0, 0, 1}}, Point<3>{{-1, 0, 0}}, Point<3>{{0, -1, 0}},
                     Point<3>{{0, 0, -1}}},
                    {{0, 1, 2, 3}, {0, 4, 5, 6}}, solid);
  EXPECT_EQ(SolidPathFinder(solid, 1, 6).find_path(), std::nullopt);
  EXPECT_EQ(SolidPathFinder(solid, 2, 4).find_path(), std::nullopt);
}

TEST(SolidPathFinder, Errors) {
  TetrahedralSolid<3> solid;
  test::build_solid({Point<3>{{0, 0, 0}}, Point<3>{{1, 0, 0}}, Point<3>{{0, 1, 0}},
                     Point<3>{{0, 0, 1}}, Point<3>{{5, 5, 5}}},
                    {{0, 1, 2, 3}}, solid);
  try {
    SolidPathFinder{solid, 4, 0}.find_path();
    ADD_FAILURE() << "no tetrahedron around the begin vertex";
  } catch (const TalvoCommonCutterSolidException& error) {
    EXPECT_STREQ(error.what(),
                 "[SolidPathFinder::between_two_points] No tetrahedron around begin vertex");
    EXPECT_EQ(error.type(), ExceptionType::data);
    EXPECT_EQ(std::any_cast<Point<3>>(error.data()), solid.point(4));
  }
  EXPECT_THAT([&solid] { SolidPathFinder(solid, 0, 5); },
              testing::ThrowsMessage<TalvoCommonCutterSolidException>(
                  testing::StrEq("[SolidPathFinder] Given vertex 5 does not exist")));
  EXPECT_THAT([&solid] { SolidPathFinder(solid, NO_ID, 0); },
              testing::Throws<TalvoCommonCutterSolidException>());
  // Only a facet crossing through an inner facet has a far side to stop on.
  const SolidPathFinder finder{solid, 0, 3};
  EXPECT_THROW(finder.stop_propagation(SolidPath{solid, {0, 0}, POSITION::inside}),
               std::bad_optional_access);
}

// Adjacency records that send the walk back and forth between two copies of one tetrahedron (as
// flat or inverted tetrahedra can): the walk gives up after its step cap instead of looping.
TEST(SolidPathFinder, WalkThatCannotAdvanceStopsAtItsStepCap) {
  TetrahedralSolid<3> solid;
  test::build_solid({Point<3>{{0, 0, 0}}, Point<3>{{1, 0, 0}}, Point<3>{{0, 1, 0}},
                     Point<3>{{0, 0, 1}}, Point<3>{{0.5, 0.5, 1}}, Point<3>{{0.2, 0.2, -1}}},
                    {{4, 1, 2, 3}, {0, 1, 2, 3}, {5, 0, 1, 2}}, solid);
  TetrahedralSolidBuilder<3> builder{solid};
  const index_t middle = 1;
  const PolyhedronVertices vertices = solid.polyhedron_vertices(middle);
  const index_t copy =
      builder.create_tetrahedron({vertices[0], vertices[1], vertices[2], vertices[3]});
  const std::array<index_t, 3> bottom{0, 1, 2};
  const std::array<index_t, 3> slanted{1, 2, 3};
  builder.set_polyhedron_adjacent({middle, *solid.facet_in_polyhedron(middle, bottom)}, copy);
  builder.set_polyhedron_adjacent({copy, *solid.facet_in_polyhedron(copy, bottom)}, middle);
  builder.set_polyhedron_adjacent({copy, *solid.facet_in_polyhedron(copy, slanted)}, middle);
  EXPECT_EQ(SolidPathFinder(solid, 4, 5).find_path(), std::nullopt);
}

// A flat tetrahedron {0, 1, 2, 4} in the plane z = 0 holds the segment 4 -> 1: seen from vertex 0,
// its facet opposite 0 is coplanar with the segment. Such a crossing has no kind to continue
// from; the step takes the real crossing at vertex 1 instead.
TEST(SolidPathFinder, CoplanarFacetIsNoCandidateOfAVertexStep) {
  TetrahedralSolid<3> solid;
  test::build_solid({Point<3>{{0, 0, 0}}, Point<3>{{1, 0, 0}}, Point<3>{{0, 1, 0}},
                     Point<3>{{0, 0, 1}}, Point<3>{{-1, -1, 0}}},
                    {{0, 1, 2, 3}, {0, 1, 2, 4}}, solid);
  const SolidPathFinder finder{solid, 4, 1};
  const std::optional<SolidPath> next = finder.next_intersection(
      PreviousPaths{std::make_unique<SolidPath>(4), std::make_unique<SolidPath>(0)});
  ASSERT_TRUE(next.has_value());
  EXPECT_NE(next->position, POSITION::parallel);
  EXPECT_EQ(next->vertex, 1u);
}

// The parameter of a crossing's point along the segment from a to b.
double parameter_of(const Point<3>& point, const Point<3>& a, const Point<3>& b) {
  const Vector<3> direction{a, b};
  return Vector<3>{a, point}.dot(direction) / direction.dot(direction);
}

// The point where the segment meets the crossed element.
Point<3> crossing_point(const TetrahedralSolid<3>& solid, const SolidPath& path,
                        const Segment<3>& segment) {
  if (path.is_vertex()) {
    return solid.point(path.vertex);
  }
  if (path.is_edge()) {
    const std::array<index_t, 2> edge =
        solid.polyhedron_facet_edge_vertices({path.facet, path.get_edge_index()});
    return std::get<2>(
        segment_segment_distance({solid.point(edge[0]), solid.point(edge[1])}, segment));
  }
  return *segment_triangle_intersection(segment, solid.triangle(path.facet)).result;
}

// The tetrahedra that hold the crossed element.
std::vector<index_t> tetrahedra_holding(const TetrahedralSolid<3>& solid, const SolidPath& path) {
  std::vector<index_t> tetrahedra;
  if (path.is_vertex()) {
    for (const PolyhedronVertex& around : solid.polyhedra_around_vertex(path.vertex)) {
      tetrahedra.push_back(around.polyhedron_id);
    }
  } else if (path.is_edge()) {
    for (const index_t t : solid.polyhedra_around_edge(
             solid.polyhedron_facet_edge_vertices({path.facet, path.get_edge_index()}))) {
      tetrahedra.push_back(t);
    }
  } else {
    tetrahedra.push_back(path.facet.polyhedron_id);
    if (const std::optional<index_t> across = solid.polyhedron_adjacent(path.facet)) {
      tetrahedra.push_back(*across);
    }
  }
  std::sort(tetrahedra.begin(), tetrahedra.end());
  return tetrahedra;
}

void expect_walk_follows_segment(const TetrahedralSolid<3>& solid, index_t begin, index_t end,
                                 const std::vector<SolidPath>& path) {
  ASSERT_GE(path.size(), 2u);
  EXPECT_EQ(path.front().vertex, begin);
  EXPECT_FALSE(path.front().is_facet_vertex());
  EXPECT_EQ(path.back().vertex, end);
  const Segment<3> segment{solid.point(begin), solid.point(end)};
  double previous_parameter = 0;
  for (std::size_t i = 0; i < path.size(); ++i) {
    SCOPED_TRACE(absl::StrCat("crossing ", i));
    EXPECT_TRUE(path[i].is_vertex() || path[i].is_edge() || path[i].is_facet());
    const Point<3> point = crossing_point(solid, path[i], segment);
    EXPECT_LE(point_segment_distance(point, segment), 1e-12);
    const double parameter = parameter_of(point, segment.vertex(0), segment.vertex(1));
    if (i > 0) {
      EXPECT_GT(parameter, previous_parameter - 1e-12);
      std::vector<index_t> shared;
      const std::vector<index_t> before = tetrahedra_holding(solid, path[i - 1]);
      const std::vector<index_t> here = tetrahedra_holding(solid, path[i]);
      std::set_intersection(before.begin(), before.end(), here.begin(), here.end(),
                            std::back_inserter(shared));
      EXPECT_FALSE(shared.empty()) << "consecutive crossings share no tetrahedron";
    }
    previous_parameter = parameter;
  }
  EXPECT_NEAR(previous_parameter, 1, 1e-12);
}

// Whether the open segment between the points' footprints enters the L-shape's notch
// (x > 0.5 and y > 0.5) by more than `margin`, or stays out of it by more than `margin`.
enum class NotchCrossing { enters, stays_out, grazes };

NotchCrossing notch_crossing(const Point<3>& a, const Point<3>& b, double margin) {
  if (test::notch_overlap(a, b, 0.5 + margin) > 0) {
    return NotchCrossing::enters;
  }
  return test::notch_overlap(a, b, 0.5 - margin) <= 0 ? NotchCrossing::stays_out
                                                      : NotchCrossing::grazes;
}

struct MeshCase {
  const char* mesh;
  unsigned seed;
  int pairs;
};

class SolidPathFinderOnRealMeshes : public testing::TestWithParam<MeshCase> {};

TEST_P(SolidPathFinderOnRealMeshes, RandomPairsFollowTheSegmentOrLeaveThroughTheNotch) {
  const MeshCase& mesh = GetParam();
  TetrahedralSolid<3> solid;
  test::load_test_solid(mesh.mesh, solid);
  const bool lshape = std::string_view{mesh.mesh}.substr(0, 6) == "lshape";
  std::mt19937 random{mesh.seed};
  std::uniform_int_distribution<index_t> vertex(0, solid.nb_vertices() - 1);
  int walked = 0;
  int refused = 0;
  for (int pair = 0; pair < mesh.pairs; ++pair) {
    const index_t begin = vertex(random);
    const index_t end = vertex(random);
    SCOPED_TRACE(absl::StrCat("seed=", mesh.seed, " pair=", pair, " ", begin, "->", end));
    NotchCrossing notch = NotchCrossing::stays_out;
    if (lshape) {
      notch = notch_crossing(solid.point(begin), solid.point(end), 1e-9);
    }
    if (notch == NotchCrossing::grazes) {
      continue;
    }
    const std::optional<std::vector<SolidPath>> path = SolidPathFinder{solid, begin, end}.find_path();
    if (notch == NotchCrossing::enters) {
      EXPECT_EQ(path, std::nullopt);
      ++refused;
      continue;
    }
    ASSERT_TRUE(path.has_value());
    if (begin == end) {
      EXPECT_EQ(path->size(), 1u);
      continue;
    }
    expect_walk_follows_segment(solid, begin, end, *path);
    ++walked;
  }
  EXPECT_GT(walked, mesh.pairs / 2);
  if (lshape) {
    EXPECT_GT(refused, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Meshes, SolidPathFinderOnRealMeshes,
                         testing::Values(MeshCase{"cube_1e3", 11, 400},
                                         MeshCase{"cube_1e4", 12, 300},
                                         MeshCase{"lshape_1e3", 13, 400},
                                         MeshCase{"lshape_1e4", 14, 300}),
                         [](const auto& info) { return std::string{info.param.mesh}; });

}  // namespace
}  // namespace talvo
