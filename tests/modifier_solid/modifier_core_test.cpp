// The modifier's core: active flags, replacement lookups, the 1-to-4 split, inactive_tetrahedra,
// clean and the modifier's lifetime.
#include <algorithm>
#include <any>
#include <cstddef>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "modifier_test_fixtures.h"
#include "talvo/basic/small_set.h"
#include "talvo/basic/tetrahedron_conventions.h"
#include "talvo/modifier_solid/modifier_solid_exception.h"

namespace talvo {
namespace {

using test::centroid;
using test::expect_active_consistent;
using test::expect_consistent;
using test::lone_tetrahedron;
using test::two_tetrahedra;
using test::vertices_of;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Copies the set in its iteration order, so the matchers below check the order of the replacements
// as well as their values.
std::vector<index_t> to_vector(const SmallSet<index_t, 10>& set) {
  return {set.begin(), set.end()};
}

// The mapping of a clean that moves nothing: identity(3) is {0, 1, 2}, and identity(0) is empty.
std::vector<index_t> identity(index_t n) {
  std::vector<index_t> result(n);
  for (index_t i = 0; i < n; ++i) result[i] = i;
  return result;
}

// Counts instead of stopping at the first match, because two attributes of one manager may share a
// name: two modifiers on one solid give a count of 2.
index_t count_names(const AttributeManager& manager, const std::string& name) {
  index_t count = 0;
  for (const std::string& listed : manager.attribute_names()) count += listed == name ? 1 : 0;
  return count;
}

// A point strictly inside a non-degenerate tetrahedron, so a split there yields four children of
// equal, non-zero volume.
Point<3> tetrahedron_centroid(const TetrahedralSolid<3>& solid, index_t t) {
  const auto v = solid.polyhedron_vertices(t);
  return centroid(solid, v);
}

TEST(ModifierFlags, FreshModifierReportsEverythingActive) {
  auto mesh = test::real_mesh("cube_1e3");
  mesh->solid.enable_facets();
  TetrahedralSolidModifier modifier{mesh->solid, mesh->builder};
  for (index_t t = 0; t < mesh->solid.nb_polyhedra(); ++t) {
    ASSERT_TRUE(modifier.is_tetrahedron_active(t)) << t;
  }
  for (index_t f = 0; f < mesh->solid.facets().nb_facets(); ++f) {
    ASSERT_TRUE(modifier.is_facet_active(f)) << f;
  }
  // The names are counted after the flags were read, so the check holds whether the attributes are
  // made at construction or on first use. One of each also shows that repeated reads add no
  // further copy.
  EXPECT_EQ(count_names(mesh->solid.polyhedron_attribute_manager(), "talvo_active"), 1);
  EXPECT_EQ(count_names(mesh->solid.facets().facet_attribute_manager(), "talvo_active"), 1);
}

TEST(ModifierFlags, FacetFlagsNeedFacets) {
  auto mesh = lone_tetrahedron();
  TetrahedralSolidModifier modifier{mesh->solid, mesh->builder};
  try {
    // Facets were not enabled on this solid, so the call has to throw; the FAIL below is reached
    // when it returns normally.
    modifier.is_facet_active(0);
    FAIL() << "no exception";
  } catch (const TalvoCommonModifierSolidException& e) {
    EXPECT_STREQ(e.what(),
                 "[TetrahedralSolidModifier::is_facet_active] Facets should be enabled to use "
                 "facet indexing");
    EXPECT_EQ(e.type(), ExceptionType::data);
    EXPECT_EQ(e.project(), "TalvoCommon");
    EXPECT_EQ(e.library(), "ModifierSolid");
    // any_cast by value throws std::bad_any_cast when the exception holds another type. The
    // handler above does not catch that, so a change of the data type fails the test too.
    EXPECT_EQ(std::any_cast<std::nullptr_t>(e.data()), nullptr);
  }
}

//  edge_star(4): the four tetrahedra around edge 0-1 are replaced by an edge split; the four
//  facets (0, 1, r) then belong to replaced tetrahedra only.
TEST(ModifierFlags, FacetFlagsEnabledLateFollowTheActiveTetrahedra) {
  // Vertices 0 and 1 are the ends of the axis and 2 to 5 form the ring, hence the loop over r from
  // 2 to 5.
  auto mesh = test::edge_star(4);
  TetrahedralSolidModifier modifier{mesh->solid, mesh->builder};
  const auto edge = mesh->solid.polyhedron_facet_edge_from_vertices({0, 1}).value();
  modifier.split_edge(edge, Point<3>{{0, 0, 0.25}});
  // Enabled after the split on purpose: no facet flag could be kept up to date while the edge was
  // split, so the flags have to be derived from the tetrahedra that are active now.
  mesh->solid.enable_facets();
  const SolidFacets<3>& facets = mesh->solid.facets();
  for (index_t r = 2; r < 6; ++r) {
    const std::array<index_t, 3> through_edge{0, 1, r};
    // The lookup still finds these facets because the replaced tetrahedra stay in the solid until
    // a clean. Their flag is what tells them apart from facets in use.
    EXPECT_FALSE(modifier.is_facet_active(facets.facet_from_vertices(through_edge).value())) << r;
  }
  // An outer facet such as (0, 2, 3) belongs to a replaced tetrahedron and to an active one. One
  // active tetrahedron is enough to make the facet active, so these must read true.
  for (const index_t t : test::active_tetrahedra(modifier)) {
    for (const auto& facet : mesh->solid.polyhedron_facets_vertices(t)) {
      EXPECT_TRUE(modifier.is_facet_active(facets.facet_from_vertices(facet).value()));
    }
  }
  // Facets created after the flags read active.
  const index_t before = facets.nb_facets();
  const index_t active = test::active_tetrahedra(modifier)[0];
  // The new facets are appended, so the ones this split creates have the indices from the old
  // count onwards.
  modifier.split_tetrahedron(active, tetrahedron_centroid(mesh->solid, active));
  ASSERT_GT(facets.nb_facets(), before);
  for (index_t f = before; f < facets.nb_facets(); ++f) EXPECT_TRUE(modifier.is_facet_active(f));
  expect_active_consistent(modifier);
}

//   t = 0 is split into T0..T3 = 1..4, then T1 = 2 into U0..U3 = 5..8.
TEST(ModifierReplacements, ChainsResolveToTheirLeavesInDepthFirstOrder) {
  auto mesh = lone_tetrahedron();
  TetrahedralSolidModifier modifier{mesh->solid, mesh->builder};
  // A tetrahedron that was never replaced resolves to itself. This lookup also leaves a record {0}
  // behind, which sets up the check after the split.
  EXPECT_THAT(to_vector(modifier.updated_tetrahedron(0)), ElementsAre(0));
  modifier.split_tetrahedron(0, tetrahedron_centroid(mesh->solid, 0));
  // 0 was looked up (entry {0}) before it was replaced: the lookup drops it.
  EXPECT_THAT(to_vector(modifier.updated_tetrahedron(0)), ElementsAre(1, 2, 3, 4));
  // 1 is looked up while untouched, then reached as a leaf of 0: it must still be itself.
  EXPECT_THAT(to_vector(modifier.updated_tetrahedron(1)), ElementsAre(1));
  modifier.split_tetrahedron(2, tetrahedron_centroid(mesh->solid, 2));
  // Tetrahedron 2 is expanded in its own place: 0 gives 1, 2, 3, 4, and 2 then gives 5, 6, 7, 8,
  // so the leaves come between 1 and 3 rather than at the end.
  EXPECT_THAT(to_vector(modifier.updated_tetrahedron(0)), ElementsAre(1, 5, 6, 7, 8, 3, 4));
  // Asked twice because a lookup may rewrite the records it walks through; the second answer must
  // have the same leaves in the same order, without duplicates.
  EXPECT_THAT(to_vector(modifier.updated_tetrahedron(0)), ElementsAre(1, 5, 6, 7, 8, 3, 4));
  EXPECT_THAT(to_vector(modifier.updated_tetrahedron(1)), ElementsAre(1));
  EXPECT_THAT(to_vector(modifier.updated_tetrahedron(2)), ElementsAre(5, 6, 7, 8));
  // Leaves are the ends of the replacement chains, so none of them may itself have been replaced.
  for (const index_t leaf : modifier.updated_tetrahedron(0)) {
    EXPECT_TRUE(modifier.is_tetrahedron_active(leaf));
  }
}

TEST(ModifierReplacements, RecordsAreKeptPerKindAndEmptiedByTheirClean) {
  auto mesh = lone_tetrahedron();
  TetrahedralSolidModifier modifier{mesh->solid, mesh->builder};
  // A mapping is written {new, old}: facets 7 and 8 both replace facet 3. The third call repeats
  // the first and must not add 7 again.
  modifier.set_updated_facet({7, 3});
  modifier.set_updated_facet({8, 3});
  modifier.set_updated_facet({7, 3});
  EXPECT_THAT(to_vector(modifier.updated_facet(3)), ElementsAre(7, 8));
  // The same index asked as a tetrahedron resolves to itself, which shows that the facet records
  // do not leak into the tetrahedron records.
  EXPECT_THAT(to_vector(modifier.updated_tetrahedron(3)), ElementsAre(3));
  const index_t stamp = modifier.facets_clean_stamp();
  modifier.clean_facets_modifier();
  // Emptying the facet records moves their stamp by exactly one, so whoever remembered the old
  // stamp can tell that the records were dropped.
  EXPECT_EQ(modifier.facets_clean_stamp(), stamp + 1);
  EXPECT_THAT(to_vector(modifier.updated_facet(3)), ElementsAre(3));
}

TEST(ModifierSplitTetrahedron, LoneTetrahedronGetsFourChildrenAroundTheNewVertex) {
  auto mesh = lone_tetrahedron();
  const TetrahedralSolid<3>& solid = mesh->solid;
  TetrahedralSolidModifier modifier{solid, mesh->builder};
  const double volume = test::total_volume(solid);
  // Read before the split, as child f is later compared with old facet f in the vertex order that
  // facet had at this point.
  const auto old_facets = solid.polyhedron_facets_vertices(0);

  const auto info = modifier.split_tetrahedron(0, Point<3>{{0.2, 0.25, 0.3}});

  EXPECT_EQ(info.vertex, 4);
  EXPECT_THAT(info.tetrahedra, ElementsAre(Mapping<index_t>{1, 0}, Mapping<index_t>{2, 0},
                                           Mapping<index_t>{3, 0}, Mapping<index_t>{4, 0}));
  // Neither store is enabled here, so there are no facet or edge indices to report and both lists
  // stay empty.
  EXPECT_TRUE(info.facets.empty());
  EXPECT_TRUE(info.edges.empty());
  EXPECT_FALSE(modifier.is_tetrahedron_active(0));
  // The replaced tetrahedron keeps its index and its vertices; until a clean, its flag is what
  // marks it as gone.
  EXPECT_EQ(vertices_of(solid, 0), (std::array<index_t, 4>{0, 1, 2, 3}));
  // Child f = (old facet f, new vertex); facet 3 is the old facet f and lies on the border.
  for (local_index_t f = 0; f < 4; ++f) {
    const index_t child = 1 + f;
    EXPECT_EQ(vertices_of(solid, child),
              (std::array<index_t, 4>{old_facets[f][0], old_facets[f][1], old_facets[f][2], 4}));
    EXPECT_FALSE(solid.polyhedron_adjacent({child, 3}));
  }
  // The twelve inner adjacencies.
  const std::array<std::array<index_t, 3>, 4> inner{{{2, 4, 3}, {1, 3, 4}, {4, 2, 1}, {1, 2, 3}}};
  // Facet g of a child lies opposite its vertex g, so facets 0 to 2 contain the new vertex and one
  // edge of the old facet. The neighbour is the child built on the other old facet through that
  // edge. Row 0 reads {2, 4, 3}: tetrahedron 1 meets 2, 4 and 3 across its facets 0, 1 and 2.
  for (index_t f = 0; f < 4; ++f) {
    for (local_index_t g = 0; g < 3; ++g) {
      EXPECT_EQ(solid.polyhedron_adjacent({1 + f, g}), inner[f][g]) << f << " " << int{g};
    }
  }
  expect_active_consistent(modifier);
  // The filter is needed because the replaced tetrahedron is still stored: an unfiltered sum would
  // count its volume once for itself and once more through its four children.
  EXPECT_NEAR(test::total_volume(solid, [&](index_t t) { return modifier.is_tetrahedron_active(t); }),
              volume, 1e-12);
}

// Splitting a replaced tetrahedron would overlap its replacements: refused up front.
TEST(ModifierSplitTetrahedron, InactiveTetrahedronFailsBeforeAnythingIsCreated) {
  auto mesh = lone_tetrahedron();
  TetrahedralSolidModifier modifier{mesh->solid, mesh->builder};
  modifier.split_tetrahedron(0, tetrahedron_centroid(mesh->solid, 0));
  // Taken after the first, valid split, so that any vertex or tetrahedron the refused call created
  // before throwing would show up in the counts.
  const index_t nb_vertices = mesh->solid.nb_vertices();
  const index_t nb_tetrahedra = mesh->solid.nb_polyhedra();
  try {
    modifier.split_tetrahedron(0, tetrahedron_centroid(mesh->solid, 0));
    FAIL() << "no exception";
  } catch (const TalvoCommonModifierSolidException& e) {
    EXPECT_STREQ(e.what(),
                 "[TetrahedralSolidModifier::split_tetrahedron] Tetrahedron is inactive (already "
                 "split)");
    EXPECT_EQ(e.type(), ExceptionType::data);
    // The exception carries the barycenter of the refused tetrahedron. It can still be computed
    // here because the replaced tetrahedron keeps its vertices.
    EXPECT_EQ(std::any_cast<Point<3>>(e.data()), mesh->solid.polyhedron_barycenter(0));
  }
  EXPECT_EQ(mesh->solid.nb_vertices(), nb_vertices);
  EXPECT_EQ(mesh->solid.nb_polyhedra(), nb_tetrahedra);
  expect_active_consistent(modifier);
}

//   two_tetrahedra with both stores: tetrahedron 0 is split; child 1 (old facet 0, the shared
//   one) faces tetrahedron 1 both ways.
TEST(ModifierSplitTetrahedron, ReportsNewFacetsAndEdgesAndKeepsTheOuterNeighbour) {
  auto mesh = two_tetrahedra();
  const TetrahedralSolid<3>& solid = mesh->solid;
  solid.enable_facets();
  solid.enable_edges();
  TetrahedralSolidModifier modifier{solid, mesh->builder};

  // The solid holds tetrahedra 0 and 1, so the children get the indices 2 to 5, and tetrahedron 2
  // is the one built on the shared facet (1, 2, 3).
  const auto info = modifier.split_tetrahedron(0, tetrahedron_centroid(solid, 0));

  const index_t p = info.vertex;
  ASSERT_EQ(info.facets.size(), 6);
  for (std::size_t e = 0; e < 6; ++e) {
    const auto& edge = TETRAHEDRON_EDGE_VERTICES[e];
    const std::array<index_t, 3> expected{edge[0], edge[1], p};  // vertices of 0 are 0..3
    // Each of the six old edges spans one new facet with the new vertex, reported in the order of
    // the edge table. The old side is NO_ID because these facets replace nothing.
    EXPECT_EQ(info.facets[e],
              (Mapping<index_t>{solid.facets().facet_from_vertices(expected).value(), NO_ID}));
  }
  ASSERT_EQ(info.edges.size(), 4);
  // One new edge joins each old vertex k to the new vertex, in the order of k, again without an
  // old counterpart.
  for (index_t k = 0; k < 4; ++k) {
    EXPECT_EQ(info.edges[k], (Mapping<index_t>{solid.edges().edge_from_vertices({k, p}).value(),
                                               NO_ID}));
  }
  // Facet 3 of a child is the old facet, so the child takes over the link to tetrahedron 1. The
  // two checks after this one follow the link back: the facet (1, 2, 3) of tetrahedron 1 must now
  // point to 2, not to the replaced 0.
  EXPECT_EQ(solid.polyhedron_adjacent({2, 3}), 1);
  const auto back = solid.polyhedron_facet_from_vertices(std::array<index_t, 3>{1, 2, 3}, 1);
  EXPECT_EQ(solid.polyhedron_adjacent(back.value()), 2);
  expect_active_consistent(modifier);
}

TEST(ModifierSplitTetrahedron, InterpolatesVertexAttributesAndAssignsPolyhedronAttributes) {
  auto mesh = lone_tetrahedron();
  const TetrahedralSolid<3>& solid = mesh->solid;
  const uuid weight_id;
  solid.vertex_attribute_manager().create_attribute<double>(weight_id, "weight", 0.,
                                                           {false, true});
  const auto weight = solid.vertex_attribute_manager().find_attribute<double>(weight_id);
  // Vertex v gets the value v, which makes the interpolated value easy to compute: at the centroid
  // it is (0 + 1 + 2 + 3) / 4 = 1.5.
  for (index_t v = 0; v < 4; ++v) weight->set_value(v, v);
  const uuid region_id;
  solid.polyhedron_attribute_manager().create_attribute<int>(region_id, "region", 0,
                                                             {true, false});
  const auto region = solid.polyhedron_attribute_manager().find_attribute<int>(region_id);
  region->set_value(0, 7);
  TetrahedralSolidModifier modifier{solid, mesh->builder};

  const auto info = modifier.split_tetrahedron(0, tetrahedron_centroid(solid, 0));

  EXPECT_NEAR(weight->value(info.vertex), 1.5, 1e-12);
  // The default of the attribute is 0, so reading 7 proves that the value came from the split
  // tetrahedron.
  for (const auto& child : info.tetrahedra) EXPECT_EQ(region->value(child.new_element), 7);
}

//   two_tetrahedra: deactivating tetrahedron 1 leaves 0 alone with four border facets; the
//   vertex 4 that only 1 used loses its association.
TEST(ModifierInactiveTetrahedra, CutsAdjacencyAndMovesAssociationsAway) {
  auto mesh = two_tetrahedra();
  const TetrahedralSolid<3>& solid = mesh->solid;
  TetrahedralSolidModifier modifier{solid, mesh->builder};
  // Points the three shared vertices at tetrahedron 1 first. Had they already been associated with
  // tetrahedron 0, the loop over the associations below would pass without anything having been
  // moved.
  for (index_t v = 1; v < 4; ++v) {
    mesh->builder.associate_polyhedron_vertex_to_vertex(
        {1, solid.vertex_in_polyhedron(1, v).value()}, v);
  }
  const std::vector<index_t> span{1};

  modifier.inactive_tetrahedra(span);

  EXPECT_FALSE(modifier.is_tetrahedron_active(1));
  EXPECT_TRUE(modifier.is_tetrahedron_active(0));
  // The link across the shared facet has to disappear on both sides; a one-sided cut would leave
  // an active tetrahedron pointing at an inactive one.
  for (local_index_t f = 0; f < 4; ++f) {
    EXPECT_FALSE(solid.polyhedron_adjacent({0, f}));
    EXPECT_FALSE(solid.polyhedron_adjacent({1, f}));
  }
  for (index_t v = 0; v < 4; ++v) EXPECT_EQ(solid.polyhedron_around_vertex(v)->polyhedron_id, 0);
  EXPECT_TRUE(solid.is_vertex_isolated(4));
  expect_active_consistent(modifier);

  // A span whose tetrahedra are all inactive changes nothing.
  mesh->builder.associate_polyhedron_vertex_to_vertex({1, 3}, 4);
  // Together with the line before it, this puts back by hand what the first call had cleared. If
  // the second call still did any work on tetrahedron 1, it would clear them again and the two
  // expectations below would fail.
  mesh->builder.set_polyhedron_adjacent({1, 0}, 0);
  modifier.inactive_tetrahedra(span);
  EXPECT_EQ(solid.polyhedron_around_vertex(4), (PolyhedronVertex{1, 3}));
  EXPECT_EQ(solid.polyhedron_adjacent({1, 0}), 0);
}

TEST(ModifierInactiveTetrahedra, ABlockOfARealMeshLeavesAConsistentRest) {
  auto mesh = test::real_mesh("cube_1e3");
  TetrahedralSolidModifier modifier{mesh->solid, mesh->builder};
  // A tetrahedron and its neighbours: the block has inner and outer facets.
  std::vector<index_t> block{100};
  for (local_index_t f = 0; f < 4; ++f) {
    // A facet on the border has no neighbour and adds nothing, so the block holds between one and
    // five tetrahedra.
    if (const auto n = mesh->solid.polyhedron_adjacent({100, f})) block.push_back(*n);
  }
  modifier.inactive_tetrahedra(block);
  for (const index_t t : block) EXPECT_FALSE(modifier.is_tetrahedron_active(t));
  expect_active_consistent(modifier);
  const auto mappings = modifier.clean();
  // The mapping has one entry per tetrahedron before the clean, so its size stands for the old
  // count.
  EXPECT_EQ(mesh->solid.nb_polyhedra(), mappings.tetrahedra.size() - block.size());
  for (const index_t t : block) EXPECT_EQ(mappings.tetrahedra[t], NO_ID);
  expect_consistent(mesh->solid);
}

// The parameter tells whether the facet and edge stores are enabled on the solid.
class ModifierCleanTest : public ::testing::TestWithParam<bool> {};

TEST_P(ModifierCleanTest, WithoutInactiveTetrahedraGivesIdentities) {
  const bool stores = GetParam();
  auto mesh = test::real_mesh("lshape_1e3");
  if (stores) {
    mesh->solid.enable_facets();
    mesh->solid.enable_edges();
  }
  TetrahedralSolidModifier modifier{mesh->solid, mesh->builder};
  const index_t nb_tetrahedra = mesh->solid.nb_polyhedra();
  const index_t nb_vertices = mesh->solid.nb_vertices();
  const index_t nb_facets = mesh->solid.facets().nb_facets();
  const index_t nb_edges = mesh->solid.edges().nb_edges();
  // The stamp moves even though this clean removes nothing. It advances once per kind cleaned:
  // tetrahedra, edges, facets and vertices make 4 with the stores, tetrahedra and vertices make 2
  // without them.
  const index_t stamp = modifier.clean_stamp();

  const auto mappings = modifier.clean();

  EXPECT_EQ(mappings.tetrahedra, identity(nb_tetrahedra));
  EXPECT_EQ(mappings.vertices, identity(nb_vertices));
  // A disabled store yields an empty mapping rather than an identity, so code that uses the result
  // must not index it in that case.
  EXPECT_EQ(mappings.facets, stores ? identity(nb_facets) : std::vector<index_t>{});
  EXPECT_EQ(mappings.edges, stores ? identity(nb_edges) : std::vector<index_t>{});
  EXPECT_NE(modifier.clean_stamp(), stamp);
  // Without stores only the vertex and tetrahedron books are cleaned.
  EXPECT_EQ(modifier.clean_stamp(), stamp + (stores ? 4 : 2));
  expect_consistent(mesh->solid);
}

//   edge_star(3) with both stores: the split of edge 0-1 at p = 5 leaves the old edge 0-1 and
//   the three facets (0, 1, r) to replaced tetrahedra only, so clean deletes them.
TEST_P(ModifierCleanTest, DeletesWhatOnlyReplacedTetrahedraUsed) {
  const bool stores = GetParam();
  auto mesh = test::edge_star(3);
  const TetrahedralSolid<3>& solid = mesh->solid;
  if (stores) {
    solid.enable_facets();
    solid.enable_edges();
  }
  TetrahedralSolidModifier modifier{solid, mesh->builder};
  // Looked up while the old edge is still in use; after the clean it cannot be found by its
  // vertices any more. Without stores the placeholder NO_ID is not read again.
  const index_t old_edge = stores ? solid.edges().edge_from_vertices({0, 1}).value() : NO_ID;
  std::array<index_t, 3> old_facets{NO_ID, NO_ID, NO_ID};
  for (index_t r = 2; r < 5 && stores; ++r) {
    old_facets[r - 2] =
        solid.facets().facet_from_vertices(std::array<index_t, 3>{0, 1, r}).value();
  }
  const auto edge = solid.polyhedron_facet_edge_from_vertices({0, 1}).value();
  const auto info = modifier.split_edge(edge, Point<3>{{0, 0, 0.5}});
  // Measured on the active tetrahedra before the clean, to be compared with the unfiltered sum
  // afterwards.
  const double volume =
      test::total_volume(solid, [&](index_t t) { return modifier.is_tetrahedron_active(t); });

  const auto mappings = modifier.clean();

  // The split turns tetrahedra 0, 1, 2 into the six new ones 3 to 8. The clean drops the first
  // three and moves the others down by three, keeping their order.
  EXPECT_THAT(mappings.tetrahedra, ElementsAre(NO_ID, NO_ID, NO_ID, 0, 1, 2, 3, 4, 5));
  EXPECT_EQ(mappings.vertices, identity(6));
  EXPECT_EQ(info.vertex, 5);
  if (stores) {
    EXPECT_EQ(mappings.edges[old_edge], NO_ID);
    for (const index_t f : old_facets) EXPECT_EQ(mappings.facets[f], NO_ID);
    // The counts complete the checks on single indices: nothing besides the old edge and the three
    // facets may be deleted.
    EXPECT_EQ(std::count(mappings.edges.begin(), mappings.edges.end(), NO_ID), 1);
    EXPECT_EQ(std::count(mappings.facets.begin(), mappings.facets.end(), NO_ID), 3);
  }
  EXPECT_EQ(solid.nb_polyhedra(), 6);
  EXPECT_NEAR(test::total_volume(solid), volume, 1e-12);
  expect_consistent(solid);
  // Index 0 now names the former tetrahedron 3. It must resolve to itself, so the replacements
  // recorded under the old numbering have to be gone.
  EXPECT_THAT(to_vector(modifier.updated_tetrahedron(0)), ElementsAre(0));
}

INSTANTIATE_TEST_SUITE_P(Stores, ModifierCleanTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "enabled" : "disabled"; });

// The clean finds the inactive tetrahedra from those the modifier deactivated, unless the solid
// was renumbered or shrunk under the modifier since: then the indices it listed no longer name
// them, and every flag has to be read. Either way exactly the active tetrahedra remain.
enum class ChangeBeforeClean { kNone, kReversedPolyhedra, kDeletedActiveTetrahedra };

class ModifierCleanAfterChangeTest : public ::testing::TestWithParam<ChangeBeforeClean> {};

TEST_P(ModifierCleanAfterChangeTest, KeepsExactlyTheActiveTetrahedra) {
  auto mesh = test::real_mesh("cube_1e3");
  const TetrahedralSolid<3>& solid = mesh->solid;
  TetrahedralSolidModifier modifier{solid, mesh->builder};
  // Splits spread over the solid, then a split of a tetrahedron one of them created.
  for (index_t t = 3; t < solid.nb_polyhedra() && t < 400; t += 37) {
    // Starting at 3 leaves tetrahedra 0 and 1 active, which the deletion case below relies on.
    modifier.split_tetrahedron(t, tetrahedron_centroid(solid, t));
  }
  // The last index is a child of the latest split. Splitting it puts an inactive tetrahedron among
  // the appended ones as well, not just among the original ones.
  const index_t last = solid.nb_polyhedra() - 1;
  modifier.split_tetrahedron(last, tetrahedron_centroid(solid, last));
  const index_t n = solid.nb_polyhedra();
  std::vector<bool> deleted(n, false);
  switch (GetParam()) {
    case ChangeBeforeClean::kNone:
      break;
    case ChangeBeforeClean::kReversedPolyhedra: {
      // Vertices keep their numbers and tetrahedron t trades places with n - 1 - t: with n = 10, 0
      // becomes 9 and 9 becomes 0. The reversal is its own inverse, so it reads the same as an
      // old-to-new or a new-to-old mapping.
      SolidRenumbering reversed{identity(solid.nb_vertices()), {}};
      for (index_t t = 0; t < n; ++t) reversed.polyhedra.push_back(n - 1 - t);
      mesh->builder.renumber(reversed);
      break;
    }
    case ChangeBeforeClean::kDeletedActiveTetrahedra:
      // Two active ones before every listed index: the listed ones all move down.
      deleted[0] = deleted[1] = true;
      // Both deleted tetrahedra come before the split ones, so each of those moves down by two:
      // the one that was 3 is now 1, and 40 is now 38. Indices noted before this call would name
      // other tetrahedra.
      mesh->builder.delete_polyhedra(deleted);
      break;
  }
  // The expected result is collected after the change, from the flags, which have to follow their
  // tetrahedra through a renumbering or a deletion.
  std::vector<PolyhedronVertices> active;
  for (index_t t = 0; t < solid.nb_polyhedra(); ++t) {
    if (modifier.is_tetrahedron_active(t)) active.push_back(solid.polyhedron_vertices(t));
  }
  // Ensures that at least one inactive tetrahedron is left, as otherwise the clean would have
  // nothing to remove.
  ASSERT_LT(active.size(), solid.nb_polyhedra());

  modifier.clean();

  std::vector<PolyhedronVertices> remaining;
  for (index_t t = 0; t < solid.nb_polyhedra(); ++t) {
    EXPECT_TRUE(modifier.is_tetrahedron_active(t)) << t;
    remaining.push_back(solid.polyhedron_vertices(t));
  }
  // Compares the vertex indices in sequence, so the clean must keep the relative order of the
  // active tetrahedra as well as the set of them.
  EXPECT_EQ(remaining, active);
}

INSTANTIATE_TEST_SUITE_P(Changes, ModifierCleanAfterChangeTest,
                         ::testing::Values(ChangeBeforeClean::kNone,
                                           ChangeBeforeClean::kReversedPolyhedra,
                                           ChangeBeforeClean::kDeletedActiveTetrahedra),
                         [](const auto& info) {
                           // Without a default case, compilers that check switches over enums can
                           // point out a value added later; the return after the switch covers the
                           // path the language still allows.
                           switch (info.param) {
                             case ChangeBeforeClean::kNone:
                               return "none";
                             case ChangeBeforeClean::kReversedPolyhedra:
                               return "reversed_polyhedra";
                             case ChangeBeforeClean::kDeletedActiveTetrahedra:
                               return "deleted_active_tetrahedra";
                           }
                           return "unknown";
                         });

TEST(ModifierClean, KeepsVerticesOfRemainingTetrahedraAndDropsOrphans) {
  auto mesh = two_tetrahedra();
  TetrahedralSolidModifier modifier{mesh->solid, mesh->builder};
  const std::vector<index_t> span{1};
  modifier.inactive_tetrahedra(span);
  // An isolated point nobody uses.
  mesh->builder.create_point(Point<3>{{5, 5, 5}});
  // Vertex 4 belonged to the deactivated tetrahedron alone and vertex 5 is the isolated point, so
  // both map to NO_ID; 1, 2 and 3 stay because tetrahedron 0 still uses them.
  const auto mappings = modifier.clean();
  EXPECT_THAT(mappings.tetrahedra, ElementsAre(0, NO_ID));
  EXPECT_THAT(mappings.vertices, ElementsAre(0, 1, 2, 3, NO_ID, NO_ID));
  expect_consistent(mesh->solid);
}

// A derived modifier that notes each of its clean operations and what it returned.
class CleanRecordingModifier : public TetrahedralSolidModifier {
 public:
  using TetrahedralSolidModifier::TetrahedralSolidModifier;

  // Each override runs the base operation, so the solid really is cleaned and the recorded result
  // is the true mapping.
  std::vector<index_t> clean_tetrahedra() override {
    return noted("tetrahedra", TetrahedralSolidModifier::clean_tetrahedra());
  }
  std::vector<index_t> clean_vertices() override {
    return noted("vertices", TetrahedralSolidModifier::clean_vertices());
  }
  std::vector<index_t> clean_edges() override {
    return noted("edges", TetrahedralSolidModifier::clean_edges());
  }
  std::vector<index_t> clean_facets() override {
    return noted("facets", TetrahedralSolidModifier::clean_facets());
  }

  // Entry i of calls belongs to entry i of results. Cleaning done by the base destructor is not
  // recorded: by then the derived part is destroyed and virtual calls reach the base versions.
  std::vector<std::string> calls;
  std::vector<std::vector<index_t>> results;

 private:
  std::vector<index_t> noted(const char* call, std::vector<index_t> result) {
    calls.emplace_back(call);
    // Stores a copy, since the same vector is still to be returned to clean().
    results.push_back(result);
    return result;
  }
};

// clean() runs the derived operations in a fixed order, tetrahedra first and vertices last,
// and hands each result to its own field.
TEST(ModifierClean, CallsTheVirtualCleansInOrder) {
  auto mesh = test::edge_star(3);
  mesh->solid.enable_facets();
  mesh->solid.enable_edges();
  CleanRecordingModifier modifier{mesh->solid, mesh->builder};
  modifier.split_edge(mesh->solid.polyhedron_facet_edge_from_vertices({0, 1}).value(),
                      Point<3>{{0, 0, 0.5}});

  const auto mappings = modifier.clean();

  EXPECT_THAT(modifier.calls, ElementsAre("tetrahedra", "edges", "facets", "vertices"));
  // An assertion rather than an expectation, because the lines below index the four results and
  // must not run with fewer.
  ASSERT_EQ(modifier.results.size(), 4u);
  EXPECT_EQ(mappings.tetrahedra, modifier.results[0]);
  EXPECT_EQ(mappings.edges, modifier.results[1]);
  EXPECT_EQ(mappings.facets, modifier.results[2]);
  EXPECT_EQ(mappings.vertices, modifier.results[3]);
  expect_consistent(mesh->solid);
}

TEST(ModifierLifetime, DestructionCleansAndRemovesTheFlags) {
  auto mesh = test::edge_star(5);
  mesh->solid.enable_facets();
  {
    TetrahedralSolidModifier modifier{mesh->solid, mesh->builder};
    modifier.split_tetrahedron(0, tetrahedron_centroid(mesh->solid, 0));
    // The facet (0, 1, 3) lies between a child of tetrahedron 0 and the next tetrahedron of the
    // star. Splitting it replaces both, each by three.
    modifier.split_facet(mesh->solid.polyhedron_facet_from_vertices(
                                              std::array<index_t, 3>{0, 1, 3})
                             .value(),
                         centroid(mesh->solid, std::array<index_t, 3>{0, 1, 3}));
    // The flags exist while the modifier lives; the same count must be 0 once the scope has ended
    // and the destructor has run.
    EXPECT_EQ(count_names(mesh->solid.polyhedron_attribute_manager(), "talvo_active"), 1);
  }
  EXPECT_EQ(count_names(mesh->solid.polyhedron_attribute_manager(), "talvo_active"), 0);
  EXPECT_EQ(count_names(mesh->solid.facets().facet_attribute_manager(), "talvo_active"), 0);
  // 5 - 1 - 2 + 4 + 3 + 3
  EXPECT_EQ(mesh->solid.nb_polyhedra(), 12);
  expect_consistent(mesh->solid);
}

TEST(ModifierLifetime, MoveConstructionTransfersTheStateOnce) {
  auto mesh = lone_tetrahedron();
  // Held by pointer so that the moved-from modifier can be destroyed while the second one is still
  // in use.
  auto first = std::make_unique<TetrahedralSolidModifier>(mesh->solid, mesh->builder);
  first->split_tetrahedron(0, tetrahedron_centroid(mesh->solid, 0));
  TetrahedralSolidModifier second{std::move(*first)};
  first.reset();  // moved-from: neither cleans nor removes the flags
  // One replaced tetrahedron plus its four children: a clean by the moved-from destructor would
  // have left 4.
  EXPECT_EQ(mesh->solid.nb_polyhedra(), 5);
  EXPECT_FALSE(second.is_tetrahedron_active(0));
  EXPECT_THAT(to_vector(second.updated_tetrahedron(0)), ElementsAre(1, 2, 3, 4));
  EXPECT_EQ(count_names(mesh->solid.polyhedron_attribute_manager(), "talvo_active"), 1);
  // The new owner must be able to go on modifying the solid, not just answer lookups.
  second.split_tetrahedron(1, tetrahedron_centroid(mesh->solid, 1));
  expect_active_consistent(second);
}

TEST(ModifierLifetime, MoveAssignmentCleansTheSolidItLetsGo) {
  auto left = lone_tetrahedron();
  auto right = two_tetrahedra();
  // The meshes are declared before the modifiers and so are destroyed after them. This order
  // matters, since a modifier still cleans its solid and removes its flags when it is destroyed.
  TetrahedralSolidModifier target{left->solid, left->builder};
  target.split_tetrahedron(0, tetrahedron_centroid(left->solid, 0));
  TetrahedralSolidModifier source{right->solid, right->builder};
  source.split_tetrahedron(1, tetrahedron_centroid(right->solid, 1));

  target = std::move(source);

  // The assignment has to finish the work on the left solid first: of its five tetrahedra the
  // replaced one is removed. The right solid is handed over uncleaned, with its flags and
  // replacement records intact.
  EXPECT_EQ(left->solid.nb_polyhedra(), 4);
  EXPECT_EQ(count_names(left->solid.polyhedron_attribute_manager(), "talvo_active"), 0);
  expect_consistent(left->solid);
  EXPECT_EQ(&target.solid(), &right->solid);
  EXPECT_FALSE(target.is_tetrahedron_active(1));
  EXPECT_THAT(to_vector(target.updated_tetrahedron(1)), ElementsAre(2, 3, 4, 5));
  EXPECT_EQ(count_names(right->solid.polyhedron_attribute_manager(), "talvo_active"), 1);
  expect_active_consistent(target);
}

TEST(ModifierLifetime, TwoModifiersOnOneSolidKeepTheirOwnFlags) {
  auto mesh = lone_tetrahedron();
  TetrahedralSolidModifier first{mesh->solid, mesh->builder};
  {
    TetrahedralSolidModifier second{mesh->solid, mesh->builder};
    EXPECT_EQ(count_names(mesh->solid.polyhedron_attribute_manager(), "talvo_active"), 2);
  }
  // The second modifier removes its own attribute and not the one of the same name that the first
  // still reads.
  EXPECT_EQ(count_names(mesh->solid.polyhedron_attribute_manager(), "talvo_active"), 1);
  EXPECT_TRUE(first.is_tetrahedron_active(0));
}

struct RealMeshCase {
  const char* name;
  bool stores;

  // GoogleTest finds this function by argument-dependent lookup and uses it to print the parameter
  // in messages, instead of the raw bytes of the struct.
  friend void PrintTo(const RealMeshCase& c, std::ostream* os) {
    *os << c.name << (c.stores ? " with stores" : " without stores");
  }
};

class ModifierSplitTetrahedronRealMeshTest : public ::testing::TestWithParam<RealMeshCase> {};

// Every third tetrahedron of a real mesh is split at its centroid: the children are positive,
// the volume stays, the mesh stays consistent before and after clean.
TEST_P(ModifierSplitTetrahedronRealMeshTest, KeepsTheMeshConsistentAndTheVolume) {
  auto mesh = test::real_mesh(GetParam().name);
  const TetrahedralSolid<3>& solid = mesh->solid;
  if (GetParam().stores) {
    solid.enable_facets();
    solid.enable_edges();
  }
  const double volume = test::total_volume(solid);
  TetrahedralSolidModifier modifier{solid, mesh->builder};
  const index_t nb_tetrahedra = solid.nb_polyhedra();
  // The bound was read before the loop, so children appended by the splits are not split in turn.
  for (index_t t = 0; t < nb_tetrahedra; t += 3) {
    const auto info = modifier.split_tetrahedron(t, tetrahedron_centroid(solid, t));
    for (const auto& child : info.tetrahedra) {
      ASSERT_EQ(tetrahedron_volume_sign(solid.tetrahedron(child.new_element)), SIDE::positive);
    }
  }
  expect_active_consistent(modifier);
  const auto is_active = [&](index_t t) { return modifier.is_tetrahedron_active(t); };
  EXPECT_NEAR(test::total_volume(solid, is_active), volume, 1e-9);
  modifier.clean();
  // The loop splits n / 3 tetrahedra, rounded up, and each split adds four and loses one. With n =
  // 10 it splits 0, 3, 6 and 9, that is (10 + 2) / 3 = 4 of them, which gives 10 + 3 * 4 = 22.
  EXPECT_EQ(solid.nb_polyhedra(), nb_tetrahedra + 3 * ((nb_tetrahedra + 2) / 3));
  expect_consistent(solid);
  EXPECT_NEAR(test::total_volume(solid), volume, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Meshes, ModifierSplitTetrahedronRealMeshTest,
                         ::testing::Values(RealMeshCase{"cube_1e3", false},
                                           RealMeshCase{"cube_1e3", true},
                                           RealMeshCase{"lshape_1e3", false},
                                           RealMeshCase{"lshape_1e3", true}),
                         [](const auto& info) {
                           // The suffix keeps the names unique, as each mesh appears once with
                           // stores and once without; "cube_1e3_stores" and "cube_1e3_bare" are
                           // two of the four.
                           return std::string{info.param.name} +
                                  (info.param.stores ? "_stores" : "_bare");
                         });

}  // namespace
}  // namespace talvo
