// Swap along patch on the real meshes: a patch that is an inner facet, seen from both sides; a
// patch whose opposite edge the triangle cuts inside; patches that cannot be tiled; refused swaps
// that would bring back a swapped edge; seeded random patches; the argument checks and the
// copies of the caller's cycle and triangle. After every call the solid is consistent and keeps
// its volume.
#include "talvo/cutter_solid/swap_along_patch.h"

#include <algorithm>
#include <any>
#include <array>
#include <memory>
#include <optional>
#include <random>
#include <vector>

#include <absl/strings/str_cat.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "swap_along_test_support.h"
#include "talvo/cutter_solid/cutter_solid_exception.h"
#include "talvo/geometry/distances.h"
#include "talvo/geometry/measures.h"
#include "talvo/modifier_solid/one_ring.h"
#include "talvo/modifier_solid/validity.h"

namespace talvo {
namespace {

using ::testing::SizeIs;
using ::testing::UnorderedElementsAreArray;

OwnerTriangle<3> triangle_of(const TetrahedralSolid<3>& solid,
                             const std::array<index_t, 3>& vertices) {
  return {solid.point(vertices[0]), solid.point(vertices[1]), solid.point(vertices[2])};
}

std::array<index_t, 3> facet_vertices(const TetrahedralSolid<3>& solid,
                                      const PolyhedronFacet& facet) {
  const auto vertices = solid.polyhedron_facet_vertices(facet);
  return {{vertices[0], vertices[1], vertices[2]}};
}

// The facets tile the triangle: active, their vertices on it, their normals along its normal,
// and their areas adding up to its area.
void expect_facets_tile_triangle(const TetrahedralSolidModifier& modifier,
                                 const std::vector<PolyhedronFacet>& facets,
                                 const Triangle<3>& triangle) {
  const TetrahedralSolid<3>& solid = modifier.solid();
  double area = 0;
  for (const PolyhedronFacet& facet : facets) {
    EXPECT_TRUE(modifier.is_tetrahedron_active(facet.polyhedron_id));
    for (const index_t vertex : solid.polyhedron_facet_vertices(facet)) {
      EXPECT_LE(point_triangle_distance(solid.point(vertex), triangle), 1e-6);
    }
    EXPECT_GT(solid.polyhedron_facet_normal(facet)->dot(*triangle.normal()), 0);
    area += triangle_area(solid.triangle(facet));
  }
  EXPECT_NEAR(area, triangle_area(triangle), 1e-9 * area);
}

// Facet (t, f) as the patch: no swap, and the facet whose normal agrees with the triangle's is
// reported, the one of the other tetrahedron when the triangle is reversed.
TEST(SwapAlongPatch, ExistingInnerFacetIsReportedFromTheSideOfTheNormal) {
  auto mesh = test::real_mesh("cube_1e3");
  const TetrahedralSolid<3>& solid = mesh->solid;
  TetrahedralSolidModifier modifier{solid, mesh->builder};
  const double volume = test::total_volume(solid);
  const PolyhedronFacet facet{100, 2};
  ASSERT_FALSE(solid.is_polyhedron_facet_on_border(facet));
  const PolyhedronFacet other = solid.polyhedron_adjacent_facet(facet).value();
  const std::array<index_t, 3> v = facet_vertices(solid, facet);
  const std::vector<std::pair<std::array<index_t, 3>, PolyhedronFacet>> sides{
      {{{v[0], v[1], v[2]}}, facet}, {{{v[0], v[2], v[1]}}, other}};
  for (const auto& [cycle, expected] : sides) {
    const OwnerTriangle<3> triangle = triangle_of(solid, cycle);

    const SwapAlongPatchInfo info = swap_along_patch(solid, modifier, cycle, triangle);

    ASSERT_TRUE(info.patch_facets);
    EXPECT_THAT(*info.patch_facets, ::testing::ElementsAre(expected));
    EXPECT_TRUE(info.edges.empty() && info.facets.empty() && info.tetrahedra.empty());
    test::expect_consistent_with_volume(modifier, volume);
  }
}

// After a 2-3 swap of an inner facet, the facet's triangle cuts the new edge between the apexes
// strictly inside: the patch swaps that edge and gets its facet back, in a second pass.
TEST(SwapAlongPatch, OppositeEdgeCutInsideIsSwappedAway) {
  auto mesh = test::real_mesh("cube_1e3");
  const TetrahedralSolid<3>& solid = mesh->solid;
  TetrahedralSolidModifier modifier{solid, mesh->builder};
  const double volume = test::total_volume(solid);
  const PolyhedronFacet facet = test::first_swappable_facet(solid);
  const std::array<index_t, 3> cycle = facet_vertices(solid, facet);
  const SwapFacetInfo flip = modifier.swap_facet(facet);
  const OwnerTriangle<3> triangle = triangle_of(solid, cycle);

  const SwapAlongPatchInfo info = swap_along_patch(solid, modifier, cycle, triangle);

  ASSERT_THAT(info.tetrahedra, SizeIs(2));
  for (const auto& [tetrahedron, sources] : info.tetrahedra) {
    EXPECT_THAT(sources, UnorderedElementsAreArray(flip.new_tetrahedra));
  }
  test::expect_mappings_name_the_swaps(modifier, info);
  ASSERT_TRUE(info.patch_facets);
  ASSERT_THAT(*info.patch_facets, SizeIs(1));
  EXPECT_THAT(facet_vertices(solid, info.patch_facets->front()),
              ::testing::UnorderedElementsAreArray(cycle));
  expect_facets_tile_triangle(modifier, *info.patch_facets, triangle);
  test::expect_consistent_with_volume(modifier, volume);
  test::expect_consistent_after_clean(modifier);
}

// A patch whose triangles do not close up is not reported: here corners of the cube joined by no
// edge, around which nothing is found.
TEST(SwapAlongPatch, PatchThatIsNotTiledLeavesPatchFacetsUnset) {
  auto mesh = test::real_mesh("cube_1e3");
  const TetrahedralSolid<3>& solid = mesh->solid;
  TetrahedralSolidModifier modifier{solid, mesh->builder};
  const double volume = test::total_volume(solid);
  const std::array<index_t, 3> corners{{test::vertex_at(solid, Point<3>{{0, 0, 0}}),
                                        test::vertex_at(solid, Point<3>{{1, 1, 0}}),
                                        test::vertex_at(solid, Point<3>{{0, 1, 1}})}};

  const SwapAlongPatchInfo info =
      swap_along_patch(solid, modifier, corners, triangle_of(solid, corners));

  EXPECT_FALSE(info.patch_facets);
  EXPECT_TRUE(info.tetrahedra.empty());
  test::expect_consistent_with_volume(modifier, volume);
}

// Swapping the inner edge 0-1 of the octahedron from a ring vertex creates the diagonal of the
// square 2-3-4-5 from it; swapping that diagonal from 0 or from 1 would create 0-1 again: those
// apexes are refused, the two others are not.
TEST(SwapAlongPatch, SwappedEdgeIsNeverCreatedAgain) {
  TetrahedralSolid<3> solid;
  test::build_four_around_edge(solid);
  TetrahedralSolidBuilder<3> builder{solid};
  TetrahedralSolidModifier modifier{solid, builder};
  const OwnerTriangle<3> triangle = triangle_of(solid, {{2, 3, 4}});
  internal::SolidSwapAlongPatch swapper{solid, modifier, std::vector<index_t>{2, 3, 4}, triangle};
  const PolyhedronFacetEdge edge = solid.polyhedron_facet_edge_from_vertices({0, 1}).value();
  const std::optional<index_t> first_apex = swapper.swap_edge_apex(edge);
  ASSERT_TRUE(first_apex);
  ASSERT_TRUE(swapper.try_swap_edge(edge));

  const std::array<index_t, 2> diagonal{{*first_apex, 2 + (*first_apex - 2 + 2) % 4}};
  const PolyhedronFacetEdge created = solid.polyhedron_facet_edge_from_vertices(diagonal).value();
  const EdgeOneRing ring =
      internal::one_ring_vertices(solid, diagonal, solid.polyhedra_around_edge(created));
  ASSERT_THAT(ring.vertices, SizeIs(4));
  for (const index_t apex : ring.vertices) {
    SCOPED_TRACE(apex);
    EXPECT_TRUE(is_swap_edge_valid(solid, created, apex));
    EXPECT_EQ(swapper.is_swap_edge_forbidden(apex, ring.vertices), apex == 0 || apex == 1);
  }
  const std::optional<index_t> apex = swapper.swap_edge_apex(created);
  ASSERT_TRUE(apex);
  EXPECT_TRUE(*apex != 0 && *apex != 1);
  test::expect_active_consistent(modifier);
}

// Three tetrahedra fanned around the border edge 0-1 (0 = (0, 0, -1), 1 = (0, 0, 1)) over the
// ring 2-3-4-5 at z = 0, with the patch 2-3-4-5 in a large triangle of that plane, which cuts
// 0-1 at the origin. Over a half disk the two border facets through 0-1 are coplanar: 0-1 is
// swapped from a ring end and the patch is tiled by two facets (also with a corner within 1e-06
// of the plane). Over three quarters of a disk the swap would fill the missing quarter: it is
// refused, the volume stays and the patch is not reported.
struct FanCase {
  const char* name;
  std::vector<std::array<double, 3>> ring;
  bool tiled;
};

TEST(SwapAlongPatch, BorderEdgeIsSwappedOnlyWhereTheBorderKeepsItsPlane) {
  const std::vector<FanCase> cases{
      {"half disk", {{1, 0, 0}, {0.5, 0.8, 0}, {-0.5, 0.8, 0}, {-1, 0, 0}}, true},
      {"half disk, a corner off the plane", {{1, 0, 0}, {0.5, 0.8, 0}, {-0.5, 0.8, 5e-7}, {-1, 0, 0}},
       true},
      {"three quarters", {{1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}}, false}};
  for (const FanCase& fan : cases) {
    SCOPED_TRACE(fan.name);
    std::vector<std::array<double, 3>> points{{0, 0, -1}, {0, 0, 1}};
    points.insert(points.end(), fan.ring.begin(), fan.ring.end());
    auto mesh = test::make_solid(points, {{0, 1, 2, 3}, {0, 1, 3, 4}, {0, 1, 4, 5}});
    const TetrahedralSolid<3>& solid = mesh->solid;
    TetrahedralSolidModifier modifier{solid, mesh->builder};
    const double volume = test::total_volume(solid);
    const Point<3> a{{-3, -2, 0}};
    const Point<3> b{{3, -2, 0}};
    const Point<3> c{{0, 3, 0}};
    const std::vector<index_t> cycle{2, 3, 4, 5};

    const SwapAlongPatchInfo info = swap_along_patch(solid, modifier, cycle, Triangle<3>{a, b, c});

    test::expect_call_kept_solid(modifier, info, volume);
    EXPECT_EQ(info.tetrahedra.empty(), !fan.tiled);
    ASSERT_EQ(info.patch_facets.has_value(), fan.tiled);
    if (fan.tiled) {
      std::vector<std::array<index_t, 3>> found;
      for (const PolyhedronFacet& facet : *info.patch_facets) {
        std::array<index_t, 3> vertices = facet_vertices(solid, facet);
        std::sort(vertices.begin(), vertices.end());
        found.push_back(vertices);
      }
      EXPECT_THAT(found, ::testing::AnyOf(
                             UnorderedElementsAreArray({std::array<index_t, 3>{{2, 3, 4}},
                                                        std::array<index_t, 3>{{2, 4, 5}}}),
                             UnorderedElementsAreArray({std::array<index_t, 3>{{2, 3, 5}},
                                                        std::array<index_t, 3>{{3, 4, 5}}})));
    }
  }
}

// Triangles of three vertices around one tetrahedron: the two apexes across one of its facets
// and a vertex of that facet, or a vertex of it and two random neighbours of that vertex.
TEST(SwapAlongPatch, SeededRandomSmallPatches) {
  constexpr unsigned seed = 29;
  SCOPED_TRACE(absl::StrCat("seed ", seed));
  std::mt19937 random{seed};
  auto mesh = test::real_mesh("cube_1e3");
  const TetrahedralSolid<3>& solid = mesh->solid;
  TetrahedralSolidModifier modifier{solid, mesh->builder};
  const double volume = test::total_volume(solid);
  int nb_tiled = 0;
  int nb_swaps = 0;
  for (int call = 0; call < 60; ++call) {
    index_t t = NO_ID;
    do {
      t = std::uniform_int_distribution<index_t>{0, solid.nb_polyhedra() - 1}(random);
    } while (!modifier.is_tetrahedron_active(t));
    const local_index_t f = std::uniform_int_distribution<local_index_t>{0, 3}(random);
    const std::optional<PolyhedronFacet> across = solid.polyhedron_adjacent_facet({t, f});
    if (!across) {
      continue;
    }
    const index_t apex = solid.polyhedron_vertex({t, f});
    const index_t far_apex = solid.polyhedron_vertex({across->polyhedron_id, across->facet_id});
    const auto facet = solid.polyhedron_facet_vertices({t, f});
    std::array<index_t, 3> cycle{{apex, far_apex, facet[0]}};
    if (call % 2 == 1) {
      const auto around = solid.vertices_around_vertex(apex);
      std::uniform_int_distribution<std::size_t> pick{0, around.size() - 1};
      cycle = {{apex, around[pick(random)], around[pick(random)]}};
      if (cycle[1] == cycle[2]) {
        continue;
      }
    }
    const OwnerTriangle<3> triangle = triangle_of(solid, cycle);
    if (!triangle.normal()) {
      continue;
    }
    SCOPED_TRACE(absl::StrCat("call ", call, ": ", cycle[0], " ", cycle[1], " ", cycle[2]));

    const SwapAlongPatchInfo info = swap_along_patch(solid, modifier, cycle, triangle);

    nb_swaps += static_cast<int>(!info.tetrahedra.empty());
    if (info.patch_facets) {
      ++nb_tiled;
      expect_facets_tile_triangle(modifier, *info.patch_facets, triangle);
    }
    test::expect_call_kept_solid(modifier, info, volume);
  }
  EXPECT_GT(nb_tiled, 0);
  EXPECT_GT(nb_swaps, 0);
  test::expect_consistent_after_clean(modifier);
}

TEST(SwapAlongPatch, BadArgumentsThrowBeforeAnyChange) {
  auto mesh = test::real_mesh("cube_1e3");
  auto other = test::real_mesh("cube_1e3");
  const TetrahedralSolid<3>& solid = mesh->solid;
  TetrahedralSolidModifier modifier{solid, mesh->builder};
  TetrahedralSolidModifier other_modifier{other->solid, other->builder};
  const PolyhedronFacet facet = test::first_swappable_facet(solid);
  const std::array<index_t, 3> v = facet_vertices(solid, facet);
  modifier.swap_facet(facet);
  const index_t nb_polyhedra = solid.nb_polyhedra();
  const OwnerTriangle<3> triangle = triangle_of(solid, v);
  // Flat: its corners on one line through the facet's first vertex.
  const Point<3> far = solid.point(v[0]) * 2.0 - solid.point(v[1]);
  const OwnerTriangle<3> flat{solid.point(v[0]), solid.point(v[1]), far};
  struct BadCall {
    TetrahedralSolidModifier* modifier;
    std::vector<index_t> cycle;
    const Triangle<3>* triangle;
    const char* message;
  };
  const Triangle<3> view = triangle;
  const Triangle<3> flat_view = flat;
  const std::vector<BadCall> calls{
      {&modifier,
       {v[0], v[1]},
       &view,
       "[SolidSwapAlongPatch] Cycle of vertices defining given patch should be composed of al "
       "least 3 vertices."},
      {&modifier, {v[0], v[1], v[2]}, &flat_view,
       "[SolidSwapAlongPatch] Given triangle has no normal"},
      {&other_modifier, {v[0], v[1], v[2]}, &view,
       "[SolidSwapAlongPatch] Given modifier should be built on given solid"},
      {&modifier, {v[0], v[1], solid.nb_vertices()}, &view,
       "[SolidSwapAlongPatch] Given vertex should be a vertex of given solid"}};
  for (const BadCall& call : calls) {
    SCOPED_TRACE(call.message);
    const std::any data = test::expect_data_error(
        [&] { swap_along_patch(solid, *call.modifier, call.cycle, *call.triangle); },
        call.message);
    EXPECT_TRUE(std::any_cast<Point<3>>(data) == call.triangle->barycenter());
    EXPECT_EQ(solid.nb_polyhedra(), nb_polyhedra);
  }
}

// The worker keeps its own copies: the caller's cycle and triangle may change or go before
// swap() runs.
TEST(SwapAlongPatch, CycleAndTriangleAreCopied) {
  auto mesh = test::real_mesh("cube_1e3");
  const TetrahedralSolid<3>& solid = mesh->solid;
  TetrahedralSolidModifier modifier{solid, mesh->builder};
  const PolyhedronFacet facet = test::first_swappable_facet(solid);
  const std::array<index_t, 3> v = facet_vertices(solid, facet);
  modifier.swap_facet(facet);
  std::unique_ptr<internal::SolidSwapAlongPatch> swapper;
  {
    std::vector<index_t> cycle{v[0], v[1], v[2]};
    auto triangle = std::make_unique<OwnerTriangle<3>>(triangle_of(solid, v));
    swapper = std::make_unique<internal::SolidSwapAlongPatch>(solid, modifier, cycle, *triangle);
    cycle.assign({0, 1, 2});
    triangle->set_point(0, Point<3>{{5, 5, 5}});
  }

  const SwapAlongPatchInfo info = swapper->swap();

  ASSERT_TRUE(info.patch_facets);
  EXPECT_THAT(facet_vertices(solid, info.patch_facets->front()), UnorderedElementsAreArray(v));
  test::expect_active_consistent(modifier);
}

}  // namespace
}  // namespace talvo
