// Swap along path on the real meshes: one facet swap between two apexes, segments already along
// edges, segments that leave the solid or graze its border, refused swaps that would undo
// earlier ones, seeded random pairs, and the argument checks. After every call the solid is
// consistent and keeps its volume.
#include "talvo/cutter_solid/swap_along_path.h"

#include <algorithm>
#include <any>
#include <array>
#include <optional>
#include <random>
#include <vector>

#include <absl/strings/str_cat.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "swap_along_test_support.h"
#include "talvo/cutter_solid/cutter_solid_exception.h"
#include "talvo/cutter_solid/solid_path_finder.h"
#include "talvo/geometry/distances.h"
#include "talvo/modifier_solid/one_ring.h"
#include "talvo/modifier_solid/validity.h"

namespace talvo {
namespace {

using ::testing::SizeIs;

std::array<index_t, 2> apexes_of(const TetrahedralSolid<3>& solid, const PolyhedronFacet& facet) {
  const PolyhedronFacet other = solid.polyhedron_adjacent_facet(facet).value();
  return {{solid.polyhedron_vertex({facet.polyhedron_id, facet.facet_id}),
           solid.polyhedron_vertex({other.polyhedron_id, other.facet_id})}};
}

// The chain runs from begin to end through active edges whose vertices lie on the segment.
void expect_chain_along_segment(const TetrahedralSolidModifier& modifier,
                                const std::vector<PolyhedronFacetEdge>& edges, index_t begin,
                                index_t end) {
  const TetrahedralSolid<3>& solid = modifier.solid();
  const Segment<3> segment{solid.point(begin), solid.point(end)};
  index_t at = begin;
  for (const PolyhedronFacetEdge& edge : edges) {
    EXPECT_TRUE(modifier.is_tetrahedron_active(edge.polyhedron_facet.polyhedron_id));
    const std::array<index_t, 2> vertices = solid.polyhedron_facet_edge_vertices(edge);
    ASSERT_TRUE(vertices[0] == at || vertices[1] == at) << "the chain breaks at " << at;
    at = vertices[0] == at ? vertices[1] : vertices[0];
    EXPECT_LE(point_segment_distance(solid.point(at), segment), 1e-6) << at;
  }
  EXPECT_EQ(at, end);
}

TEST(SwapAlongPath, ApexesAcrossAnInnerFacetAreJoinedByOneFacetSwap) {
  auto mesh = test::real_mesh("cube_1e3");
  const TetrahedralSolid<3>& solid = mesh->solid;
  TetrahedralSolidModifier modifier{solid, mesh->builder};
  const double volume = test::total_volume(solid);
  const PolyhedronFacet facet = test::first_swappable_facet(solid);
  const index_t other = solid.polyhedron_adjacent_facet(facet)->polyhedron_id;
  const auto [begin, end] = apexes_of(solid, facet);

  const SwapAlongPathInfo info = swap_along_path(solid, modifier, begin, end);

  ASSERT_TRUE(info.path_edges);
  ASSERT_THAT(*info.path_edges, SizeIs(1));
  expect_chain_along_segment(modifier, *info.path_edges, begin, end);
  ASSERT_THAT(info.facets, SizeIs(12));
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(info.facets[i].second.front(), (PolyhedronFacet{NO_ID, NO_LID}));
    EXPECT_NE(info.facets[6 + i].second.front(), (PolyhedronFacet{NO_ID, NO_LID}));
  }
  ASSERT_THAT(info.tetrahedra, SizeIs(3));
  for (const auto& [tetrahedron, sources] : info.tetrahedra) {
    EXPECT_THAT(sources, ::testing::ElementsAre(facet.polyhedron_id, other));
  }
  test::expect_call_kept_solid(modifier, info, volume);
  test::expect_consistent_after_clean(modifier);
}

struct AlongEdgesCase {
  const char* name;
  Point<3> begin;
  Point<3> end;
  std::size_t nb_edges;
};

// A mesh edge, and a side of the cube through the eight border edges along it.
TEST(SwapAlongPath, SegmentAlongEdgesNeedsNoSwap) {
  auto mesh = test::real_mesh("cube_1e3");
  const TetrahedralSolid<3>& solid = mesh->solid;
  TetrahedralSolidModifier modifier{solid, mesh->builder};
  const double volume = test::total_volume(solid);
  const auto tetrahedron = solid.polyhedron_vertices(0);
  const std::vector<AlongEdgesCase> cases{
      {"one edge", solid.point(tetrahedron[0]), solid.point(tetrahedron[1]), 1},
      {"cube side", Point<3>{{0, 0, 0}}, Point<3>{{1, 0, 0}}, 8}};
  for (const AlongEdgesCase& along : cases) {
    SCOPED_TRACE(along.name);
    const index_t begin = test::vertex_at(solid, along.begin);
    const index_t end = test::vertex_at(solid, along.end);

    const SwapAlongPathInfo info = swap_along_path(solid, modifier, begin, end);

    ASSERT_TRUE(info.path_edges);
    EXPECT_THAT(*info.path_edges, SizeIs(along.nb_edges));
    expect_chain_along_segment(modifier, *info.path_edges, begin, end);
    EXPECT_TRUE(info.edges.empty() && info.facets.empty() && info.tetrahedra.empty());
    test::expect_consistent_with_volume(modifier, volume);
  }
}

// Through the notch of the L: the walk leaves the solid, nothing is swapped.
TEST(SwapAlongPath, SegmentLeavingTheSolidStopsWithoutSwap) {
  auto mesh = test::real_mesh("lshape_1e3");
  const TetrahedralSolid<3>& solid = mesh->solid;
  TetrahedralSolidModifier modifier{solid, mesh->builder};
  const double volume = test::total_volume(solid);

  const SwapAlongPathInfo info =
      swap_along_path(solid, modifier, test::vertex_at(solid, Point<3>{{1, 0.25, 0}}),
                      test::vertex_at(solid, Point<3>{{0.25, 1, 1}}));

  EXPECT_FALSE(info.path_edges);
  EXPECT_TRUE(info.facets.empty() && info.tetrahedra.empty());
  EXPECT_EQ(test::active_tetrahedra(modifier).size(), solid.nb_polyhedra());
  test::expect_consistent_with_volume(modifier, volume);
}

// Along the line x + y = 1, which grazes the re-entrant edge of the L between its vertices at
// z = 0.5 and z = 0.625: the crossings beyond that border edge are swapped first, then the walk
// stops there, unset; the swaps made stay made and the solid stays whole.
TEST(SwapAlongPath, SegmentGrazingABorderEdgeStopsThere) {
  auto mesh = test::real_mesh("lshape_1e3");
  const TetrahedralSolid<3>& solid = mesh->solid;
  TetrahedralSolidModifier modifier{solid, mesh->builder};
  const double volume = test::total_volume(solid);
  const index_t begin = test::vertex_at(solid, Point<3>{{1, 0, 0.5}});
  const index_t end = test::vertex_at(solid, Point<3>{{0, 1, 0.625}});
  const std::vector<SolidPath> before = SolidPathFinder{solid, begin, end}.find_path().value();
  ASSERT_TRUE(std::any_of(before.begin(), before.end(), [&](const SolidPath& path) {
    return path.is_edge() && solid.is_edge_on_border(solid.polyhedron_facet_edge_vertices(
                                 {path.facet, path.get_edge_index()}));
  }));

  const SwapAlongPathInfo info = swap_along_path(solid, modifier, begin, end);

  EXPECT_FALSE(info.path_edges);
  test::expect_call_kept_solid(modifier, info, volume);
}

// After a facet swap has created the edge between the apexes, swapping that edge back from any
// ring vertex would recreate the swapped facet: every apex is refused although each is valid.
TEST(SwapAlongPath, SwapThatWouldUndoAnEarlierOneIsRefused) {
  auto mesh = test::real_mesh("cube_1e3");
  const TetrahedralSolid<3>& solid = mesh->solid;
  TetrahedralSolidModifier modifier{solid, mesh->builder};
  const PolyhedronFacet facet = test::first_swappable_facet(solid);
  const auto apexes = apexes_of(solid, facet);
  internal::SolidSwapAlongPath swapper{solid, modifier, apexes[0], apexes[1]};
  ASSERT_FALSE(swapper.is_swap_facet_forbidden(facet));
  ASSERT_TRUE(swapper.try_swap_facet(facet));
  EXPECT_FALSE(swapper.try_swap_facet(facet)) << "a replaced tetrahedron is skipped";

  const PolyhedronFacetEdge created = solid.polyhedron_facet_edge_from_vertices(apexes).value();
  const EdgeOneRing ring = internal::one_ring_vertices(
      solid, apexes, solid.polyhedra_around_edge(created));
  ASSERT_THAT(ring.vertices, SizeIs(3));
  for (const index_t apex : ring.vertices) {
    EXPECT_TRUE(is_swap_edge_valid(solid, created, apex));
    EXPECT_TRUE(swapper.is_swap_edge_forbidden(created, apex, ring.vertices, ring.closed));
  }
  EXPECT_FALSE(swapper.swap_edge_apex(created));
  EXPECT_FALSE(swapper.try_swap_edge(created));
  test::expect_active_consistent(modifier);
}

// Vertex pairs a few edges apart: some become joined by a chain of edges, others cannot.
TEST(SwapAlongPath, SeededRandomPairs) {
  constexpr unsigned seed = 17;
  SCOPED_TRACE(absl::StrCat("seed ", seed));
  std::mt19937 random{seed};
  auto mesh = test::real_mesh("cube_1e3");
  const TetrahedralSolid<3>& solid = mesh->solid;
  TetrahedralSolidModifier modifier{solid, mesh->builder};
  const double volume = test::total_volume(solid);
  int nb_joined = 0;
  int nb_failed = 0;
  for (int call = 0; call < 40; ++call) {
    const index_t begin =
        std::uniform_int_distribution<index_t>{0, solid.nb_vertices() - 1}(random);
    index_t end = begin;
    for (int step = 0; step < 2 + call % 4; ++step) {
      const auto around = solid.vertices_around_vertex(end);
      end = around[std::uniform_int_distribution<std::size_t>{0, around.size() - 1}(random)];
    }
    if (end == begin) {
      continue;
    }
    SCOPED_TRACE(absl::StrCat("call ", call, ": ", begin, " to ", end));
    const SwapAlongPathInfo info = swap_along_path(solid, modifier, begin, end);
    if (info.path_edges) {
      ++nb_joined;
      expect_chain_along_segment(modifier, *info.path_edges, begin, end);
    } else {
      ++nb_failed;
    }
    test::expect_call_kept_solid(modifier, info, volume);
  }
  EXPECT_GT(nb_joined, 0);
  EXPECT_GT(nb_failed, 0);
  test::expect_consistent_after_clean(modifier);
}

TEST(SwapAlongPath, BadArgumentsThrowBeforeAnyChange) {
  auto mesh = test::real_mesh("cube_1e3");
  auto other = test::real_mesh("cube_1e3");
  const TetrahedralSolid<3>& solid = mesh->solid;
  TetrahedralSolidModifier modifier{solid, mesh->builder};
  TetrahedralSolidModifier other_modifier{other->solid, other->builder};
  const index_t nb_vertices = solid.nb_vertices();
  struct BadCall {
    TetrahedralSolidModifier* modifier;
    index_t begin;
    index_t end;
    const char* message;
  };
  const std::vector<BadCall> calls{
      {&modifier, 3, 3, "[swap_along_path] Begin and end vertex indices should be different"},
      {&modifier, 3, nb_vertices,
       "[SolidSwapAlongPath] Given vertex should be a vertex of given solid"},
      {&modifier, NO_ID, NO_ID,
       "[SolidSwapAlongPath] Given vertex should be a vertex of given solid"},
      {&other_modifier, 3, 7,
       "[SolidSwapAlongPath] Given modifier should be built on given solid"}};
  for (const BadCall& call : calls) {
    SCOPED_TRACE(call.message);
    test::expect_data_error(
        [&] { swap_along_path(solid, *call.modifier, call.begin, call.end); }, call.message);
  }
  EXPECT_EQ(solid.nb_polyhedra(), test::active_tetrahedra(modifier).size());
  EXPECT_EQ(other->solid.nb_polyhedra(), test::active_tetrahedra(other_modifier).size());
}

}  // namespace
}  // namespace talvo
