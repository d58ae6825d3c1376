// Cut points of a walk: intersections, snapping to vertices, merged repeats, loop removal, the
// plane variant and the bounded bisections.
#include "talvo/cutter_solid/determine_cuts.h"

#include <absl/strings/str_cat.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>
#include <vector>

#include "support/mesh_fixtures.h"
#include "talvo/cutter_solid/cutter_solid_exception.h"
#include "talvo/cutter_solid/solid_path_finder.h"
#include "talvo/geometry/distances.h"
#include "talvo/modifier_solid/snapping_detection.h"

namespace talvo {
namespace {

using testing::ElementsAre;
using testing::StrEq;
using testing::ThrowsMessage;

std::vector<index_t> vertices_of(const std::vector<GeometricSolidPath>& cuts) {
  std::vector<index_t> vertices;
  for (const GeometricSolidPath& cut : cuts) {
    vertices.push_back(cut.path.vertex);
  }
  return vertices;
}

std::vector<SolidPath> plain_vertices(std::initializer_list<index_t> vertices) {
  std::vector<SolidPath> paths;
  for (const index_t v : vertices) {
    paths.emplace_back(v);
  }
  return paths;
}

// The facet crossing of facet {vertices} of `polyhedron`'s own tetrahedron, or the edge crossing
// of the edge {a, b} within that facet.
SolidPath facet_crossing(const TetrahedralSolid<3>& solid, std::array<index_t, 3> vertices,
                         index_t polyhedron) {
  return SolidPath{solid, *solid.polyhedron_facet_from_vertices(vertices, polyhedron),
                   POSITION::inside};
}

SolidPath edge_crossing(const TetrahedralSolid<3>& solid, std::array<index_t, 3> facet_vertices,
                        index_t polyhedron, std::array<index_t, 2> edge) {
  const PolyhedronFacet facet = *solid.polyhedron_facet_from_vertices(facet_vertices, polyhedron);
  for (local_index_t e = 0; e < 3; ++e) {
    const std::array<index_t, 2> here = solid.polyhedron_facet_edge_vertices({facet, e});
    if ((here[0] == edge[0] && here[1] == edge[1]) || (here[0] == edge[1] && here[1] == edge[0])) {
      return SolidPath{solid, facet, SolidPath::EDGE_POSITION[e]};
    }
  }
  ADD_FAILURE() << "edge not in facet";
  return SolidPath{NO_ID};
}

TEST(DetermineCuts, OneAndTwoVertexPathsKeepTheirPoints) {
  TetrahedralSolid<3> solid;
  test::build_two_tetrahedra(solid);
  const std::vector<GeometricSolidPath> one = determine_cuts(solid, plain_vertices({2}));
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].point, solid.point(2));
  const std::vector<GeometricSolidPath> two = determine_cuts(solid, plain_vertices({0, 3}));
  EXPECT_THAT(vertices_of(two), ElementsAre(0, 3));
  EXPECT_EQ(two[1].point, solid.point(3));
}

TEST(DetermineCuts, FacetAndEdgeCrossingsGetTheirIntersectionPoints) {
  TetrahedralSolid<3> solid;
  test::build_two_tetrahedra(solid);
  const std::vector<SolidPath> walk = *SolidPathFinder{solid, 0, 4}.find_path();
  const std::vector<GeometricSolidPath> cuts = determine_cuts(solid, walk);
  ASSERT_EQ(cuts.size(), 3u);
  EXPECT_TRUE(cuts[1].path.is_facet());
  EXPECT_TRUE(cuts[1].point.inexact_equal(Point<3>{{1.0 / 3, 1.0 / 3, 1.0 / 3}}));

  TetrahedralSolid<3> octahedron;
  test::build_four_around_edge(octahedron);
  const std::vector<GeometricSolidPath> across =
      determine_cuts(octahedron, *SolidPathFinder{octahedron, 2, 4}.find_path());
  ASSERT_EQ(across.size(), 3u);
  EXPECT_TRUE(across[1].path.is_edge());
  EXPECT_LE(point_point_distance(across[1].point, Point<3>{{0, 0, 0}}), 1e-15);
}

// 4 sits so that the segment from the origin meets facet {1, 2, 3} 1e-7 away from vertex 1.
TEST(DetermineCuts, CrossingNearAVertexSnapsToIt) {
  TetrahedralSolid<3> solid;
  test::build_solid({Point<3>{{0, 0, 0}}, Point<3>{{1, 0, 0}}, Point<3>{{0, 1, 0}},
                     Point<3>{{0, 0, 1}}, Point<3>{{2, 2e-7, 2e-7}}},
                    {{0, 1, 2, 3}, {1, 2, 3, 4}}, solid);
  const std::vector<SolidPath> walk = *SolidPathFinder{solid, 0, 4}.find_path();
  ASSERT_EQ(walk.size(), 3u);
  ASSERT_TRUE(walk[1].is_facet());
  const std::vector<GeometricSolidPath> cuts = determine_cuts(solid, walk);
  EXPECT_THAT(vertices_of(cuts), ElementsAre(0, 1, 4));
  EXPECT_FALSE(cuts[1].path.is_facet_vertex());
  EXPECT_EQ(cuts[1].point, solid.point(1));

  // Snapped onto the vertex before it, the crossing disappears.
  std::vector<SolidPath> after_vertex{SolidPath{0}, SolidPath{1}, walk[1], SolidPath{4}};
  EXPECT_THAT(vertices_of(determine_cuts(solid, after_vertex)), ElementsAre(0, 1, 4));
}

// Six tetrahedra around the vertical edge 0-1 (0 at z = -1, 1 at z = 1) through the hexagon
// 2..7 of unit radius, with 5 (opposite 2) moved by `offset` along y: the segment from 2 to 5
// passes beside the edge at about offset / (2 sqrt 3) through the facets towards 3 and 4.
void build_hexagon_around_edge(double offset, TetrahedralSolid<3>& solid) {
  std::vector<Point<3>> points{Point<3>{{0, 0, -1}}, Point<3>{{0, 0, 1}}};
  std::vector<std::array<index_t, 4>> tetrahedra;
  for (index_t k = 0; k < 6; ++k) {
    const double angle = k * M_PI / 3;
    points.push_back(Point<3>{{std::cos(angle), std::sin(angle) + (k == 3 ? offset : 0), 0}});
    tetrahedra.push_back({0, 1, 2 + k, 2 + (k + 1) % 6});
  }
  test::build_solid(points, tetrahedra, solid);
}

// A crossing through an edge up to rounding is the edge's; the facet crossings around it merge
// into that one entry, at a point of the edge. A crossing farther out stays a facet crossing.
TEST(DetermineCuts, FacetCrossingsThroughAnEdgeBecomeItsCrossing) {
  struct Case {
    double offset;
    bool through_edge;
  };
  for (const Case& c : {Case{1e-9, true}, Case{2e-15, true}, Case{1e-5, false}}) {
    SCOPED_TRACE(absl::StrCat("offset ", c.offset));
    TetrahedralSolid<3> solid;
    build_hexagon_around_edge(c.offset, solid);
    const std::vector<SolidPath> walk = *SolidPathFinder{solid, 2, 5}.find_path();
    ASSERT_EQ(walk.size(), 4u);
    ASSERT_TRUE(walk[1].is_facet() && walk[2].is_facet());
    const std::vector<GeometricSolidPath> cuts = determine_cuts(solid, walk);
    const Segment<3> edge{solid.point(0), solid.point(1)};
    const Segment<3> segment{solid.point(2), solid.point(5)};
    if (!c.through_edge) {
      ASSERT_EQ(cuts.size(), 4u);
      EXPECT_TRUE(cuts[1].path.is_facet() && cuts[2].path.is_facet());
      continue;
    }
    ASSERT_EQ(cuts.size(), 3u);
    ASSERT_TRUE(cuts[1].path.is_edge());
    const std::array<index_t, 2> vertices = solid.polyhedron_facet_edge_vertices(
        {cuts[1].path.facet, cuts[1].path.get_edge_index()});
    EXPECT_THAT(std::set<index_t>(vertices.begin(), vertices.end()), ElementsAre(0, 1));
    EXPECT_LE(point_segment_distance(cuts[1].point, edge), 1e-15);
    EXPECT_LE(point_segment_distance(cuts[1].point, segment), c.offset);
  }
}

TEST(DetermineCuts, RepeatedElementsAndLoops) {
  TetrahedralSolid<3> solid;
  test::build_four_around_edge(solid);
  // The same mesh edge 0-1 reached through two tetrahedra: one entry.
  const std::vector<SolidPath> twice{SolidPath{2}, edge_crossing(solid, {0, 1, 3}, 0, {0, 1}),
                                     edge_crossing(solid, {0, 1, 5}, 2, {1, 0}), SolidPath{4}};
  EXPECT_EQ(determine_cuts(solid, twice).size(), 3u);

  // A B C B D becomes A B D, the later B surviving.
  const std::vector<GeometricSolidPath> loop = determine_cuts(solid, plain_vertices({2, 3, 0, 3, 4}));
  EXPECT_THAT(vertices_of(loop), ElementsAre(2, 3, 4));

  // A facet crossing seen from both sides is one element too.
  const SolidPath here = facet_crossing(solid, {0, 1, 3}, 0);
  const SolidPath there{solid, *solid.polyhedron_adjacent_facet(here.facet), POSITION::inside};
  EXPECT_EQ(determine_cuts(solid, {SolidPath{2}, here, there, SolidPath{4}}).size(), 3u);
}

// A path that closes on its first element is kept as given, even the loop marked before its end.
TEST(DetermineCuts, ClosedPathKeepsEveryEntry) {
  TetrahedralSolid<3> solid;
  test::build_four_around_edge(solid);
  EXPECT_THAT(vertices_of(determine_cuts(solid, plain_vertices({2, 3, 0, 3, 2}))),
              ElementsAre(2, 3, 0, 3, 2));
}

TEST(DetermineCuts, PlaneVariant) {
  TetrahedralSolid<3> solid;
  test::build_four_around_edge(solid);
  const Plane half_height{Vector<3>{{0, 0, 1}}, Point<3>{{0, 0, 0.5}}};
  const SolidPath vertical = edge_crossing(solid, {0, 1, 3}, 0, {0, 1});
  const std::vector<GeometricSolidPath> cuts =
      determine_cuts(solid, half_height, {SolidPath{2}, vertical});
  ASSERT_EQ(cuts.size(), 2u);
  EXPECT_LE(point_point_distance(cuts[1].point, Point<3>{{0, 0, 0.5}}), 1e-15);

  // Edge 2-3 lies in z = 0: parallel to the plane z = 1e-7, its first end is taken.
  const Plane just_above{Vector<3>{{0, 0, 1}}, Point<3>{{0, 0, 1e-7}}};
  const SolidPath flat = edge_crossing(solid, {0, 2, 3}, 0, {2, 3});
  const std::array<index_t, 2> flat_vertices =
      solid.polyhedron_facet_edge_vertices({flat.facet, flat.get_edge_index()});
  const std::vector<GeometricSolidPath> near =
      determine_cuts(solid, just_above, {SolidPath{0}, flat});
  EXPECT_EQ(near[1].point, solid.point(flat_vertices[0]));

  // Parallel and far: the bisection never gets close and gives up.
  const Plane far{Vector<3>{{0, 0, 1}}, Point<3>{{0, 0, 0.25}}};
  EXPECT_THAT([&] { determine_cuts(solid, far, {SolidPath{0}, flat}); },
              ThrowsMessage<TalvoCommonCutterSolidException>(
                  StrEq("[SolidDetermineCutsPlaneImpl::parallel_edge_intersection] Too much steps "
                        "before finding result in dichotomic algorithm")));

  EXPECT_THAT([&] { determine_cuts(solid, half_height, {SolidPath{2}, facet_crossing(solid, {0, 1, 3}, 0)}); },
              ThrowsMessage<TalvoCommonCutterSolidException>(
                  StrEq("[SolidDetermineCutsPlaneImpl::facet_intersection] Should not try to get "
                        "an intersection between a Solid facet and the Plane")));
}

// A caller's facet crossing that the segment runs parallel to, one unit away: the bisection towards
// the end never gets within the tolerance and gives up.
TEST(DetermineCuts, SegmentBisectionIsCapped) {
  TetrahedralSolid<3> solid;
  test::build_two_tetrahedra(solid);
  const std::vector<SolidPath> paths{SolidPath{1}, facet_crossing(solid, {0, 2, 3}, 0),
                                     SolidPath{4}};
  EXPECT_THAT([&] { determine_cuts(solid, paths); },
              ThrowsMessage<TalvoCommonCutterSolidException>(
                  StrEq("[SolidDetermineCutsSegmentImpl::parallel_facet_intersection] Too much "
                        "steps before finding result in dichotomic algorithm")));
}

TEST(DetermineCuts, RefusesPathsWithoutVertexEnds) {
  TetrahedralSolid<3> solid;
  test::build_four_around_edge(solid);
  const SolidPath vertical = edge_crossing(solid, {0, 1, 3}, 0, {0, 1});
  EXPECT_THAT([&] { determine_cuts(solid, {vertical, SolidPath{4}}); },
              ThrowsMessage<TalvoCommonCutterSolidException>(StrEq(
                  "[determine_cuts] First and last crossings of the path should be vertices")));
  EXPECT_THAT([&] { determine_cuts(solid, std::vector<SolidPath>{}); },
              ThrowsMessage<TalvoCommonCutterSolidException>(
                  StrEq("[determine_cuts] Given path is empty")));
  const SolidPath parallel{solid, {0, 0}, POSITION::parallel};
  EXPECT_THAT([&] { determine_cuts(solid, {SolidPath{2}, parallel, SolidPath{4}}); },
              ThrowsMessage<TalvoCommonCutterSolidException>(
                  StrEq("[SolidDetermineCutsImpl::snap_path] Missed configuration")));
}

// On real walks every cut point lies on the segment, and only vertex entries sit on vertices.
TEST(DetermineCuts, RealWalksGivePointsOnTheSegment) {
  TetrahedralSolid<3> solid;
  test::load_test_solid("cube_1e3", solid);
  std::mt19937 random{21};
  std::uniform_int_distribution<index_t> vertex(0, solid.nb_vertices() - 1);
  for (int pair = 0; pair < 200; ++pair) {
    const index_t begin = vertex(random);
    const index_t end = vertex(random);
    SCOPED_TRACE(absl::StrCat("pair ", pair, ": ", begin, "->", end));
    const std::vector<SolidPath> walk = *SolidPathFinder{solid, begin, end}.find_path();
    const std::vector<GeometricSolidPath> cuts = determine_cuts(solid, walk);
    ASSERT_FALSE(cuts.empty());
    EXPECT_EQ(cuts.front().path.vertex, begin);
    EXPECT_EQ(cuts.back().path.vertex, end);
    const Segment<3> segment{solid.point(begin), solid.point(end)};
    for (const GeometricSolidPath& cut : cuts) {
      EXPECT_LE(point_segment_distance(cut.point, segment), 1e-9);
      if (!cut.path.is_vertex()) {
        EXPECT_EQ(detail::snapping_detection<3>(solid, cut.path.facet, cut.point), std::nullopt);
      }
    }
  }
}

}  // namespace
}  // namespace talvo
