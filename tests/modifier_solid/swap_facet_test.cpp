// The 2-to-3 facet swap: created tetrahedra and their order, the facet records, outer
// neighbours taken over, facet flags, the border failure, and swaps on real meshes.
#include <array>
#include <random>
#include <string>
#include <vector>

#include <absl/strings/str_cat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "modifier_test_fixtures.h"
#include "swap_and_collapse_test_support.h"
#include "talvo/modifier_solid/tetrahedra_after.h"
#include "talvo/modifier_solid/validity.h"
#include "tetrahedra_after_test_support.h"

namespace talvo {
namespace {

using test::vertices_of;
using ::testing::ElementsAre;

//            a1 = 3 (above)
//           /|\             the bipyramid t1 = (0, 1, 2, 3), t2 = (0, 2, 1, 4) over the facet
//      f2 = 2 |  \          f = (0, 1, 2) (facet 3 of t1), its apexes a1 above and a2 below;
//         |  f0 = 0 - f1 = 1 each of its six outer facets carries a cap tetrahedron (5 .. 10 for
//           \|/             the vertices, 2 .. 7 for the tetrahedra), so every new facet 0 and 1
//            a2 = 4 (below) of the swap has a neighbour to take over.
std::unique_ptr<test::SolidWithBuilder> capped_bipyramid() {
  std::vector<std::array<double, 3>> points{
      {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0.3, 0.3, 1}, {0.3, 0.3, -1}};
  std::vector<std::array<index_t, 4>> tetrahedra{{0, 1, 2, 3}, {0, 2, 1, 4}};
  const std::array<double, 3> centre{0.3, 0.3, 0};
  const std::array<std::array<index_t, 3>, 6> outer{
      {{1, 2, 3}, {0, 2, 3}, {0, 1, 3}, {1, 2, 4}, {0, 2, 4}, {0, 1, 4}}};
  for (const auto& facet : outer) {
    std::array<double, 3> cap{};
    for (const index_t v : facet) {
      for (int c = 0; c < 3; ++c) cap[c] += points[v][c] / 3;
    }
    // Pushed away from the bipyramid's axis: outside every facet of a convex solid.
    for (int c = 0; c < 3; ++c) cap[c] += 0.3 * (cap[c] - centre[c]);
    tetrahedra.push_back({facet[0], facet[1], facet[2], static_cast<index_t>(points.size())});
    points.push_back(cap);
  }
  return test::make_solid(points, tetrahedra);
}

TEST(SwapFacet, BipyramidBecomesThreeTetrahedraAroundTheApexSegment) {
  auto mesh = capped_bipyramid();
  const TetrahedralSolid<3>& solid = mesh->solid;
  TetrahedralSolidModifier modifier{solid, mesh->builder};
  const PolyhedronFacet facet{0, 3};
  ASSERT_TRUE(is_swap_facet_valid(solid, facet));
  const double volume = test::active_volume(modifier);
  const auto border = test::border_facets(modifier);
  std::array<std::optional<index_t>, 3> caps_above;
  std::array<std::optional<index_t>, 3> caps_below;
  for (index_t k = 0; k < 3; ++k) {
    caps_above[k] = solid.polyhedron_adjacent({0, solid.vertex_in_polyhedron(0, k).value()});
    caps_below[k] = solid.polyhedron_adjacent({1, solid.vertex_in_polyhedron(1, k).value()});
  }

  const SwapFacetInfo info = modifier.swap_facet(facet);

  EXPECT_THAT(info.removed_tetrahedra, ElementsAre(0, 1));
  EXPECT_THAT(info.new_tetrahedra, ElementsAre(8, 9, 10));
  EXPECT_EQ(vertices_of(solid, 8), (std::array<index_t, 4>{4, 3, 1, 2}));
  EXPECT_EQ(vertices_of(solid, 9), (std::array<index_t, 4>{4, 3, 2, 0}));
  EXPECT_EQ(vertices_of(solid, 10), (std::array<index_t, 4>{4, 3, 0, 1}));
  EXPECT_EQ(info.facet, facet);
  EXPECT_EQ(info.adjacent_facet, (PolyhedronFacet{1, 3}));
  EXPECT_THAT(info.apexes, ElementsAre(3, 4));
  EXPECT_THAT(info.facet_vertices, ElementsAre(0, 1, 2));
  EXPECT_FALSE(modifier.is_tetrahedron_active(0));
  EXPECT_FALSE(modifier.is_tetrahedron_active(1));
  // A swap records no replacement: its callers read the pairs of the result instead.
  EXPECT_THAT(modifier.updated_tetrahedron(0), ElementsAre(0));

  // ({N(k+1), 0}, {t1, opposite f_k}) then ({N(k+1), 1}, {t2, opposite f_k}): each new outer
  // facet has the old facet's vertices and its neighbour, glued both ways.
  for (index_t k = 0; k < 3; ++k) {
    SCOPED_TRACE(absl::StrCat("k=", k));
    const auto& [above_new, above_old] = info.facet_pairs[2 * k];
    const auto& [below_new, below_old] = info.facet_pairs[2 * k + 1];
    EXPECT_EQ(above_new, (PolyhedronFacet{info.new_tetrahedra[k], 0}));
    EXPECT_EQ(below_new, (PolyhedronFacet{info.new_tetrahedra[k], 1}));
    EXPECT_EQ(above_old, (PolyhedronFacet{0, solid.vertex_in_polyhedron(0, k).value()}));
    EXPECT_EQ(below_old, (PolyhedronFacet{1, solid.vertex_in_polyhedron(1, k).value()}));
    EXPECT_EQ(test::sorted_vertices(solid, above_new), test::sorted_vertices(solid, above_old));
    EXPECT_EQ(test::sorted_vertices(solid, below_new), test::sorted_vertices(solid, below_old));
    EXPECT_EQ(solid.polyhedron_adjacent(above_new), caps_above[k]);
    EXPECT_EQ(solid.polyhedron_adjacent(below_new), caps_below[k]);
    EXPECT_EQ(solid.polyhedron_adjacent(solid.polyhedron_adjacent_facet(above_new).value()),
              info.new_tetrahedra[k]);
  }
  const std::array<index_t, 3>& n = info.new_tetrahedra;
  EXPECT_THAT(info.new_facets, ElementsAre(PolyhedronFacet{n[0], 2}, PolyhedronFacet{n[0], 3},
                                           PolyhedronFacet{n[1], 2}, PolyhedronFacet{n[1], 3},
                                           PolyhedronFacet{n[2], 2}, PolyhedronFacet{n[2], 3}));
  for (index_t k = 0; k < 3; ++k) {
    EXPECT_EQ(solid.polyhedron_adjacent({n[k], 2}), n[(k + 1) % 3]);
    EXPECT_EQ(solid.polyhedron_adjacent({n[k], 3}), n[(k + 2) % 3]);
  }
  EXPECT_NEAR(test::active_volume(modifier), volume, 1e-12);
  EXPECT_EQ(test::border_facets(modifier), border);
  test::expect_consistent_before_and_after_clean(modifier);
}

TEST(SwapFacet, BorderFacetThrowsAndChangesNothing) {
  auto mesh = test::two_tetrahedra();
  const TetrahedralSolid<3>& solid = mesh->solid;
  TetrahedralSolidModifier modifier{solid, mesh->builder};
  const PolyhedronFacet border{0, 3};
  const test::SolidSnapshot before = test::take_snapshot(solid);

  test::expect_modifier_failure([&] { modifier.swap_facet(border); },
                                "[SwapFacet] Facet should have an adjacent tetrahedron",
                                ExceptionType::data, solid.polyhedron_facet_barycenter(border));

  EXPECT_TRUE(test::take_snapshot(solid) == before);
  EXPECT_TRUE(modifier.is_tetrahedron_active(0));
}

// The swapped facet leaves the solid. Swapping it back after the reverse edge swap (3 to 2)
// reuses the three inner facets (a1, a2, f_k) that the edge swap flagged inactive: they read
// active again.
TEST(SwapFacet, FacetFlagsFollowTheActiveTetrahedraThroughASwapBack) {
  auto mesh = capped_bipyramid();
  const TetrahedralSolid<3>& solid = mesh->solid;
  solid.enable_facets();
  TetrahedralSolidModifier modifier{solid, mesh->builder};
  const index_t swapped = solid.facets().facet_from_vertices({0, 1, 2}).value();

  const SwapFacetInfo first = modifier.swap_facet({0, 3});
  EXPECT_FALSE(modifier.is_facet_active(swapped));
  test::expect_facet_flags_follow_active_tetrahedra(modifier);

  const PolyhedronFacetEdge apex_segment =
      solid.polyhedron_facet_edge_from_vertices({first.apexes[1], first.apexes[0]}).value();
  modifier.swap_edge(apex_segment, 0);
  EXPECT_TRUE(modifier.is_facet_active(swapped));
  test::expect_facet_flags_follow_active_tetrahedra(modifier);

  const PolyhedronFacet again = solid.polyhedron_facet_from_vertices({0, 1, 2}).value();
  modifier.swap_facet(again);
  EXPECT_FALSE(modifier.is_facet_active(swapped));
  for (index_t k = 0; k < 3; ++k) {
    const std::array<index_t, 3> inner{3, 4, k};
    EXPECT_TRUE(modifier.is_facet_active(solid.facets().facet_from_vertices(inner).value()));
  }
  test::expect_facet_flags_follow_active_tetrahedra(modifier);
  test::expect_consistent_before_and_after_clean(modifier);
}

struct RealMeshCase {
  const char* mesh;
  bool facets;
  unsigned seed;
};

class SwapFacetOnRealMesh : public ::testing::TestWithParam<RealMeshCase> {};

// Random inner facets, swapped where the validity check allows it. The three created tetrahedra
// are the predicted ones; the prediction lists them from the pair (f0, f1), the swap from
// (f1, f2), so prediction k is created tetrahedron (k + 2) mod 3.
TEST_P(SwapFacetOnRealMesh, ValidSwapsKeepVolumeBorderAndConsistency) {
  const RealMeshCase& param = GetParam();
  auto mesh = test::real_mesh(param.mesh);
  const TetrahedralSolid<3>& solid = mesh->solid;
  if (param.facets) {
    solid.enable_facets();
  }
  TetrahedralSolidModifier modifier{solid, mesh->builder};
  const double volume = test::active_volume(modifier);
  const auto border = test::border_facets(modifier);
  std::mt19937 rng{param.seed};
  int nb_swaps = 0;
  for (int attempt = 0; attempt < 3000 && nb_swaps < 150; ++attempt) {
    SCOPED_TRACE(absl::StrCat("seed=", param.seed, " attempt=", attempt));
    const index_t t = std::uniform_int_distribution<index_t>{0, solid.nb_polyhedra() - 1}(rng);
    const PolyhedronFacet facet{t, static_cast<local_index_t>(rng() % 4)};
    if (!modifier.is_tetrahedron_active(t) || !is_swap_facet_valid(solid, facet)) {
      continue;
    }
    const SwapTetrahedraAfter predicted = tetrahedra_after_swap_facet(solid, facet);
    const index_t other = solid.polyhedron_adjacent(facet).value();
    const SwapFacetInfo info = modifier.swap_facet(facet);
    ++nb_swaps;
    EXPECT_THAT(info.removed_tetrahedra, ElementsAre(t, other));
    for (std::size_t k = 0; k < 3; ++k) {
      EXPECT_TRUE(test::same_tetrahedron(predicted.tetrahedra[k],
                                         solid.tetrahedron(info.new_tetrahedra[(k + 2) % 3])));
    }
  }
  EXPECT_GE(nb_swaps, 50);
  EXPECT_NEAR(test::active_volume(modifier), volume, 1e-9 * volume);
  EXPECT_EQ(test::border_facets(modifier), border);
  if (param.facets) {
    test::expect_facet_flags_follow_active_tetrahedra(modifier);
  }
  test::expect_consistent_before_and_after_clean(modifier);
}

INSTANTIATE_TEST_SUITE_P(
    Meshes, SwapFacetOnRealMesh,
    ::testing::Values(RealMeshCase{"cube_1e3", false, 11}, RealMeshCase{"cube_1e3", true, 12},
                      RealMeshCase{"lshape_1e3", false, 13}, RealMeshCase{"lshape_1e3", true, 14}),
    [](const auto& info) {
      return absl::StrCat(info.param.mesh, info.param.facets ? "_facets" : "_plain");
    });

}  // namespace
}  // namespace talvo
