// Edge splits: two halves per tetrahedron around the edge, the sided records and failures.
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

// Hands the caught exception back by value, so a test can check its message, type and data after
// the call has unwound. An exception of another type passes through to the test framework. When
// nothing is thrown, the test is marked as failed but goes on, which is why a placeholder must
// still be returned.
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

// Copies the set in its iteration order, so comparisons with the result check the order of the
// indices as well as their presence.
std::vector<index_t> to_vector(const SmallSet<index_t, 10>& set) { return {set.begin(), set.end()}; }

// Looks for the first neighbouring pair that is not strictly increasing. A repeated entry x, x
// counts as such a pair because x < x is false, so duplicates fail just as a descending pair does.
// Lists with no entry or one entry pass.
bool is_sorted_unique(const SplitEdgeInfo::Mappings& mappings) {
  return std::adjacent_find(mappings.begin(), mappings.end(),
                            [](const auto& a, const auto& b) { return !(a < b); }) ==
         mappings.end();
}

// The sized record: every list a split fills has its room, every entry (NO_ID, NO_ID); the
// lists of stores that are off, and the first and second edges, start empty.
TEST(SplitEdgeInfoRecord, SizedConstructorMakesPlaceholderEntries) {
  const Mapping<index_t> placeholder{NO_ID, NO_ID};
  // The four flag combinations show that the edge flag alone sizes the middle edges and the facet
  // flag alone sizes the three facet lists.
  for (const bool edges : {false, true}) {
    for (const bool facets : {false, true}) {
      SCOPED_TRACE(absl::StrCat("edges ", edges, ", facets ", facets));
      // The 3 is the number of tetrahedra around the edge; the expected sizes below are multiples
      // of it.
      const SplitEdgeInfo info{3, edges, facets};
      EXPECT_EQ(info.vertex, NO_ID);
      EXPECT_THAT(info.edge_vertices, ElementsAre(NO_ID, NO_ID));
      const auto expect_placeholders = [&](const SplitEdgeInfo::Mappings& list,
                                           std::size_t size, const char* name) {
        EXPECT_EQ(list.size(), size) << name;
        EXPECT_TRUE(std::all_of(list.begin(), list.end(),
                                [&](const auto& entry) { return entry == placeholder; }))
            << name;
      };
      expect_placeholders(info.first_tetrahedra, 3, "first tetrahedra");
      expect_placeholders(info.second_tetrahedra, 3, "second tetrahedra");
      // Room is made for two facets through the edge per tetrahedron, 2 * 3 = 6. Neighbours share
      // such facets, so a performed split can end with fewer: a closed ring of three tetrahedra
      // leaves 3 entries on each side.
      expect_placeholders(info.first_facets, facets ? 6 : 0, "first facets");
      expect_placeholders(info.second_facets, facets ? 6 : 0, "second facets");
      expect_placeholders(info.middle_facets, facets ? 3 : 0, "middle facets");
      // Each tetrahedron has two vertices off the edge, so up to 2 * 3 = 6 edges can start at the
      // new vertex.
      expect_placeholders(info.middle_edges, edges ? 6 : 0, "middle edges");
      // Both stay empty even with edges enabled, so code that reads entry 0 must only do so after
      // a split has filled them.
      EXPECT_TRUE(info.first_edges.empty());
      EXPECT_TRUE(info.second_edges.empty());
    }
  }
}

//   lone_tetrahedron, edge (0, 1): local positions e0 = 0, e1 = 1, so (o0, o1) = (3, 2);
//   half A = (p, 3, 2, 0) keeps 0, half B = (p, 2, 3, 1) keeps 1.
TEST(SplitEdge, LoneTetrahedronEdgeGivesTwoHalves) {
  auto mesh = test::lone_tetrahedron();
  const TetrahedralSolid<3>& solid = mesh->solid;
  solid.enable_facets();
  solid.enable_edges();
  TetrahedralSolidModifier modifier{solid, mesh->builder};
  // The order {0, 1} sets the direction of the facet edge: 0 becomes the end kept by the first
  // half, 1 the end kept by the second.
  const auto edge = solid.polyhedron_facet_edge_from_vertices({0, 1}).value();
  const index_t old_edge = solid.edges().edge_from_vertices({0, 1}).value();

  const auto info = modifier.split_edge(edge, Point<3>{{0.5, 0, 0}});

  const index_t p = info.vertex;
  // The mesh has vertices 0 to 3, so the appended vertex gets index 4.
  EXPECT_EQ(p, 4);
  EXPECT_THAT(info.edge_vertices, ElementsAre(0, 1));
  ASSERT_EQ(info.first_tetrahedra.size(), 1);
  ASSERT_EQ(info.second_tetrahedra.size(), 1);
  const index_t a = info.first_tetrahedra[0].new_element;
  const index_t b = info.second_tetrahedra[0].new_element;
  EXPECT_EQ(info.first_tetrahedra[0].old_element, 0);
  EXPECT_EQ(info.second_tetrahedra[0].old_element, 0);
  // Replacing one end of the edge by p in (0, 1, 2, 3) gives (0, p, 2, 3) and (p, 1, 2, 3). The
  // two expected orders are even permutations of these, so both halves keep the orientation of the
  // old tetrahedron.
  EXPECT_EQ(vertices_of(solid, a), (std::array<index_t, 4>{p, 3, 2, 0}));
  EXPECT_EQ(vertices_of(solid, b), (std::array<index_t, 4>{p, 2, 3, 1}));
  // Facet i lies opposite vertex i. Facet 3 of each half therefore leaves out the kept end and is
  // the middle facet (p, 2, 3), across which the halves must name each other.
  EXPECT_EQ(solid.polyhedron_adjacent({a, 3}), b);
  EXPECT_EQ(solid.polyhedron_adjacent({b, 3}), a);
  // Facets (0, 1, 2) and (0, 1, 3) contain the edge and are both halved, giving two entries per
  // side. The only middle facet is (p, 2, 3), and the middle edges are p-2 and p-3.
  EXPECT_EQ(info.first_facets.size(), 2);
  EXPECT_EQ(info.second_facets.size(), 2);
  EXPECT_EQ(info.middle_facets.size(), 1);
  EXPECT_EQ(info.middle_edges.size(), 2);
  // The halves 0-p and 1-p both name the split edge as their origin, so data on the old edge can
  // be carried to either.
  EXPECT_THAT(info.first_edges,
              ElementsAre(Mapping<index_t>{solid.edges().edge_from_vertices({0, p}).value(),
                                           old_edge}));
  EXPECT_THAT(info.second_edges,
              ElementsAre(Mapping<index_t>{solid.edges().edge_from_vertices({1, p}).value(),
                                           old_edge}));
  // The two facets through the old edge can still be looked up by their vertices after the split;
  // they are only marked inactive.
  for (const index_t r : {2, 3}) {
    const std::array<index_t, 3> old_facet{0, 1, static_cast<index_t>(r)};
    EXPECT_FALSE(modifier.is_facet_active(solid.facets().facet_from_vertices(old_facet).value()));
  }
  expect_active_consistent(modifier);
}

// The parameter is the number of tetrahedra around the inner edge.
class SplitEdgeStarTest : public ::testing::TestWithParam<index_t> {};

//   edge_star(k): the inner edge 0-1 with k tetrahedra around it.
TEST_P(SplitEdgeStarTest, InnerEdgeGivesTwoHalvesPerTetrahedron) {
  const index_t k = GetParam();
  auto mesh = test::edge_star(k);
  const TetrahedralSolid<3>& solid = mesh->solid;
  solid.enable_facets();
  solid.enable_edges();
  TetrahedralSolidModifier modifier{solid, mesh->builder};
  // Measured before the split, while the solid holds no replaced tetrahedra that would be counted
  // twice.
  const double volume = test::total_volume(solid);
  const index_t old_edge = solid.edges().edge_from_vertices({0, 1}).value();
  // Must be read before the split, because afterwards no tetrahedron has the edge 0-1 any more.
  // Its order is the reference for the order of the records.
  const auto around = solid.polyhedra_around_edge({0, 1});

  const auto info = modifier.split_edge(old_edge, Point<3>{{0, 0, 0.25}});

  const index_t p = info.vertex;
  ASSERT_EQ(info.first_tetrahedra.size(), k);
  ASSERT_EQ(info.second_tetrahedra.size(), k);
  // Around an inner edge the ring is closed: each facet through the edge is shared by two
  // tetrahedra, so there are k of them and not 2 * k. There is one middle facet per tetrahedron
  // and one middle edge per ring vertex, again k each.
  EXPECT_EQ(info.first_facets.size(), k);
  EXPECT_EQ(info.second_facets.size(), k);
  EXPECT_EQ(info.middle_facets.size(), k);
  EXPECT_EQ(info.middle_edges.size(), k);
  // A shared facet or edge is met from two tetrahedra, so strict ordering also proves that it was
  // recorded only once.
  EXPECT_TRUE(is_sorted_unique(info.first_facets));
  EXPECT_TRUE(is_sorted_unique(info.second_facets));
  EXPECT_TRUE(is_sorted_unique(info.middle_edges));
  // The two lists run in parallel: entry i of both comes from the i-th tetrahedron around the
  // edge.
  for (index_t i = 0; i < k; ++i) {
    const index_t replaced = around[i];
    EXPECT_EQ(info.first_tetrahedra[i].old_element, replaced);
    EXPECT_EQ(info.second_tetrahedra[i].old_element, replaced);
    const index_t a = info.first_tetrahedra[i].new_element;
    const index_t b = info.second_tetrahedra[i].new_element;
    // The kept end sits at position 3 of each half, so this tells the two sides apart without
    // comparing all four vertices.
    EXPECT_EQ(solid.polyhedron_vertex({a, 3}), 0);
    EXPECT_EQ(solid.polyhedron_vertex({b, 3}), 1);
    EXPECT_EQ(tetrahedron_volume_sign(solid.tetrahedron(a)), SIDE::positive);
    EXPECT_EQ(tetrahedron_volume_sign(solid.tetrahedron(b)), SIDE::positive);
    // The replaced tetrahedron must lead to both of its halves, which lets a caller holding an old
    // index find what took its place.
    EXPECT_THAT(to_vector(modifier.updated_tetrahedron(replaced)), ElementsAre(a, b));
    EXPECT_FALSE(modifier.is_tetrahedron_active(replaced));
  }
  for (const auto& m : info.first_facets) {
    EXPECT_FALSE(modifier.is_facet_active(m.old_element));
    EXPECT_TRUE(modifier.is_facet_active(m.new_element));
    // Each old facet has one sub-facet in the first list and one in the second, so its update must
    // hold two indices.
    EXPECT_EQ(to_vector(modifier.updated_facet(m.old_element)).size(), 2);
  }
  for (const auto& m : info.middle_edges) {
    const auto& ends = solid.edges().edge_vertices(m.new_element);
    EXPECT_TRUE(ends[0] == p || ends[1] == p);
    // Middle edges have no predecessor, which the record expresses with NO_ID as the old element.
    EXPECT_EQ(m.old_element, NO_ID);
  }
  EXPECT_THAT(to_vector(modifier.updated_edge(old_edge)),
              ElementsAre(info.first_edges[0].new_element, info.second_edges[0].new_element));

  // The flat record lists the halves that keep 0 before those that keep 1.
  const SplitInfo flat{SplitEdgeInfo{info}};
  ASSERT_EQ(flat.tetrahedra.size(), 2 * k);
  for (index_t i = 0; i < k; ++i) {
    EXPECT_EQ(flat.tetrahedra[i], info.first_tetrahedra[i]);
    // The second halves start at offset k: for k = 3, entries 0 to 2 keep vertex 0 and entries 3
    // to 5 keep vertex 1.
    EXPECT_EQ(flat.tetrahedra[k + i], info.second_tetrahedra[i]);
  }
  // This is the sum of k first, k second and k middle facets; for k = 4 that makes 12.
  EXPECT_EQ(flat.facets.size(), 3 * k);
  // The two halves of the split edge come first, followed by the k middle edges.
  EXPECT_EQ(flat.edges.size(), k + 2);
  EXPECT_EQ(flat.edges[0], info.first_edges[0]);
  EXPECT_EQ(flat.edges[1], info.second_edges[0]);
  EXPECT_EQ(flat.vertex, p);

  expect_active_consistent(modifier);
  // Replaced tetrahedra stay in the solid until clean(), so the volume must be summed over the
  // active ones; otherwise old tetrahedra and their halves would both count.
  const auto is_active = [&](index_t t) { return modifier.is_tetrahedron_active(t); };
  EXPECT_NEAR(test::total_volume(solid, is_active), volume, 1e-12);
  // Comes last because the checks above use indices of the solid as the split left it. From here
  // on the whole solid is checked, not just its active part.
  modifier.clean();
  expect_consistent(solid);
}

// Three is the fewest tetrahedra that can close around an inner edge.
INSTANTIATE_TEST_SUITE_P(AroundEdge, SplitEdgeStarTest, ::testing::Values(3, 4, 5, 7));

TEST(SplitEdge, WithoutStoresTheListsHoldOnlyTetrahedra) {
  auto mesh = test::edge_star(4);
  const TetrahedralSolid<3>& solid = mesh->solid;
  TetrahedralSolidModifier modifier{solid, mesh->builder};
  // Given as {1, 0}, against the direction used in the other tests, to show that the facet edge
  // decides which end belongs to the first side.
  const auto edge = solid.polyhedron_facet_edge_from_vertices({1, 0}).value();

  const auto info = modifier.split_edge(edge, Point<3>{{0, 0, -0.5}});

  // The facet edge runs from 1 to 0: w0 = 1 keeps the first halves.
  EXPECT_THAT(info.edge_vertices, ElementsAre(1, 0));
  EXPECT_EQ(info.first_tetrahedra.size(), 4);
  for (const auto& m : info.first_tetrahedra) {
    EXPECT_EQ(solid.polyhedron_vertex({m.new_element, 3}), 1);
  }
  // With neither store enabled there are no facet or edge indices to report, so these lists must
  // be empty, not filled with placeholders.
  EXPECT_TRUE(info.first_facets.empty());
  EXPECT_TRUE(info.second_facets.empty());
  EXPECT_TRUE(info.middle_facets.empty());
  EXPECT_TRUE(info.first_edges.empty());
  EXPECT_TRUE(info.second_edges.empty());
  EXPECT_TRUE(info.middle_edges.empty());
  // The walk started at the facet edge's tetrahedron.
  EXPECT_EQ(info.first_tetrahedra[0].old_element, edge.polyhedron_facet.polyhedron_id);
  expect_active_consistent(modifier);
}

//   two_tetrahedra, border edge 1-2: it belongs to both tetrahedra (the walk jumps once).
TEST(SplitEdge, BorderEdgeWithTwoTetrahedra) {
  auto mesh = test::two_tetrahedra();
  const TetrahedralSolid<3>& solid = mesh->solid;
  solid.enable_facets();
  TetrahedralSolidModifier modifier{solid, mesh->builder};
  // Here the ring is open: n tetrahedra have n + 1 facets through the edge, so two give three,
  // whereas a closed ring of n has only n.
  const auto info = modifier.split_edge(solid.polyhedron_facet_edge_from_vertices({1, 2}).value(),
                                        centroid(solid, std::array<index_t, 2>{1, 2}));
  EXPECT_EQ(info.first_tetrahedra.size(), 2);
  // Facets through the edge: (0, 1, 2), (1, 2, 3), (1, 2, 4), each halved on both sides.
  EXPECT_EQ(info.first_facets.size(), 3);
  EXPECT_EQ(info.second_facets.size(), 3);
  expect_active_consistent(modifier);
}

TEST(SplitEdge, InterpolatesVertexAndAssignsEdgeAttributes) {
  auto mesh = test::edge_star(3);
  const TetrahedralSolid<3>& solid = mesh->solid;
  solid.enable_edges();
  const uuid height_id;
  // The vertex attribute and the edge attribute below are created with opposite flag pairs, as one
  // is to be interpolated and the other copied from old element to new.
  solid.vertex_attribute_manager().create_attribute<double>(height_id, "height", 0.,
                                                           {false, true});
  const auto height = solid.vertex_attribute_manager().find_attribute<double>(height_id);
  height->set_value(0, -1.);
  height->set_value(1, 1.);
  const uuid tag_id;
  solid.edges().edge_attribute_manager().create_attribute<int>(tag_id, "tag", 0, {true, false});
  const auto tag = solid.edges().edge_attribute_manager().find_attribute<int>(tag_id);
  const index_t old_edge = solid.edges().edge_from_vertices({0, 1}).value();
  tag->set_value(old_edge, 9);
  TetrahedralSolidModifier modifier{solid, mesh->builder};

  const auto info = modifier.split_edge(old_edge, Point<3>{{0, 0, 0.5}});

  // With -1 at vertex 0 and 1 at vertex 1, the expected 0.5 corresponds to weights 1/4 and 3/4:
  // -0.25 + 0.75.
  EXPECT_NEAR(height->value(info.vertex), 0.5, 1e-12);
  EXPECT_EQ(tag->value(info.first_edges[0].new_element), 9);
  EXPECT_EQ(tag->value(info.second_edges[0].new_element), 9);
  // Middle edges come from no old edge, so they keep the default value 0 instead of taking over
  // the 9.
  for (const auto& m : info.middle_edges) EXPECT_EQ(tag->value(m.new_element), 0);
}

//   edge_star(4) after tetrahedron 0 was split 1-to-4: a facet edge of the replaced
//   tetrahedron starts the walk there.
TEST(SplitEdge, InactiveTetrahedronAroundTheEdgeFailsBeforeAnythingIsCreated) {
  auto mesh = test::edge_star(4);
  const TetrahedralSolid<3>& solid = mesh->solid;
  TetrahedralSolidModifier modifier{solid, mesh->builder};
  // The last argument picks tetrahedron 0. The facet edge is taken before that tetrahedron is
  // replaced and is deliberately used afterwards.
  const auto edge = solid.polyhedron_facet_edge_from_vertices({0, 1}, 0).value();
  modifier.split_tetrahedron(0, centroid(solid, std::array<index_t, 4>{0, 1, 2, 3}));
  // Counted after the preparing split, so the comparisons at the end cover the refused call alone.
  const index_t nb_tetrahedra = solid.nb_polyhedra();
  const index_t nb_vertices = solid.nb_vertices();

  const auto e =
      catch_modifier_exception([&] { modifier.split_edge(edge, Point<3>{{0, 0, 0.1}}); });

  // The caller's error (a facet edge of a replaced tetrahedron), refused before any change.
  EXPECT_STREQ(e.what(),
               "[TetrahedralSolidModifier::split_edge] Tetrahedron 0 is inactive (already "
               "replaced by an operation)");
  EXPECT_EQ(e.type(), ExceptionType::data);
  // The exception carries a position, here the barycenter of the inactive tetrahedron. The cast
  // also checks the stored type, since std::any_cast throws when it differs.
  EXPECT_EQ(std::any_cast<Point<3>>(e.data()), solid.polyhedron_barycenter(0));
  EXPECT_EQ(solid.nb_polyhedra(), nb_tetrahedra);
  EXPECT_EQ(solid.nb_vertices(), nb_vertices);
}

//   edge_star(3) after the split of edge 0-1: the store still holds the edge, no tetrahedron.
TEST(SplitEdge, EdgeNoTetrahedronHasFails) {
  auto mesh = test::edge_star(3);
  const TetrahedralSolid<3>& solid = mesh->solid;
  solid.enable_edges();
  TetrahedralSolidModifier modifier{solid, mesh->builder};
  const index_t old_edge = solid.edges().edge_from_vertices({0, 1}).value();
  // This replaces all three tetrahedra around the edge, while the index old_edge remains valid in
  // the edge store.
  modifier.split_edge(old_edge, Point<3>{{0, 0, 0}});

  const auto e =
      catch_modifier_exception([&] { modifier.split_edge(old_edge, Point<3>{{0, 0, 0.5}}); });

  // The index overload has to find a tetrahedron first, so the failure differs from the inactive
  // one that a facet edge of a replaced tetrahedron produces.
  EXPECT_STREQ(e.what(), "[SplitEdge] Given edge corresponds to no tetrahedron");
  EXPECT_EQ(e.type(), ExceptionType::data);
  // Vertices 0 and 1 are still in the solid, so the middle of the old edge can be reported as the
  // position.
  EXPECT_EQ(std::any_cast<Point<3>>(e.data()),
            solid.edge_barycenter(std::array<index_t, 2>{0, 1}));
}

TEST(SplitEdge, IndexOutsideTheEdgeStoreFailsBeforeAnythingIsCreated) {
  for (const bool edges_enabled : {false, true}) {
    SCOPED_TRACE(edges_enabled ? "edges enabled" : "edges disabled");
    auto mesh = test::lone_tetrahedron();
    if (edges_enabled) mesh->solid.enable_edges();
    TetrahedralSolidModifier modifier{mesh->solid, mesh->builder};
    // A tetrahedron has six edges, 0 to 5, so 6 is the first index past the end. The explicit
    // index_t selects the overload that takes an edge index.
    const auto e =
        catch_modifier_exception([&] { modifier.split_edge(index_t{6}, Point<3>{{0, 0, 0}}); });
    // Converted to std::string so that the texts are compared and not two pointers. With edges
    // disabled the store counts 0 edges.
    EXPECT_EQ(std::string{e.what()},
              absl::StrCat("[SplitEdge] Edge 6 is not in the edge store (", edges_enabled ? 6 : 0,
                           " edges)"));
    EXPECT_EQ(e.type(), ExceptionType::data);
    EXPECT_EQ(mesh->solid.nb_vertices(), 4);
  }
}

struct RealMeshCase {
  const char* name;
  bool stores;

  // GoogleTest finds this function through the argument's type and uses it to name the parameter
  // in failure messages.
  friend void PrintTo(const RealMeshCase& c, std::ostream* os) {
    *os << c.name << (c.stores ? " with stores" : " without stores");
  }
};

class SplitEdgeRealMeshTest : public ::testing::TestWithParam<RealMeshCase> {};

// Random edges of active tetrahedra, inner and border, split at random points inside them.
TEST_P(SplitEdgeRealMeshTest, KeepsTheMeshConsistentAndTheVolume) {
  auto mesh = test::real_mesh(GetParam().name);
  const TetrahedralSolid<3>& solid = mesh->solid;
  if (GetParam().stores) {
    solid.enable_facets();
    solid.enable_edges();
  }
  const double volume = test::total_volume(solid);
  TetrahedralSolidModifier modifier{solid, mesh->builder};
  // A fixed seed makes runs repeatable with the same standard library. The distributions may give
  // other values under another one, so no check relies on particular draws.
  const unsigned seed = 2718;
  std::mt19937 rng{seed};
  // Staying at least a tenth of the length away from both ends keeps each half from becoming
  // nearly flat.
  std::uniform_real_distribution<double> along{0.1, 0.9};
  for (int step = 0; step < 200; ++step) {
    SCOPED_TRACE(absl::StrCat("seed=", seed, " step=", step));
    // Read again at each step, because every split deactivates tetrahedra and appends new ones.
    // The list must not be empty, or size() - 1 below would wrap around.
    const auto active = test::active_tetrahedra(modifier);
    const index_t t = active[std::uniform_int_distribution<std::size_t>{0, active.size() - 1}(rng)];
    // A tetrahedron has four facets and each facet three edges, hence the remainders by 4 and 3.
    const PolyhedronFacetEdge edge{{t, static_cast<local_index_t>(rng() % 4)},
                                   static_cast<local_index_t>(rng() % 3)};
    const auto ends = solid.polyhedron_facet_edge_vertices(edge);
    const double s = along(rng);
    // For s = 0.25 the point takes 3/4 of the first end and 1/4 of the second.
    const Point<3> point = solid.point(ends[0]) * (1 - s) + solid.point(ends[1]) * s;
    const auto info = modifier.split_edge(edge, point);
    for (const auto* side : {&info.first_tetrahedra, &info.second_tetrahedra}) {
      for (const auto& m : *side) {
        ASSERT_EQ(tetrahedron_volume_sign(solid.tetrahedron(m.new_element)), SIDE::positive);
      }
    }
  }
  expect_active_consistent(modifier);
  const auto is_active = [&](index_t t) { return modifier.is_tetrahedron_active(t); };
  // The tolerance is wider than in the star test, since rounding from 200 successive splits adds
  // up.
  EXPECT_NEAR(test::total_volume(solid, is_active), volume, 1e-9);
  modifier.clean();
  expect_consistent(solid);
  // Summed without a filter this time: the volume only matches if clean() has dropped the replaced
  // tetrahedra.
  EXPECT_NEAR(test::total_volume(solid), volume, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Meshes, SplitEdgeRealMeshTest,
                         ::testing::Values(RealMeshCase{"cube_1e3", false},
                                           RealMeshCase{"cube_1e3", true},
                                           RealMeshCase{"lshape_1e3", false},
                                           RealMeshCase{"lshape_1e3", true}),
                         [](const auto& info) {
                           // Test names must be unique, and each mesh appears twice, so the suffix
                           // is needed: cube_1e3_stores and cube_1e3_bare.
                           return std::string{info.param.name} +
                                  (info.param.stores ? "_stores" : "_bare");
                         });

}  // namespace
}  // namespace talvo
