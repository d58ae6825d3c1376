// Facet splits: 1-to-3 on the border, 2-to-6 inside, their records and failures.
#include <algorithm>
#include <array>
#include <random>
#include <ostream>
#include <string>
#include <vector>

#include <absl/strings/str_cat.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "modifier_test_fixtures.h"
#include "talvo/modifier_solid/modifier_solid_exception.h"

namespace talvo {
namespace {

using test::centroid;
using test::expect_active_consistent;
using test::expect_consistent;
using test::vertices_of;
using ::testing::ElementsAre;

// Returns a copy of the expected exception for later checks, or marks the test as failed and
// returns a placeholder. The edge split tests define a function of the same name; the unnamed
// namespace gives each source file its own.
template <typename Call>
TalvoCommonModifierSolidException catch_modifier_exception(Call&& call) {
  try {
    call();
  } catch (const TalvoCommonModifierSolidException& e) {
    return e;
  }
  ADD_FAILURE() << "no TalvoCommonModifierSolidException";
  return TalvoCommonModifierSolidException{nullptr, ExceptionType::data, ""};
}

// Keeps the iteration order of the set, so an equality check on the result is also a check of the
// order.
std::vector<index_t> to_vector(const SmallSet<index_t, 10>& set) { return {set.begin(), set.end()}; }

//   lone_tetrahedron: its facet 3 = (0, 1, 2) lies on the border; apex 3.
TEST(SplitFacet, BorderFacetGivesThreeTetrahedraOnTheBorder) {
  auto mesh = test::lone_tetrahedron();
  const TetrahedralSolid<3>& solid = mesh->solid;
  TetrahedralSolidModifier modifier{solid, mesh->builder};

  const auto info = modifier.split_facet(PolyhedronFacet{0, 3}, Point<3>{{0.25, 0.25, 0}});

  const index_t p = info.vertex;
  EXPECT_EQ(p, 4);
  EXPECT_THAT(info.facet_vertices, ElementsAre(0, 1, 2));
  // The three new tetrahedra are appended after tetrahedron 0 and all name it as their origin.
  EXPECT_THAT(info.tetrahedra, ElementsAre(Mapping<index_t>{1, 0}, Mapping<index_t>{2, 0},
                                           Mapping<index_t>{3, 0}));
  // created[k] = (p, a_k, a_(k+1), apex); its facet 3 = (p, a_k, a_(k+1)) is on the border.
  EXPECT_EQ(vertices_of(solid, 1), (std::array<index_t, 4>{p, 0, 1, 3}));
  // For k = 1 the corners are a_1 = 1 and a_2 = 2; for k = 2 the second corner wraps around to a_0
  // = 0.
  EXPECT_EQ(vertices_of(solid, 2), (std::array<index_t, 4>{p, 1, 2, 3}));
  EXPECT_EQ(vertices_of(solid, 3), (std::array<index_t, 4>{p, 2, 0, 3}));
  for (index_t t = 1; t < 4; ++t) {
    // Facet 3 lies opposite the apex, so it is this tetrahedron's piece of the split border facet
    // and must have no neighbour.
    EXPECT_FALSE(solid.polyhedron_adjacent({t, 3})) << t;
    EXPECT_FALSE(solid.polyhedron_adjacent({t, 0})) << t;  // the old outer facets
  }
  // Neither store was enabled, so the record has no facets or edges to list.
  EXPECT_TRUE(info.facets.empty());
  EXPECT_TRUE(info.edges.empty());
  EXPECT_FALSE(modifier.is_tetrahedron_active(0));
  expect_active_consistent(modifier);
}

//   two_tetrahedra: the shared facet {1, 2, 3} is facet 0 of tetrahedron 0 (order (1, 3, 2))
//   and a facet of tetrahedron 1 (apex 4).
TEST(SplitFacet, InnerFacetGivesSixTetrahedraFacingAcrossTheFacet) {
  auto mesh = test::two_tetrahedra();
  const TetrahedralSolid<3>& solid = mesh->solid;
  TetrahedralSolidModifier modifier{solid, mesh->builder};
  const double volume = test::total_volume(solid);

  const auto info =
      modifier.split_facet(PolyhedronFacet{0, 0}, centroid(solid, std::array<index_t, 3>{1, 2, 3}));

  ASSERT_EQ(info.tetrahedra.size(), 6);
  // This is the facet's own order within tetrahedron 0, not sorted order; the corner order of the
  // new tetrahedra follows from it.
  EXPECT_THAT(info.facet_vertices, ElementsAre(1, 3, 2));
  std::array<index_t, 3> first{};
  std::array<index_t, 3> second{};
  // Entries 0 to 2 replace tetrahedron 0, on the side the caller named; entries 3 to 5 replace its
  // neighbour.
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(info.tetrahedra[k].old_element, 0);
    EXPECT_EQ(info.tetrahedra[3 + k].old_element, 1);
    first[k] = info.tetrahedra[k].new_element;
    second[k] = info.tetrahedra[3 + k].new_element;
  }
  // The first side starts at the reference vertex 1 and runs (1, 3, 2).
  EXPECT_EQ(vertices_of(solid, first[0]), (std::array<index_t, 4>{info.vertex, 1, 3, 0}));
  EXPECT_EQ(vertices_of(solid, first[1]), (std::array<index_t, 4>{info.vertex, 3, 2, 0}));
  EXPECT_EQ(vertices_of(solid, first[2]), (std::array<index_t, 4>{info.vertex, 2, 1, 0}));
  // The second side also starts at reference vertex 1, but seen from there the facet runs the
  // other way round, (1, 2, 3).
  EXPECT_EQ(solid.polyhedron_vertex({second[0], 1}), 1);
  for (std::size_t k = 0; k < 3; ++k) {
    // Opposite directions reverse the pairing: first[0] on corners 1, 3 faces second[2] on 3, 1;
    // first[1] on 3, 2 faces second[1] on 2, 3; first[2] on 2, 1 faces second[0] on 1, 2. Hence
    // the index 2 - k.
    EXPECT_EQ(solid.polyhedron_adjacent({first[k], 3}), second[2 - k]) << k;
    // Adjacency is stored on each side separately, so the way back needs its own check.
    EXPECT_EQ(solid.polyhedron_adjacent({second[2 - k], 3}), first[k]) << k;
    EXPECT_EQ(tetrahedron_volume_sign(solid.tetrahedron(first[k])), SIDE::positive);
    EXPECT_EQ(tetrahedron_volume_sign(solid.tetrahedron(second[k])), SIDE::positive);
  }
  EXPECT_FALSE(modifier.is_tetrahedron_active(0));
  EXPECT_FALSE(modifier.is_tetrahedron_active(1));
  expect_active_consistent(modifier);
  const auto is_active = [&](index_t t) { return modifier.is_tetrahedron_active(t); };
  // Only active tetrahedra are summed, because the two replaced ones are still in the solid.
  EXPECT_NEAR(test::total_volume(solid, is_active), volume, 1e-12);
}

TEST(SplitFacet, WithStoresListsSubFacetsFirstThenTheNewFacetsAndEdges) {
  auto mesh = test::two_tetrahedra();
  const TetrahedralSolid<3>& solid = mesh->solid;
  solid.enable_facets();
  solid.enable_edges();
  TetrahedralSolidModifier modifier{solid, mesh->builder};
  const std::array<index_t, 3> split{1, 2, 3};
  const index_t facet = solid.facets().facet_from_vertices(split).value();
  // New facets and edges are appended, so these counts are also the first indices that the split
  // can create.
  const index_t facets_before = solid.facets().nb_facets();
  const index_t edges_before = solid.edges().nb_edges();

  const auto info = modifier.split_facet(PolyhedronFacet{0, 0}, centroid(solid, split));

  const index_t p = info.vertex;
  // The sub-facets follow the order in which the store keeps the facet, which need not be the
  // order of PolyhedronFacet{0, 0}.
  const auto stored = solid.facets().facet_vertices(facet);
  ASSERT_GE(info.facets.size(), 3);
  std::vector<index_t> sub_facets;
  for (std::size_t j = 0; j < 3; ++j) {
    // Sub-facet j joins p to corners j and j + 1; for j = 2 the remainder leads back to corner 0.
    const std::array<index_t, 3> expected{p, stored[j], stored[(j + 1) % 3]};
    EXPECT_EQ(info.facets[j],
              (Mapping<index_t>{solid.facets().facet_from_vertices(expected).value(), facet}));
    sub_facets.push_back(info.facets[j].new_element);
  }
  // Then every other new facet, in index order, from nothing: the three inside each side.
  std::vector<Mapping<index_t>> expected_rest;
  for (index_t f = facets_before; f < solid.facets().nb_facets(); ++f) {
    if (std::find(sub_facets.begin(), sub_facets.end(), f) == sub_facets.end()) {
      expected_rest.emplace_back(f, NO_ID);
    }
  }
  // Each side gains three facets through p, its apex and one corner, so the two sides add 2 * 3 =
  // 6 to the three sub-facets.
  EXPECT_EQ(expected_rest.size(), 6);
  EXPECT_EQ(std::vector<Mapping<index_t>>(info.facets.begin() + 3, info.facets.end()),
            expected_rest);
  // Edges: p to the five vertices, in index order.
  ASSERT_EQ(info.edges.size(), 5);
  for (index_t e = 0; e < 5; ++e) {
    // The new vertex is joined to three corners and two apexes. Those five edges have no
    // predecessor, hence NO_ID.
    EXPECT_EQ(info.edges[e], (Mapping<index_t>{edges_before + e, NO_ID}));
  }
  EXPECT_FALSE(modifier.is_facet_active(facet));
  // The old facet must lead to exactly the three sub-facets, in the order in which the record
  // lists them.
  EXPECT_EQ(to_vector(modifier.updated_facet(facet)), sub_facets);
  for (const index_t sub : sub_facets) EXPECT_TRUE(modifier.is_facet_active(sub));
  expect_active_consistent(modifier);
}

//   lone_tetrahedron, facet 2 in table order (3, 1, 0); the store keeps it as (0, 3, 1), so the
//   index overload starts the new tetrahedra at vertex 0, the facet overload at vertex 3.
TEST(SplitFacet, IndexOverloadStartsAtTheStoresFirstVertex) {
  for (const bool by_index : {true, false}) {
    SCOPED_TRACE(by_index ? "index" : "polyhedron facet");
    auto mesh = test::lone_tetrahedron();
    const TetrahedralSolid<3>& solid = mesh->solid;
    solid.enable_facets();
    TetrahedralSolidModifier modifier{solid, mesh->builder};
    const std::array<index_t, 3> vertices{0, 1, 3};
    const index_t facet = solid.facets().facet_from_vertices(vertices).value();
    // Stops the test if the store keeps another order, since the expectations below would then say
    // nothing about the overloads.
    ASSERT_THAT(solid.facets().facet_vertices(facet), ElementsAre(0, 3, 1));
    const Point<3> point = centroid(solid, vertices);

    // Both calls split the same facet of the same tetrahedron at the same point; only the way of
    // naming the facet differs.
    const auto info = by_index ? modifier.split_facet(facet, point)
                               : modifier.split_facet(PolyhedronFacet{0, 2}, point);

    const index_t p = info.vertex;
    const index_t created = info.tetrahedra[0].new_element;
    if (by_index) {
      EXPECT_THAT(info.facet_vertices, ElementsAre(0, 3, 1));
      // Corner orders (0, 3, 1) and (3, 1, 0) are rotations of each other, so the orientation is
      // the same and only the starting corner changes. Vertex 2 is the apex in both cases.
      EXPECT_EQ(vertices_of(solid, created), (std::array<index_t, 4>{p, 0, 3, 2}));
    } else {
      EXPECT_THAT(info.facet_vertices, ElementsAre(3, 1, 0));
      EXPECT_EQ(vertices_of(solid, created), (std::array<index_t, 4>{p, 3, 1, 2}));
    }
    EXPECT_FALSE(modifier.is_facet_active(facet));
    expect_active_consistent(modifier);
  }
}

TEST(SplitFacet, SplittingTheSameFacetTwiceFails) {
  auto mesh = test::two_tetrahedra();
  const TetrahedralSolid<3>& solid = mesh->solid;
  TetrahedralSolidModifier modifier{solid, mesh->builder};
  const Point<3> point = centroid(solid, std::array<index_t, 3>{1, 2, 3});
  modifier.split_facet(PolyhedronFacet{0, 0}, point);
  // Taken after the successful first split, so any later difference would come from the refused
  // call.
  const index_t nb_vertices = solid.nb_vertices();
  const index_t nb_tetrahedra = solid.nb_polyhedra();

  const auto e = catch_modifier_exception([&] { modifier.split_facet({0, 0}, point); });

  EXPECT_STREQ(e.what(), "[SplitFacet::split] Tetrahedron is inactive (already split)");
  EXPECT_EQ(e.type(), ExceptionType::data);
  // The replaced tetrahedron 0 is still stored, so its barycenter can be computed and reported as
  // the position of the failure.
  EXPECT_EQ(std::any_cast<Point<3>>(e.data()), solid.polyhedron_barycenter(0));
  EXPECT_EQ(solid.nb_vertices(), nb_vertices);  // refused before the new vertex exists
  EXPECT_EQ(solid.nb_polyhedra(), nb_tetrahedra);
}

//   two_tetrahedra after tetrahedron 1 was split: a stale record of tetrahedron 0 still naming
//   1 across the shared facet makes the second side inactive.
TEST(SplitFacet, InactiveSecondSideFailsBeforeAnythingIsCreated) {
  auto mesh = test::two_tetrahedra();
  const TetrahedralSolid<3>& solid = mesh->solid;
  TetrahedralSolidModifier modifier{solid, mesh->builder};
  // Makes tetrahedron 1 inactive while tetrahedron 0 stays active, so the check of the first side
  // passes and only the second side can refuse.
  modifier.split_tetrahedron(1, centroid(solid, std::array<index_t, 4>{1, 2, 3, 4}));
  // Sets the neighbour by hand to the replaced tetrahedron. This must follow the split above, so
  // that the stale index is what split_facet reads.
  mesh->builder.set_polyhedron_adjacent({0, 0}, 1);
  const index_t nb_tetrahedra = solid.nb_polyhedra();

  const auto e = catch_modifier_exception([&] {
    modifier.split_facet({0, 0}, centroid(solid, std::array<index_t, 3>{1, 2, 3}));
  });

  EXPECT_STREQ(e.what(), "[SplitFacet::split] Adjacent tetrahedron is inactive (already split)");
  EXPECT_EQ(e.type(), ExceptionType::data);
  // The position belongs to tetrahedron 1, which tells the caller that the neighbour is at fault
  // and not the tetrahedron that was passed in.
  EXPECT_EQ(std::any_cast<Point<3>>(e.data()), solid.polyhedron_barycenter(1));
  EXPECT_EQ(solid.nb_polyhedra(), nb_tetrahedra);
}

//   edge_star(3): after the split of edge 0-1, the store still holds facet (0, 1, 2), but no
//   tetrahedron of the solid has it any more.
TEST(SplitFacet, IndexOfAFacetNoTetrahedronHasFails) {
  auto mesh = test::edge_star(3);
  const TetrahedralSolid<3>& solid = mesh->solid;
  solid.enable_facets();
  TetrahedralSolidModifier modifier{solid, mesh->builder};
  // Replaces every tetrahedron around the edge 0-1, and with them all that had the facet (0, 1,
  // 2).
  modifier.split_edge(solid.polyhedron_facet_edge_from_vertices({0, 1}).value(),
                      Point<3>{{0, 0, 0}});
  const std::array<index_t, 3> gone{0, 1, 2};
  // The lookup still succeeds because inactive facets stay in the store; the index is valid even
  // though no tetrahedron can be found for it.
  const index_t facet = solid.facets().facet_from_vertices(gone).value();
  const index_t nb_vertices = solid.nb_vertices();

  const auto e =
      catch_modifier_exception([&] { modifier.split_facet(facet, Point<3>{{0.3, 0, 0}}); });

  EXPECT_STREQ(e.what(),
               "[SplitFacet] Facet should correspond to one or two tetrahedra, but corresponds to "
               "no tetrahedra");
  EXPECT_EQ(e.type(), ExceptionType::data);
  // Compared with a tolerance, as two ways of averaging the same three corners may round
  // differently.
  EXPECT_TRUE(std::any_cast<Point<3>>(e.data()).inexact_equal(centroid(solid, gone)));
  EXPECT_EQ(solid.nb_vertices(), nb_vertices);
}

TEST(SplitFacet, IndexOutsideTheFacetStoreFailsBeforeAnythingIsCreated) {
  for (const bool facets_enabled : {false, true}) {
    SCOPED_TRACE(facets_enabled ? "facets enabled" : "facets disabled");
    auto mesh = test::lone_tetrahedron();
    if (facets_enabled) mesh->solid.enable_facets();
    TetrahedralSolidModifier modifier{mesh->solid, mesh->builder};
    // A tetrahedron has facets 0 to 3, so 4 is the first index past the end. The explicit index_t
    // selects the overload that takes a facet index.
    const auto e =
        catch_modifier_exception([&] { modifier.split_facet(index_t{4}, Point<3>{{0, 0, 0}}); });
    // The count in the message is that of the store: 4 when facets are enabled, 0 when they are
    // not.
    EXPECT_EQ(std::string{e.what()},
              absl::StrCat("[SplitFacet] Facet 4 is not in the facet store (",
                           facets_enabled ? 4 : 0, " facets)"));
    EXPECT_EQ(e.type(), ExceptionType::data);
    EXPECT_EQ(mesh->solid.nb_vertices(), 4);
  }
}

TEST(SplitFacet, InterpolatesTheNewVertexFromTheFacetCorners) {
  auto mesh = test::two_tetrahedra();
  const TetrahedralSolid<3>& solid = mesh->solid;
  const uuid id;
  solid.vertex_attribute_manager().create_attribute<double>(id, "height", 0., {false, true});
  const auto height = solid.vertex_attribute_manager().find_attribute<double>(id);
  // Heights are 0, 10, 20, 30 and 40, so each vertex leaves a distinct share in the interpolated
  // value.
  for (index_t v = 0; v < 5; ++v) height->set_value(v, 10. * v);
  TetrahedralSolidModifier modifier{solid, mesh->builder};
  // Weights (1/2, 1/4, 1/4) on the corners (1, 3, 2).
  const Point<3> point = (solid.point(1) * 2. + solid.point(3) + solid.point(2)) / 4.;
  const auto info = modifier.split_facet(PolyhedronFacet{0, 0}, point);
  // The result is (20 + 30 + 20) / 4 = 17.5. The apexes 0 and 4 have no part in it, since the
  // point lies in the plane of the facet.
  EXPECT_NEAR(height->value(info.vertex), (2 * 10. + 30. + 20.) / 4, 1e-12);
}

struct RealMeshCase {
  const char* name;
  bool stores;

  // Without this function GoogleTest would show the parameter of a failed test as raw bytes.
  friend void PrintTo(const RealMeshCase& c, std::ostream* os) {
    *os << c.name << (c.stores ? " with stores" : " without stores");
  }
};

class SplitFacetRealMeshTest : public ::testing::TestWithParam<RealMeshCase> {};

// Random active facets (inner and border) are split at random points strictly inside them.
TEST_P(SplitFacetRealMeshTest, KeepsTheMeshConsistentAndTheVolume) {
  auto mesh = test::real_mesh(GetParam().name);
  const TetrahedralSolid<3>& solid = mesh->solid;
  if (GetParam().stores) {
    // The stores are enabled before the modifier is built and the splits begin, so the facets and
    // edges of the input mesh are in them.
    solid.enable_facets();
    solid.enable_edges();
  }
  const double volume = test::total_volume(solid);
  TetrahedralSolidModifier modifier{solid, mesh->builder};
  const unsigned seed = 4242;
  std::mt19937 rng{seed};
  // Weights are at least 0.1, so after division by their sum each corner keeps a share above 0.1 /
  // 2.1, about 0.048. The point thus stays clear of the facet's edges.
  std::uniform_real_distribution<double> weight{0.1, 1.0};
  index_t nb_border = 0;
  for (int step = 0; step < 300; ++step) {
    SCOPED_TRACE(absl::StrCat("seed=", seed, " step=", step));
    // Each split replaces one or two tetrahedra, so the list from the previous step would contain
    // inactive ones that split_facet refuses.
    const auto active = test::active_tetrahedra(modifier);
    const index_t t = active[std::uniform_int_distribution<std::size_t>{0, active.size() - 1}(rng)];
    const PolyhedronFacet facet{t, static_cast<local_index_t>(rng() % 4)};
    // Must be asked before the split, which replaces the tetrahedron that the facet belongs to.
    nb_border += solid.is_polyhedron_facet_on_border(facet) ? 1 : 0;
    const auto corners = solid.polyhedron_facet_vertices(facet);
    // Values in a braced list are evaluated from left to right, so the three draws have a fixed
    // order for a given seed.
    const std::array<double, 3> w{weight(rng), weight(rng), weight(rng)};
    const Point<3> point = (solid.point(corners[0]) * w[0] + solid.point(corners[1]) * w[1] +
                            solid.point(corners[2]) * w[2]) /
                           (w[0] + w[1] + w[2]);
    const auto info = modifier.split_facet(facet, point);
    for (const auto& created : info.tetrahedra) {
      // Stops at the first tetrahedron that is flat or inverted, so the trace above names the step
      // that created it.
      ASSERT_EQ(tetrahedron_volume_sign(solid.tetrahedron(created.new_element)), SIDE::positive);
    }
  }
  // Guards against a run that never drew a border facet and so never tried the 1-to-3 split.
  EXPECT_GT(nb_border, 0);
  expect_active_consistent(modifier);
  const auto is_active = [&](index_t t) { return modifier.is_tetrahedron_active(t); };
  EXPECT_NEAR(test::total_volume(solid, is_active), volume, 1e-9);
  modifier.clean();
  expect_consistent(solid);
  // After clean() the plain sum must give the initial volume again, which shows that no replaced
  // tetrahedron is left in the solid.
  EXPECT_NEAR(test::total_volume(solid), volume, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Meshes, SplitFacetRealMeshTest,
                         ::testing::Values(RealMeshCase{"cube_1e3", false},
                                           RealMeshCase{"cube_1e3", true},
                                           RealMeshCase{"lshape_1e3", false},
                                           RealMeshCase{"lshape_1e3", true}),
                         [](const auto& info) {
                           // The suffix keeps the generated names apart, as each mesh is listed
                           // once with stores and once without.
                           return std::string{info.param.name} +
                                  (info.param.stores ? "_stores" : "_bare");
                         });

}  // namespace
}  // namespace talvo
