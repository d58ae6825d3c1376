// Creation, vertex rewriting, replacement and adjacency computation through the builder.
#include <algorithm>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/mesh_fixtures.h"
#include "talvo/mesh/tetrahedral_solid.h"
#include "talvo/mesh/tetrahedral_solid_builder.h"

namespace talvo {
namespace {

using testing::ElementsAre;
using testing::Pair;
using testing::UnorderedElementsAre;

// Applies builder edits to small solids with known indices and to loaded meshes, then checks both
// what changed and what had to stay. Creating or rewriting a tetrahedron appends the facets and
// edges that were missing and updates vertex associations, but it does not glue: adjacency records
// change when they are set directly or when the adjacency computation is called. Facets and edges
// that fall out of use remain stored until the isolated ones are deleted. The adjacency tests
// therefore spoil or omit records first and then ask for the computation, on a list of tetrahedra
// or on the whole solid.
TEST(SolidBuilderTest, CreateTetrahedronAssociatesItsVerticesAndGluesNothing) {
  TetrahedralSolid<3> solid;
  test::build_two_tetrahedra(solid);
  solid.enable_facets();
  solid.enable_edges();
  const uuid id;
  solid.polyhedron_attribute_manager().create_attribute<bool>(id, "talvo_active", true);
  const auto active = solid.polyhedron_attribute_manager().find_attribute<bool>(id);
  // Tetrahedron 0 gets a value other than the default, so that the later check can tell a
  // default-filled new element from one copied from the tetrahedron it duplicates.
  active->set_value(0, false);
  TetrahedralSolidBuilder<3> builder{solid};
  const index_t facets_before = solid.facets().nb_facets();
  const index_t edges_before = solid.edges().nb_edges();

  // The same vertices as tetrahedron 0: a replacement of it.
  const index_t t = builder.create_tetrahedron({0, 1, 2, 3});
  EXPECT_EQ(t, 2u);
  // All four facets exist already in tetrahedron 0, yet the new one stays unglued: creation does
  // not search for neighbours.
  for (local_index_t f = 0; f < 4; ++f) {
    EXPECT_TRUE(solid.is_polyhedron_facet_on_border({t, f}));
  }
  // The most recent polyhedron takes the association of each of its vertices, even where one was
  // set.
  for (local_index_t v = 0; v < 4; ++v) {
    EXPECT_EQ(solid.polyhedron_around_vertex(v), (PolyhedronVertex{t, v})) << "overridden";
  }
  EXPECT_TRUE(active->value(t));
  EXPECT_EQ(solid.facets().nb_facets(), facets_before) << "no facet was missing";
  EXPECT_EQ(solid.edges().nb_edges(), edges_before);

  // New vertex 5: the facets holding it are appended in local facet order, the edges in the
  // order (0,1),(0,2),(0,3),(1,2),(1,3),(2,3).
  const index_t p = builder.create_point(Point<3>{{1, 1, 0}});
  const index_t u = builder.create_tetrahedron({1, p, 2, 4});
  // Facets in table order: (p,4,2), (1,2,4) (there already), (4,p,1), (1,p,2), each stored
  // in its orientation from the smallest vertex.
  ASSERT_EQ(solid.facets().nb_facets(), facets_before + 3);
  // The table gives (5, 4, 2); turning it to start at 2 without reversing it gives (2, 5, 4). In
  // the same way (4, 5, 1) becomes (1, 4, 5) below.
  EXPECT_THAT(solid.facets().facet_vertices(facets_before), ElementsAre(2u, p, 4u));
  EXPECT_THAT(solid.facets().facet_vertices(facets_before + 1), ElementsAre(1u, 4u, p));
  EXPECT_THAT(solid.facets().facet_vertices(facets_before + 2), ElementsAre(1u, p, 2u));
  // The facet was stored with tetrahedron {1,2,3,4} in the opposite orientation; lookup ignores
  // orientation, so it is found and not appended again.
  EXPECT_LT(solid.facets().facet_from_vertices({1, 2, 4}), facets_before);
  // Of the six edges, 1-2, 1-4 and 2-4 were stored already; the three that reach p are new.
  EXPECT_EQ(solid.edges().nb_edges(), edges_before + 3);
  EXPECT_THAT(solid.edges().edge_vertices(edges_before), ElementsAre(1u, p));
  EXPECT_THAT(solid.edges().edge_vertices(edges_before + 1), ElementsAre(2u, p));
  EXPECT_THAT(solid.edges().edge_vertices(edges_before + 2), ElementsAre(4u, p));
  EXPECT_EQ(solid.polyhedron_around_vertex(p), (PolyhedronVertex{u, 1}));
}

TEST(SolidBuilderTest, SetPolyhedronVertexAddsTheNewElementsAndKeepsTheOldOnes) {
  TetrahedralSolid<3> solid;
  test::build_two_tetrahedra(solid);
  solid.enable_facets();
  solid.enable_edges();
  TetrahedralSolidBuilder<3> builder{solid};
  const index_t p = builder.create_point(Point<3>{{0.9, 0.9, 0.9}});
  const index_t facets_before = solid.facets().nb_facets();
  const index_t edges_before = solid.edges().nb_edges();
  // Remembered now, because the facet must keep this index after the rewrite and lose it after the
  // deletion.
  const std::optional<index_t> old_facet = solid.facets().facet_from_vertices({1, 2, 4});
  // The precondition for the isolation check below: the association of vertex 4 is exactly the
  // corner about to be rewritten.
  ASSERT_EQ(solid.polyhedron_around_vertex(4), (PolyhedronVertex{1, 3}));

  builder.set_polyhedron_vertex({1, 3}, p);  // {1,2,3,4} -> {1,2,3,p}

  EXPECT_EQ(solid.polyhedron_vertex({1, 3}), p);
  EXPECT_EQ(solid.polyhedron_around_vertex(p), (PolyhedronVertex{1, 3}));
  EXPECT_TRUE(solid.is_vertex_isolated(4)) << "its association pointed at the rewritten vertex";
  // The shared facet {1,2,3} lies opposite local vertex 3, so it does not contain the rewritten
  // corner and the link stays right.
  EXPECT_EQ(solid.polyhedron_adjacent({1, 3}), 0u) << "adjacency records are left alone";
  // Three facets of a tetrahedron contain a given corner, and three edges reach it, hence three
  // new ones of each kind.
  EXPECT_EQ(solid.facets().nb_facets(), facets_before + 3);
  EXPECT_EQ(solid.edges().nb_edges(), edges_before + 3);
  EXPECT_EQ(solid.facets().facet_from_vertices({1, 2, 4}), old_facet) << "old facets stay";
  EXPECT_TRUE(solid.edges().edge_from_vertices({1, 4}).has_value());
  EXPECT_TRUE(solid.facets().facet_from_vertices({1, 2, p}).has_value());
  EXPECT_TRUE(solid.edges().edge_from_vertices({p, 3}).has_value());
  test::expect_consistent(solid);

  // Removed only once no polyhedron has them.
  const std::vector<index_t> facets = builder.facets_builder().delete_isolated_facets();
  const std::vector<index_t> edges = builder.edges_builder().delete_isolated_edges();
  EXPECT_EQ(facets[*old_facet], NO_ID);
  EXPECT_EQ(solid.facets().nb_facets(), facets_before);
  EXPECT_EQ(solid.edges().nb_edges(), edges_before);
  EXPECT_FALSE(solid.edges().edge_from_vertices({1, 4}).has_value());
  // The vector is indexed by old edge, so it has the size of the store before deletion, added
  // edges included.
  EXPECT_EQ(edges.size(), edges_before + 3);
  test::expect_consistent(solid);
}

TEST(SolidBuilderTest, SetPolyhedronVertexKeepsAnAssociationThatPointsElsewhere) {
  TetrahedralSolid<3> solid;
  test::build_two_tetrahedra(solid);
  TetrahedralSolidBuilder<3> builder{solid};
  const index_t p = builder.create_point(Point<3>{{0.1, 0.1, 0.1}});
  // Vertex 1 is associated with {1, 0}; rewriting it in tetrahedron 0 leaves that alone.
  ASSERT_EQ(solid.polyhedron_around_vertex(1), (PolyhedronVertex{1, 0}));
  // The rewritten corner is {0, 1}, while the association of vertex 1 is {1, 0}; an association is
  // cleared only if it names the rewritten corner itself.
  builder.set_polyhedron_vertex({0, 1}, p);
  EXPECT_EQ(solid.polyhedron_around_vertex(1), (PolyhedronVertex{1, 0}));
  EXPECT_EQ(solid.polyhedron_around_vertex(p), (PolyhedronVertex{0, 1}));
}

//  four_around_edge with vertex 0 (the bottom apex) replaced by a new vertex 6 at the same place.
TEST(SolidBuilderTest, ReplaceVertexRenamesEveryEdgeAndFacetOfTheVertex) {
  TetrahedralSolid<3> solid;
  test::build_four_around_edge(solid);
  solid.enable_facets();
  solid.enable_edges();
  TetrahedralSolidBuilder<3> builder{solid};
  const index_t replacement = builder.create_point(solid.point(0));
  // Built by a lambda called on the spot so that the snapshot can be const. NO_ID stands for a
  // facet without a neighbour.
  const std::array<std::array<index_t, 4>, 4> adjacency_before = [&] {
    std::array<std::array<index_t, 4>, 4> records{};
    for (index_t t = 0; t < 4; ++t) {
      for (local_index_t f = 0; f < 4; ++f) {
        records[t][f] = solid.polyhedron_adjacent({t, f}).value_or(NO_ID);
      }
    }
    return records;
  }();

  const ReplaceVertexInfo info = builder.replace_vertex(0, replacement);

  EXPECT_TRUE(solid.is_vertex_isolated(0));
  EXPECT_EQ(solid.polyhedra_around_vertex(replacement).size(), 4u);
  // All four tetrahedra contain vertex 0, which is joined to each of the other five original
  // vertices.
  ASSERT_EQ(info.edges.size(), 5u);   // to 1, 2, 3, 4, 5
  ASSERT_EQ(info.facets.size(), 8u);  // four inner, four on the border
  for (const auto& [old_edge, new_edge] : info.edges) {
    // The old edge can still be read because replacing a vertex adds renamed edges without
    // deleting the ones it leaves unused.
    const std::array<index_t, 2> old_vertices = solid.edges().edge_vertices(old_edge);
    const std::array<index_t, 2> new_vertices = solid.edges().edge_vertices(new_edge);
    EXPECT_EQ(old_vertices[0], 0u);
    // Edges are stored with the smaller vertex first. The replacement, 6, has the highest index,
    // so old edge {0, 3} must be matched by {3, 6}.
    EXPECT_EQ(new_vertices, (std::array<index_t, 2>{std::min(old_vertices[1], replacement),
                                                    std::max(old_vertices[1], replacement)}));
  }
  for (const auto& [old_facet, new_facet] : info.facets) {
    PolyhedronFacetVertices renamed = solid.facets().facet_vertices(old_facet);
    // Stored facets start at their smallest vertex, so vertex 0 is at position 0 and can be
    // renamed there.
    ASSERT_EQ(renamed[0], 0u);
    renamed[0] = replacement;
    // The renamed triple starts with 6 and is no longer in stored form, which the lookup accepts.
    EXPECT_EQ(solid.facets().facet_from_vertices(renamed), new_facet);
  }
  for (index_t t = 0; t < 4; ++t) {
    EXPECT_FALSE(solid.vertex_in_polyhedron(t, 0).has_value());
    for (local_index_t f = 0; f < 4; ++f) {
      // Renaming a vertex in all tetrahedra that hold it changes no pairing between facets, so the
      // records must be identical.
      EXPECT_EQ(solid.polyhedron_adjacent({t, f}).value_or(NO_ID), adjacency_before[t][f]);
    }
  }
  test::expect_consistent(solid);
}

TEST(SolidBuilderTest, ReplaceVertexWithoutStoresReportsNothing) {
  TetrahedralSolid<3> solid;
  test::build_four_around_edge(solid);
  TetrahedralSolidBuilder<3> builder{solid};
  const index_t replacement = builder.create_point(solid.point(1));
  const ReplaceVertexInfo info = builder.replace_vertex(1, replacement);
  // The old-to-new pairs refer to stored edges and facets; with no stores enabled there are none
  // to report, but the tetrahedra are still rewritten.
  EXPECT_TRUE(info.edges.empty());
  EXPECT_TRUE(info.facets.empty());
  EXPECT_EQ(solid.polyhedra_around_vertex(replacement).size(), 4u);
  test::expect_consistent(solid);
}

TEST(SolidBuilderTest, PartialAdjacencyComputationLinksListedAndWalkedNeighbours) {
  TetrahedralSolid<3> solid;
  test::build_four_around_edge(solid);
  TetrahedralSolidBuilder<3> builder{solid};
  // Cut tetrahedron 0 loose on both sides of both inner facets.
  for (const PolyhedronFacet facet : {PolyhedronFacet{0, 2}, PolyhedronFacet{0, 3}}) {
    // The opposite facet is resolved through the record, so it must be read before that record is
    // cleared.
    const PolyhedronFacet across = solid.polyhedron_adjacent_facet(facet).value();
    builder.unset_polyhedron_adjacent(facet);
    builder.unset_polyhedron_adjacent(across);
  }
  // A stale record on a border facet, pointing at a tetrahedron without that facet: no
  // polyhedron has the facet, so it is left as it is.
  builder.set_polyhedron_adjacent({0, 1}, 2);

  // Tetrahedron 0 alone is listed. The tetrahedra across its facets 2 and 3 are not, yet the links
  // have to be restored on their side as well.
  builder.compute_polyhedron_adjacencies(std::vector<index_t>{0});

  EXPECT_EQ(solid.polyhedron_adjacent({0, 1}), 2u);
  // The planted record is taken out again so that the consistency check judges the computed links
  // alone.
  builder.unset_polyhedron_adjacent({0, 1});
  test::expect_consistent(solid);
}

// A 1-to-4 split of an inner tetrahedron of a real mesh whose children are created unglued:
// listing the children and the outer neighbours glues everything, and the neighbours' stale
// records to the split tetrahedron (which still holds their facets) are overwritten.
TEST(SolidBuilderTest, PartialAdjacencyComputationGluesReplacingTetrahedra) {
  TetrahedralSolid<3> solid;
  test::load_test_solid("cube_1e3", solid);
  TetrahedralSolidBuilder<3> builder{solid};
  index_t split = 0;
  // Looks for the first tetrahedron with a neighbour on all four facets; the value() calls further
  // down would throw on an empty record.
  while (!solid.polyhedron_facets_on_border(split).empty()) {
    ++split;
  }
  const PolyhedronVertices vertices = solid.polyhedron_vertices(split);
  const index_t center = builder.create_point(solid.polyhedron_barycenter(split));
  std::vector<index_t> listed;
  for (local_index_t i = 0; i < 4; ++i) {
    std::array<index_t, 4> child{vertices[0], vertices[1], vertices[2], vertices[3]};
    // Replacing corner i leaves the facet opposite to it unchanged, so child i keeps outer facet
    // i. For i = 1, {a, b, c, d} becomes {a, center, c, d}, with outer facet (a, c, d).
    child[i] = center;
    listed.push_back(builder.create_tetrahedron(child));
  }
  for (local_index_t i = 0; i < 4; ++i) {
    // The children were created without touching the old records, so the split tetrahedron still
    // names its four outer neighbours.
    listed.push_back(solid.polyhedron_adjacent({split, i}).value());
  }
  std::sort(listed.begin(), listed.end());

  builder.compute_polyhedron_adjacencies(listed);

  // The split tetrahedron still exists and shares its facets with the children, so it is left out
  // of the check.
  test::expect_consistent(solid, [&](index_t t) { return t != split; });
}

TEST(SolidBuilderTest, WholeAdjacencyComputationRebuildsTheRecordsOfARealMesh) {
  TetrahedralSolid<3> solid;
  test::load_test_solid("lshape_1e3", solid);
  std::vector<std::array<std::optional<index_t>, 4>> before(solid.nb_polyhedra());
  TetrahedralSolidBuilder<3> builder{solid};
  for (index_t t = 0; t < solid.nb_polyhedra(); ++t) {
    for (local_index_t f = 0; f < 4; ++f) {
      before[t][f] = solid.polyhedron_adjacent({t, f});
      // Setting a record writes this side alone, so overwriting while looping does not disturb the
      // values still to be read for later tetrahedra.
      builder.set_polyhedron_adjacent({t, f}, (t + 1) % solid.nb_polyhedra());
    }
  }
  // Without a list the computation must also clear: a facet that had no neighbour before has a
  // false one now and has to read as empty again, unlike the stale border record that the partial
  // form leaves in place.
  builder.compute_polyhedron_adjacencies();
  for (index_t t = 0; t < solid.nb_polyhedra(); ++t) {
    for (local_index_t f = 0; f < 4; ++f) {
      EXPECT_EQ(solid.polyhedron_adjacent({t, f}), before[t][f]);
    }
  }
  test::expect_consistent(solid);
}

}  // namespace
}  // namespace talvo
