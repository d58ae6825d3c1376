// Renumbering a solid (by given permutations or along the Morton curve) and reserving room for
// its growth: the solid must stay the same solid under new indices, and a reservation must change
// nothing but the capacity.
#include <absl/strings/str_cat.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <array>
#include <cstdlib>
#include <numeric>
#include <optional>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "support/mesh_fixtures.h"
#include "talvo/basic/exception.h"
#include "talvo/basic/uuid.h"
#include "talvo/mesh/spatial_order.h"
#include "talvo/mesh/tetrahedral_solid.h"
#include "talvo/mesh/tetrahedral_solid_builder.h"

namespace talvo {
namespace {

using testing::StrEq;
using testing::ThrowsMessage;

// Lets a test parameter name either the solid built in code or one of the stored meshes; any name
// but "cube_five" goes to the loader.
void load_solid(const std::string& name, TetrahedralSolid<3>& solid) {
  if (name == "cube_five") {
    test::build_cube_five(solid);
  } else {
    test::load_test_solid(name, solid);
  }
}

// NO_ID marks a missing neighbour and is no position in the table, so it passes through unchanged:
// a border facet stays a border facet after renumbering.
index_t mapped(const std::vector<index_t>& old_to_new, index_t index) {
  return index == NO_ID ? NO_ID : old_to_new[index];
}

std::vector<index_t> identity(index_t size) {
  std::vector<index_t> order(size);
  std::iota(order.begin(), order.end(), index_t{0});
  return order;
}

// Sorting a copy must give 0, 1, ..., n - 1, which rules out duplicates and values out of range at
// once: {2, 0, 1} passes, {0, 0, 2} does not. An empty list passes.
bool is_permutation(const std::vector<index_t>& old_to_new) {
  std::vector<index_t> sorted = old_to_new;
  std::sort(sorted.begin(), sorted.end());
  return sorted == identity(static_cast<index_t>(old_to_new.size()));
}

// The stored facet order: the triangle's orientation kept, its smallest vertex first.
std::array<index_t, 3> smallest_first(const std::array<index_t, 3>& triangle) {
  // A rotation keeps the cyclic order where a sort could reverse it: {5, 2, 7} has its smallest at
  // position 1 and becomes {2, 7, 5}, while sorting would give {2, 5, 7}, the opposite
  // orientation.
  const auto smallest = std::min_element(triangle.begin(), triangle.end()) - triangle.begin();
  return {triangle[smallest], triangle[(smallest + 1) % 3], triangle[(smallest + 2) % 3]};
}

// Attribute values are functions of the index an element had when they were written, so that
// after a renumbering each value tells which element it belonged to.
double real_of(index_t element) { return 0.25 + 0.5 * element; }
// Distinct elements get distinct values, so a value that lands in the wrong place shows. The flag
// below is weaker, as it only separates one element in three from the others.
index_t index_of(index_t element) { return 3 * element + 1; }
bool flag_of(index_t element) { return element % 3 == 0; }

// One attribute of each kind on vertices and polyhedra (with and without properties), one on the
// facets and one on the edges when their stores are enabled, all filled from the current indices.
struct FilledAttributes {
  // The solid may be const because its attribute managers can still be modified through it. Build
  // this after enabling the stores and before renumbering: the values record the indices that are
  // current now.
  explicit FilledAttributes(const SolidMesh<3>& solid) {
    for (AttributeManager* manager :
         {&solid.vertex_attribute_manager(), &solid.polyhedron_attribute_manager()}) {
      // The defaults -1 and NO_ID differ from what real_of and index_of give for the elements of
      // these meshes, so an element that was never filled can be told from one that was. The
      // growth test relies on this for new elements.
      manager->create_attribute<double>(real, "real", -1., {false, true});
      manager->create_attribute<index_t>(index, "index", NO_ID, {true, false});
      manager->create_attribute<bool>(flag, "flag", false);
      fill(*manager);
    }
    if (solid.are_facets_enabled()) {
      solid.facets().facet_attribute_manager().create_attribute<index_t>(index, "index", NO_ID);
      fill_index(solid.facets().facet_attribute_manager());
    }
    if (solid.are_edges_enabled()) {
      solid.edges().edge_attribute_manager().create_attribute<index_t>(index, "index", NO_ID);
      fill_index(solid.edges().edge_attribute_manager());
    }
  }

  // Needs all three attributes in the manager. Facet and edge managers carry only the index
  // attribute, which is why they go through fill_index directly.
  void fill(AttributeManager& manager) const {
    const auto reals = manager.find_attribute<double>(real);
    const auto flags = manager.find_attribute<bool>(flag);
    for (index_t element = 0; element < manager.nb_elements(); ++element) {
      reals->set_value(element, real_of(element));
      flags->set_value(element, flag_of(element));
    }
    fill_index(manager);
  }
  void fill_index(AttributeManager& manager) const {
    const auto indices = manager.find_attribute<index_t>(index);
    for (index_t element = 0; element < manager.nb_elements(); ++element) {
      indices->set_value(element, index_of(element));
    }
  }

  // Each value sits at old_to_new[the index it was written for].
  void expect_followed(const AttributeManager& manager, const std::vector<index_t>& old_to_new,
                       const char* what) const {
    SCOPED_TRACE(what);
    // The sizes must agree before the loop uses the table to index the attributes. A failed ASSERT
    // leaves this function only, so the caller still goes on to its next check.
    ASSERT_EQ(manager.nb_elements(), old_to_new.size());
    const auto reals = manager.find_attribute<double>(real);
    const auto indices = manager.find_attribute<index_t>(index);
    const auto flags = manager.find_attribute<bool>(flag);
    for (index_t old = 0; old < old_to_new.size(); ++old) {
      // If old_to_new[2] is 5, element 5 must now hold what was written for element 2: 1.25, 7 and
      // false.
      EXPECT_EQ(reals->value(old_to_new[old]), real_of(old)) << old;
      EXPECT_EQ(indices->value(old_to_new[old]), index_of(old)) << old;
      EXPECT_EQ(flags->value(old_to_new[old]), flag_of(old)) << old;
    }
  }
  // Facet and edge indices never move: their values stay put.
  void expect_unmoved(const AttributeManager& manager, const char* what) const {
    SCOPED_TRACE(what);
    const auto indices = manager.find_attribute<index_t>(index);
    for (index_t element = 0; element < manager.nb_elements(); ++element) {
      EXPECT_EQ(indices->value(element), index_of(element)) << element;
    }
  }

  // Follows the same conditions as the constructor. A store enabled in between would hold no
  // attribute under this id, so the stores must stay as they were when the values were filled.
  void expect_followed(const SolidMesh<3>& solid, const SolidRenumbering& renumbering) const {
    expect_followed(solid.vertex_attribute_manager(), renumbering.vertices, "vertex attributes");
    expect_followed(solid.polyhedron_attribute_manager(), renumbering.polyhedra,
                    "polyhedron attributes");
    if (solid.are_facets_enabled()) {
      expect_unmoved(solid.facets().facet_attribute_manager(), "facet attribute");
    }
    if (solid.are_edges_enabled()) {
      expect_unmoved(solid.edges().edge_attribute_manager(), "edge attribute");
    }
  }

  // The same three ids serve in every manager that is filled, so one object can look up its values
  // on vertices, polyhedra, facets and edges. Tests also read them directly to reach a single
  // attribute.
  uuid real;
  uuid index;
  uuid flag;
};

// Everything a renumbering carries over, read through the public queries.
struct SolidSnapshot {
  // Copies everything by value, so the snapshot still describes the old solid after the builder
  // has changed that solid in place. Take it just before the operation under test.
  explicit SolidSnapshot(const SolidMesh<3>& solid) {
    for (index_t v = 0; v < solid.nb_vertices(); ++v) {
      points.push_back(solid.point(v));
      // Kept as an optional, since a vertex may belong to no polyhedron; that absence must survive
      // the renumbering too.
      associations.push_back(solid.polyhedron_around_vertex(v));
      walks.push_back(solid.polyhedra_around_vertex(v));
    }
    for (index_t p = 0; p < solid.nb_polyhedra(); ++p) {
      std::array<index_t, 4> corners{};
      std::array<index_t, 4> neighbours{};
      for (local_index_t l = 0; l < 4; ++l) {
        corners[l] = solid.polyhedron_vertex({p, l});
        // A border facet is stored as NO_ID, which turns the neighbours into plain indices that
        // mapped() can rename.
        neighbours[l] = solid.polyhedron_adjacent({p, l}).value_or(NO_ID);
      }
      vertices.push_back(corners);
      adjacents.push_back(neighbours);
    }
    for (index_t f = 0; f < solid.facets().nb_facets(); ++f) {
      const PolyhedronFacetVertices triangle = solid.facets().facet_vertices(f);
      facets.push_back({triangle[0], triangle[1], triangle[2]});
    }
    for (index_t e = 0; e < solid.edges().nb_edges(); ++e) {
      edges.push_back(solid.edges().edge_vertices(e));
    }
  }

  // `solid` is this snapshot's solid with every vertex v moved to renumbering.vertices[v] and
  // every polyhedron p to renumbering.polyhedra[p].
  void expect_renumbered(const SolidMesh<3>& solid, const SolidRenumbering& renumbering) const {
    // Both tables go from old to new: the loops run over old indices, look up the new place and
    // compare what the solid holds there with the renamed old content. The counts are asserted
    // first because the loops index by them.
    const std::vector<index_t>& vertex_of = renumbering.vertices;
    const std::vector<index_t>& polyhedron_of = renumbering.polyhedra;
    ASSERT_EQ(solid.nb_vertices(), points.size());
    ASSERT_EQ(solid.nb_polyhedra(), vertices.size());
    for (index_t p = 0; p < vertices.size(); ++p) {
      SCOPED_TRACE(absl::StrCat("old polyhedron ", p));
      for (local_index_t l = 0; l < 4; ++l) {
        // Same local order, hence the same orientation and the same local facets.
        EXPECT_EQ(solid.polyhedron_vertex({polyhedron_of[p], l}), vertex_of[vertices[p][l]]);
        // For example, if old polyhedron 2 had neighbour 4 across facet 1, and 2 moves to 0 and 4
        // to 3, then polyhedron 0 must have neighbour 3 across facet 1.
        EXPECT_EQ(solid.polyhedron_adjacent({polyhedron_of[p], l}).value_or(NO_ID),
                  mapped(polyhedron_of, adjacents[p][l]));
      }
    }
    for (index_t v = 0; v < points.size(); ++v) {
      SCOPED_TRACE(absl::StrCat("old vertex ", v));
      const index_t renumbered = vertex_of[v];
      EXPECT_EQ(solid.point(renumbered), points[v]);
      const std::optional<PolyhedronVertex> association = solid.polyhedron_around_vertex(renumbered);
      // Fatal on a mismatch, because the old association is dereferenced below whenever the new
      // one exists.
      ASSERT_EQ(association.has_value(), associations[v].has_value());
      if (association) {
        // Only the polyhedron index is renamed. The local vertex number stays, as the corners of a
        // polyhedron keep their local order.
        EXPECT_EQ(*association,
                  (PolyhedronVertex{polyhedron_of[associations[v]->polyhedron_id],
                                    associations[v]->vertex_id}));
      }
      // The walk crosses the same facets in the same order: the same list, renamed.
      PolyhedraAroundVertex expected_walk;
      // The comparison below depends on the order of the list, so a walk that reached the right
      // polyhedra in another sequence would fail.
      for (const PolyhedronVertex& reached : walks[v]) {
        expected_walk.push_back({polyhedron_of[reached.polyhedron_id], reached.vertex_id});
      }
      EXPECT_EQ(solid.polyhedra_around_vertex(renumbered), expected_walk);
    }
    ASSERT_EQ(solid.facets().nb_facets(), facets.size());
    // Facets keep their index while their vertices are renamed, and the new names can put another
    // vertex first. If {0, 4, 2} is renamed to {5, 1, 3}, the store must now hold {1, 3, 5}.
    for (index_t f = 0; f < facets.size(); ++f) {
      const std::array<index_t, 3> renamed{vertex_of[facets[f][0]], vertex_of[facets[f][1]],
                                           vertex_of[facets[f][2]]};
      const std::array<index_t, 3> expected = smallest_first(renamed);
      const PolyhedronFacetVertices stored = solid.facets().facet_vertices(f);
      EXPECT_EQ((std::array<index_t, 3>{stored[0], stored[1], stored[2]}), expected) << f;
      // Looks the facet up with the triangle as renamed, not as stored, so the search must find it
      // whichever of its vertices comes first.
      EXPECT_EQ(solid.facets().facet_from_vertices(renamed), f);
    }
    ASSERT_EQ(solid.edges().nb_edges(), edges.size());
    for (index_t e = 0; e < edges.size(); ++e) {
      // An edge has no orientation to keep, so its two new indices are simply put in ascending
      // order: {2, 6} renamed to {9, 4} must be stored as {4, 9}.
      const std::array<index_t, 2> renamed{vertex_of[edges[e][0]], vertex_of[edges[e][1]]};
      const std::array<index_t, 2> expected{std::min(renamed[0], renamed[1]),
                                            std::max(renamed[0], renamed[1])};
      EXPECT_EQ(solid.edges().edge_vertices(e), expected) << e;
      // The two vertices are passed in swapped order, so the lookup may not depend on which end is
      // given first.
      EXPECT_EQ(solid.edges().edge_from_vertices({renamed[1], renamed[0]}), e);
    }
  }

  // The outer index is the old index of an element: a vertex for points, associations and walks, a
  // polyhedron for vertices and adjacents, and the facet's or edge's own index for the last two.
  // Note that vertices holds the corners of polyhedra.
  std::vector<Point<3>> points;
  std::vector<std::optional<PolyhedronVertex>> associations;
  std::vector<PolyhedraAroundVertex> walks;
  std::vector<std::array<index_t, 4>> vertices;
  std::vector<std::array<index_t, 4>> adjacents;
  std::vector<std::array<index_t, 3>> facets;
  std::vector<std::array<index_t, 2>> edges;
};

// With this renumbering, expect_renumbered and expect_followed become checks that nothing changed
// at all, which is how the rejection and reservation tests use them.
SolidRenumbering identity_renumbering(const SolidMesh<3>& solid) {
  return {identity(solid.nb_vertices()), identity(solid.nb_polyhedra())};
}

enum class Order { identity, reversed, shuffled, morton };

// The first three orders only rearrange the identity, so they are permutations whatever the size
// of the solid. The Morton order depends on the coordinates and is computed from the solid as it
// is now, hence before any call to renumber.
SolidRenumbering renumbering_in(Order order, const SolidMesh<3>& solid) {
  SolidRenumbering renumbering = identity_renumbering(solid);
  switch (order) {
    case Order::identity:
      break;
    case Order::reversed:
      // Element i goes to n - 1 - i: five vertices get {4, 3, 2, 1, 0}.
      std::reverse(renumbering.vertices.begin(), renumbering.vertices.end());
      std::reverse(renumbering.polyhedra.begin(), renumbering.polyhedra.end());
      break;
    case Order::shuffled: {
      // A fixed seed makes a failure repeatable. One generator serves both shuffles, so swapping
      // the two calls would change both results.
      std::mt19937 random{20261218};
      std::shuffle(renumbering.vertices.begin(), renumbering.vertices.end(), random);
      std::shuffle(renumbering.polyhedra.begin(), renumbering.polyhedra.end(), random);
      break;
    }
    case Order::morton:
      renumbering = morton_renumbering(solid);
      break;
  }
  return renumbering;
}

const char* order_name(Order order) {
  switch (order) {
    case Order::identity:
      return "identity";
    case Order::reversed:
      return "reversed";
    case Order::shuffled:
      return "shuffled";
    case Order::morton:
      return "morton";
  }
  // Reached only for a value outside the enumerators; it gives every path a return value.
  return "";
}

using RenumberCase = std::tuple<std::string, Order, bool>;

// The parameters are the mesh name, the order, and whether the facet and edge stores are enabled.
class RenumberTest : public testing::TestWithParam<RenumberCase> {};

TEST_P(RenumberTest, MovesEveryElementAndKeepsTheSameSolid) {
  const auto& [mesh, order, stores] = GetParam();
  TetrahedralSolid<3> solid;
  load_solid(mesh, solid);
  if (stores) {
    solid.enable_facets();
    solid.enable_edges();
  }
  // The order matters: stores first, so that they receive attributes and appear in the snapshot,
  // then the values and the snapshot, and only then the renumbering, which changes the solid in
  // place.
  const FilledAttributes attributes{solid};
  const SolidSnapshot before{solid};
  const SolidRenumbering renumbering = renumbering_in(order, solid);
  TetrahedralSolidBuilder<3> builder{solid};
  builder.renumber(renumbering);
  before.expect_renumbered(solid, renumbering);
  attributes.expect_followed(solid, renumbering);
  test::expect_consistent(solid);
}

// Three meshes, four orders and two store settings make 24 cases.
INSTANTIATE_TEST_SUITE_P(
    MeshesOrdersAndStores, RenumberTest,
    testing::Combine(testing::Values("cube_five", "cube_1e3", "lshape_1e3"),
                     testing::Values(Order::identity, Order::reversed, Order::shuffled,
                                     Order::morton),
                     testing::Bool()),
    [](const testing::TestParamInfo<RenumberCase>& info) {
      // Gives names such as cube_five_reversed_stores. GoogleTest needs them to be unique and made
      // of letters, digits and underscores here, which the mesh names respect.
      return absl::StrCat(std::get<0>(info.param), "_", order_name(std::get<1>(info.param)),
                          std::get<2>(info.param) ? "_stores" : "_no_stores");
    });

TEST(SolidRenumberTest, CarriesReplacedTetrahedraAlongAndWalksStillMissThem) {
  const unsigned seed = 7;
  SCOPED_TRACE(absl::StrCat("seed=", seed));
  TetrahedralSolid<3> solid;
  test::load_test_solid("cube_1e3", solid);
  solid.enable_facets();
  solid.enable_edges();
  TetrahedralSolidBuilder<3> builder{solid};
  // The flags are indexed by the numbering in force after the splits and before the renumbering.
  // The attributes and the snapshot come after the splits, so they cover the new tetrahedra and
  // the replaced ones alike.
  const std::vector<bool> replaced = test::split_random_tetrahedra(solid, builder, 40, seed);
  const FilledAttributes attributes{solid};
  const SolidSnapshot before{solid};

  const SolidRenumbering renumbering = morton_renumbering(solid);
  ASSERT_EQ(renumbering.polyhedra.size(), solid.nb_polyhedra()) << "replaced ones included";
  builder.renumber(renumbering);

  before.expect_renumbered(solid, renumbering);
  attributes.expect_followed(solid, renumbering);
  std::vector<bool> replaced_now(solid.nb_polyhedra(), false);
  for (index_t old = 0; old < replaced.size(); ++old) {
    // Carries the flags over to the new numbering: if replaced tetrahedron 12 moves to place 3,
    // replaced_now[3] becomes true. Without this step the filter below would exclude the wrong
    // tetrahedra.
    replaced_now[renumbering.polyhedra[old]] = replaced[old];
  }
  test::expect_consistent(solid, [&](index_t t) { return !replaced_now[t]; });
  for (index_t v = 0; v < solid.nb_vertices(); ++v) {
    // Replaced tetrahedra are still stored and still have vertices, so only the links followed by
    // the walk keep them out. A link renamed wrongly could lead back to one of them.
    for (const PolyhedronVertex& reached : solid.polyhedra_around_vertex(v)) {
      EXPECT_FALSE(replaced_now[reached.polyhedron_id]) << "vertex " << v;
    }
  }
}

// Each case damages a valid renumbering in a single way. The lambdas capture nothing, so they
// convert to this plain function pointer.
struct RejectedRenumbering {
  const char* description;
  void (*spoil)(SolidRenumbering&);
};

TEST(SolidRenumberTest, RejectsWhatIsNotAPermutationBeforeChangingAnything) {
  // The cases cover wrong sizes, duplicates and values out of range, on either list. A duplicate
  // keeps the size right but leaves another place unfilled, so comparing sizes would not reveal
  // it. The last case needs a solid with at least three polyhedra.
  const std::vector<RejectedRenumbering> cases{
      {"a vertex short", [](SolidRenumbering& r) { r.vertices.pop_back(); }},
      {"a vertex too many", [](SolidRenumbering& r) { r.vertices.push_back(0); }},
      {"two vertices to one place", [](SolidRenumbering& r) { r.vertices[1] = r.vertices[0]; }},
      {"a vertex out of range",
       [](SolidRenumbering& r) { r.vertices.back() = static_cast<index_t>(r.vertices.size()); }},
      {"no polyhedra", [](SolidRenumbering& r) { r.polyhedra.clear(); }},
      {"two polyhedra to one place",
       [](SolidRenumbering& r) { r.polyhedra.back() = r.polyhedra.front(); }},
      {"a polyhedron to NO_ID", [](SolidRenumbering& r) { r.polyhedra[2] = NO_ID; }},
  };
  TetrahedralSolid<3> solid;
  test::build_cube_five(solid);
  solid.enable_facets();
  solid.enable_edges();
  // Filled once for all the cases: as every call must be refused without effect, a change left
  // behind by one case would show in the checks that follow it.
  const FilledAttributes attributes{solid};
  const SolidSnapshot before{solid};
  const SolidRenumbering unchanged = identity_renumbering(solid);
  TetrahedralSolidBuilder<3> builder{solid};
  for (const RejectedRenumbering& rejected : cases) {
    SCOPED_TRACE(rejected.description);
    // Computed anew for each case, since spoil edits it. The list that is not spoiled remains a
    // real reordering, so moving the vertices before checking the polyhedra would be noticed
    // below.
    SolidRenumbering renumbering = morton_renumbering(solid);
    rejected.spoil(renumbering);
    EXPECT_THAT([&] { builder.renumber(renumbering); },
                ThrowsMessage<KesmarException>(
                    StrEq("[SolidMeshBuilder::renumber] The renumbering is not a permutation of "
                          "the vertices and polyhedra of the solid")));
    before.expect_renumbered(solid, unchanged);
    attributes.expect_followed(solid, unchanged);
  }
  test::expect_consistent(solid);
}

// ---- Morton order ----

// The 2-bit Morton code of a cell of a 4 x 4 x 4 grid: bits z1 y1 x1 z0 y0 x0.
index_t grid_morton_code(index_t x, index_t y, index_t z) {
  // Interleaves the bits with x lowest. For x = 3, y = 1, z = 2, the low bits give 1 + 2 = 3 and
  // the high bits 8 + 32, so the code is 43.
  index_t code = 0;
  for (index_t bit = 0; bit < 2; ++bit) {
    code |= ((x >> bit) & 1) << (3 * bit);
    code |= ((y >> bit) & 1) << (3 * bit + 1);
    code |= ((z >> bit) & 1) << (3 * bit + 2);
  }
  return code;
}

TEST(MortonRenumberingTest, OrdersAGridAlongTheZCurveOnEveryAxis) {
  // The points of a 4 x 4 x 4 grid spanning the box, created in a shuffled order, and one
  // flat tetrahedron {v, v, v, v} per point, whose barycenter is the point itself.
  std::vector<std::array<index_t, 3>> cells;
  for (index_t z = 0; z < 4; ++z) {
    for (index_t y = 0; y < 4; ++y) {
      for (index_t x = 0; x < 4; ++x) {
        cells.push_back({x, y, z});
      }
    }
  }
  std::mt19937 random{11};
  // Creation in grid order would leave the points partly sorted already; after the shuffle, the
  // expected indices have to come from the coordinates.
  std::shuffle(cells.begin(), cells.end(), random);
  TetrahedralSolid<3> solid;
  TetrahedralSolidBuilder<3> builder{solid};
  for (const std::array<index_t, 3>& cell : cells) {
    const index_t v = builder.create_point(Point<3>{{static_cast<double>(cell[0]),
                                                     static_cast<double>(cell[1]),
                                                     static_cast<double>(cell[2])}});
    // Created right after its point, so tetrahedron v has the same index as vertex v and both
    // lists can be compared with one expected value.
    builder.create_tetrahedron({v, v, v, v});
  }
  const SolidRenumbering renumbering = morton_renumbering(solid);
  ASSERT_EQ(renumbering.vertices.size(), cells.size());
  ASSERT_EQ(renumbering.polyhedra.size(), cells.size());
  for (index_t v = 0; v < cells.size(); ++v) {
    // The 64 cells have the codes 0 to 63, each exactly once, so the rank of a point along the
    // curve is its code and no sorting is needed here.
    const index_t expected = grid_morton_code(cells[v][0], cells[v][1], cells[v][2]);
    EXPECT_EQ(renumbering.vertices[v], expected) << "vertex " << v;
    EXPECT_EQ(renumbering.polyhedra[v], expected) << "polyhedron " << v;
  }
}

// The first two lists describe the solid to build; the last two are the expected tables from old
// to new index, not the elements listed in sorted order.
struct TieCase {
  const char* description;
  std::vector<Point<3>> points;
  std::vector<std::array<index_t, 4>> tetrahedra;
  std::vector<index_t> vertices;
  std::vector<index_t> polyhedra;
};

TEST(MortonRenumberingTest, EqualCodesKeepTheirFormerOrder) {
  const Point<3> low{{0, 0, 0}};
  const Point<3> high{{1, 1, 1}};
  // In the second case, point 0 is a high and follows the three lows, so it goes to place 3.
  // Tetrahedron 1 has only low vertices and comes first; 0 and 2 share a barycenter at 0.5 on each
  // axis and keep their order, which gives {1, 0, 2}.
  const std::vector<TieCase> cases{
      {"an empty solid", {}, {}, {}, {}},
      // 0 = high, 1 = low, 2 = high, 3 = low, 4 = low: the lows first, then the highs, each in
      // their former order. Tetrahedra 0 and 2 repeat the same vertices.
      {"repeated points and repeated tetrahedra",
       {high, low, high, low, low},
       {{0, 1, 2, 3}, {1, 3, 4, 4}, {0, 1, 2, 3}},
       {3, 0, 4, 1, 2},
       {1, 0, 2}},
      {"all points equal (an empty box)",
       {high, high, high, high},
       {{3, 2, 1, 0}, {0, 1, 2, 3}},
       {0, 1, 2, 3},
       {0, 1}},
      // A NaN point lands in the lowest cell, tied with the low point and kept ahead of it; the
      // box is that of the other points.
      {"a point with NaN coordinates",
       {high, Point<3>{{std::nan(""), std::nan(""), std::nan("")}}, low},
       {},
       {2, 0, 1},
       {}},
      // A square in the plane z = 0: the flat axis adds nothing, x then y order the corners.
      {"a flat solid",
       {Point<3>{{1, 1, 0}}, Point<3>{{0, 1, 0}}, Point<3>{{1, 0, 0}}, Point<3>{{0, 0, 0}}},
       {{0, 0, 0, 0}, {3, 3, 3, 3}},
       {3, 2, 1, 0},
       {1, 0}},
  };
  for (const TieCase& tie : cases) {
    SCOPED_TRACE(tie.description);
    TetrahedralSolid<3> solid;
    TetrahedralSolidBuilder<3> builder{solid};
    // All points are created before the tetrahedra, so that the indices named by the tetrahedra
    // exist.
    for (const Point<3>& point : tie.points) {
      builder.create_point(point);
    }
    for (const std::array<index_t, 4>& tetrahedron : tie.tetrahedra) {
      builder.create_tetrahedron(tetrahedron);
    }
    const SolidRenumbering renumbering = morton_renumbering(solid);
    EXPECT_EQ(renumbering.vertices, tie.vertices);
    EXPECT_EQ(renumbering.polyhedra, tie.polyhedra);
  }
}

// Mean index distance between the vertices of each tetrahedron edge and between adjacent
// tetrahedra: small when neighbours are stored close together.
struct IndexSpread {
  double vertices{0.};
  double polyhedra{0.};
};

// Both means are quotients, so the solid needs at least one tetrahedron and one adjacency;
// otherwise a division of zero by zero would give NaN.
IndexSpread index_spread(const SolidMesh<3>& solid) {
  double vertex_sum = 0.;
  double polyhedron_sum = 0.;
  std::size_t nb_adjacencies = 0;
  for (index_t p = 0; p < solid.nb_polyhedra(); ++p) {
    for (local_index_t a = 0; a < 4; ++a) {
      for (local_index_t b = a + 1; b < 4; ++b) {
        // Converting before subtracting lets the difference be negative until std::abs: indices 2
        // and 5 are 3 apart in either order.
        vertex_sum += std::abs(static_cast<double>(solid.polyhedron_vertex({p, a})) -
                               static_cast<double>(solid.polyhedron_vertex({p, b})));
      }
      if (const std::optional<index_t> adjacent = solid.polyhedron_adjacent({p, a})) {
        polyhedron_sum += std::abs(static_cast<double>(*adjacent) - static_cast<double>(p));
        ++nb_adjacencies;
      }
    }
  }
  // A tetrahedron has six vertex pairs: {0, 1, 2, 3} alone sums to 10 and gives 10 / 6. An
  // adjacency is met from both sides, but it is counted twice in the sum and in the divisor, so
  // the mean is not affected.
  return {vertex_sum / (6. * solid.nb_polyhedra()),
          polyhedron_sum / static_cast<double>(nb_adjacencies)};
}

class MortonOnRealMeshTest : public testing::TestWithParam<std::string> {};

TEST_P(MortonOnRealMeshTest, PermutesEveryElementAndStoresNeighboursCloser) {
  TetrahedralSolid<3> solid;
  test::load_test_solid(GetParam(), solid);
  // Measured now because the renumbering replaces the stored order that serves as reference.
  const IndexSpread before = index_spread(solid);
  const SolidRenumbering renumbering = morton_renumbering(solid);
  ASSERT_EQ(renumbering.vertices.size(), solid.nb_vertices());
  ASSERT_EQ(renumbering.polyhedra.size(), solid.nb_polyhedra());
  // Checks the tables directly, before the builder receives them, so a bad table is reported as
  // such and not only as a rejected renumbering.
  EXPECT_TRUE(is_permutation(renumbering.vertices));
  EXPECT_TRUE(is_permutation(renumbering.polyhedra));
  TetrahedralSolidBuilder<3> builder{solid};
  builder.renumber(renumbering);
  const IndexSpread after = index_spread(solid);
  // The limits are relative to the order in which the mesh was loaded: a mean vertex distance of
  // 300 must fall below 150, while a mean polyhedron distance of 300 must fall below 75.
  EXPECT_LT(after.vertices, before.vertices / 2) << before.vertices << " -> " << after.vertices;
  EXPECT_LT(after.polyhedra, before.polyhedra / 4) << before.polyhedra << " -> " << after.polyhedra;
  test::expect_consistent(solid);
}

INSTANTIATE_TEST_SUITE_P(TestMeshes, MortonOnRealMeshTest,
                         testing::Values("cube_1e3", "lshape_1e3", "cube_1e4"));

// ---- Reservation ----

class ReserveTest : public testing::TestWithParam<bool> {};

TEST_P(ReserveTest, ChangesNoElementAndAllocatesNothingForWhatIsThere) {
  TetrahedralSolid<3> solid;
  test::load_test_solid("lshape_1e3", solid);
  if (GetParam()) {
    solid.enable_facets();
    solid.enable_edges();
  }
  const FilledAttributes attributes{solid};
  const SolidSnapshot before{solid};
  const SolidRenumbering unchanged = identity_renumbering(solid);
  // Read after the stores and attributes are in place, so that any later difference comes from
  // reserve alone.
  const std::size_t bytes = solid.memory_bytes();
  TetrahedralSolidBuilder<3> builder{solid};
  const index_t nb_vertices = solid.nb_vertices();
  const index_t nb_polyhedra = solid.nb_polyhedra();
  // The three requests ask for the current counts, for nothing and for half. None exceeds what is
  // there, so the memory must neither grow nor shrink.
  for (const auto& [vertices, polyhedra] :
       {std::pair{nb_vertices, nb_polyhedra}, std::pair{index_t{0}, index_t{0}},
        std::pair{nb_vertices / 2, nb_polyhedra / 2}}) {
    SCOPED_TRACE(absl::StrCat("reserve(", vertices, ", ", polyhedra, ")"));
    builder.reserve(vertices, polyhedra);
    EXPECT_EQ(solid.memory_bytes(), bytes);
  }
  // Asking for twice the counts must raise memory_bytes although no element is added, which shows
  // that it measures capacity. The checks after it make sure that the move to larger storage lost
  // nothing.
  builder.reserve(2 * nb_vertices, 2 * nb_polyhedra);
  EXPECT_GT(solid.memory_bytes(), bytes);
  before.expect_renumbered(solid, unchanged);
  attributes.expect_followed(solid, unchanged);
  test::expect_consistent(solid);
}

INSTANTIATE_TEST_SUITE_P(StoresOnAndOff, ReserveTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                           return info.param ? "stores" : "no_stores";
                         });

// Each split by hand brings one vertex, four stored tetrahedra, six facets and four edges. With
// room reserved for `nb_splits` of them, nothing but the point count may change memory_bytes,
// also when the solid is renumbered between the reservation and the growth.
using ReserveGrowthCase = std::tuple<bool, bool>;

// The parameters are whether the stores are enabled and whether the solid is renumbered between
// the reservation and the splits.
class ReserveGrowthTest : public testing::TestWithParam<ReserveGrowthCase> {};

TEST_P(ReserveGrowthTest, GrowingUpToTheReservationReallocatesNothing) {
  const auto& [stores, renumber_in_between] = GetParam();
  // Each count starts from a newly loaded solid, as the splits alter it and the memory comparison
  // needs a reservation made for that count alone.
  for (const int nb_splits : {1, 8, 40, 150}) {
    const unsigned seed = 3;
    SCOPED_TRACE(absl::StrCat("splits=", nb_splits, " seed=", seed));
    TetrahedralSolid<3> solid;
    test::load_test_solid("cube_1e3", solid);
    if (stores) {
      solid.enable_facets();
      solid.enable_edges();
    }
    const FilledAttributes attributes{solid};
    const index_t nb_old_vertices = solid.nb_vertices();
    const index_t nb_old_polyhedra = solid.nb_polyhedra();
    TetrahedralSolidBuilder<3> builder{solid};
    // The arguments are total counts, not additions. Replaced tetrahedra stay stored, so a split
    // takes four new places: 40 splits need room for 160 more polyhedra.
    builder.reserve(nb_old_vertices + nb_splits, nb_old_polyhedra + 4 * nb_splits);
    // Stays the identity when nothing is renumbered, so the checks below can go through the same
    // tables in both variants.
    SolidRenumbering renumbering = identity_renumbering(solid);
    if (renumber_in_between) {
      renumbering = morton_renumbering(solid);
      builder.renumber(renumbering);
    }
    const std::size_t bytes = solid.memory_bytes();
    // Keeps a reference to the first value so that its address can be compared after the growth:
    // equal byte counts alone would not show that the values stayed where they were.
    const double& first_value =
        solid.vertex_attribute_manager().find_attribute<double>(attributes.real)->value(0);

    // The flags use the numbering after any renumbering, so they serve as they are in the final
    // check, with no translation to new indices.
    const std::vector<bool> replaced = test::split_random_tetrahedra(solid, builder, nb_splits, seed);

    // Only the new points may add memory: with 8 splits the total must rise by exactly 8 *
    // sizeof(Point<3>).
    EXPECT_EQ(solid.memory_bytes(), bytes + nb_splits * sizeof(Point<3>));
    EXPECT_EQ(&first_value,
              &solid.vertex_attribute_manager().find_attribute<double>(attributes.real)->value(0));
    // The old elements keep their values, the new ones hold the defaults.
    const auto reals = solid.vertex_attribute_manager().find_attribute<double>(attributes.real);
    const auto indices =
        solid.polyhedron_attribute_manager().find_attribute<index_t>(attributes.index);
    for (index_t v = 0; v < nb_old_vertices; ++v) {
      EXPECT_EQ(reals->value(renumbering.vertices[v]), real_of(v)) << v;
    }
    // New vertices are appended behind the old ones, after any renumbering, so their indices need
    // no translation.
    for (index_t v = nb_old_vertices; v < solid.nb_vertices(); ++v) {
      EXPECT_EQ(reals->value(v), -1.) << v;
    }
    // Replaced tetrahedra are included: a split must leave their attribute values in place.
    for (index_t p = 0; p < nb_old_polyhedra; ++p) {
      EXPECT_EQ(indices->value(renumbering.polyhedra[p]), index_of(p)) << p;
    }
    for (index_t p = nb_old_polyhedra; p < solid.nb_polyhedra(); ++p) {
      EXPECT_EQ(indices->value(p), NO_ID) << p;
    }
    test::expect_consistent(solid, [&](index_t t) { return !replaced[t]; });
  }
}

// Two flags make four cases, named from no_stores to stores_renumbered.
INSTANTIATE_TEST_SUITE_P(StoresAndRenumbering, ReserveGrowthTest,
                         testing::Combine(testing::Bool(), testing::Bool()),
                         [](const testing::TestParamInfo<ReserveGrowthCase>& info) {
                           return absl::StrCat(std::get<0>(info.param) ? "stores" : "no_stores",
                                               std::get<1>(info.param) ? "_renumbered" : "");
                         });

}  // namespace
}  // namespace talvo
