// Walks and lookups while replaced tetrahedra are still stored: random 1-to-4 splits done by hand
// with the builder, the split tetrahedron kept with its vertices and its own (stale) records.
#include <absl/strings/str_cat.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

#include "solid_brute_force.h"
#include "support/mesh_fixtures.h"
#include "talvo/mesh/tetrahedral_solid.h"
#include "talvo/mesh/tetrahedral_solid_builder.h"

namespace talvo {
namespace {

// Compares the walks and vertex lookups of a solid that still stores split tetrahedra with a
// brute-force scan limited to those still alive. The seed drives the splits, and the flags they
// return separate replaced from alive tetrahedra for the rest of the test. Queries by vertex, edge
// or facet must agree with the scan. Walks started inside a replaced tetrahedron have a looser
// contract: they begin there, end, and list no polyhedron twice.
class ReplacedTetrahedraTest : public testing::TestWithParam<unsigned> {};

TEST_P(ReplacedTetrahedraTest, WalksNeverReturnReplacedTetrahedraAndEndWhenStartedFromOne) {
  const unsigned seed = GetParam();
  SCOPED_TRACE(absl::StrCat("seed=", seed));
  TetrahedralSolid<3> solid;
  test::load_test_solid("cube_1e3", solid);
  // Both stores are switched on before the splits, so they exist while the builder edits the solid
  // instead of being filled from its final state.
  solid.enable_facets();
  solid.enable_edges();
  TetrahedralSolidBuilder<3> builder{solid};
  const std::vector<bool> replaced = test::split_random_tetrahedra(solid, builder, 60, seed);
  // The loop over replaced tetrahedra further down reads a flag for every index below
  // nb_polyhedra(), so the vector has to cover the tetrahedra added by the splits as well.
  const auto alive = [&](index_t t) { return !replaced[t]; };
  test::expect_consistent(solid, alive);
  const test::BruteForceSolid brute{solid, alive};

  for (index_t v = 0; v < solid.nb_vertices(); ++v) {
    SCOPED_TRACE(testing::Message() << "vertex " << v);
    std::set<index_t> around;
    for (const PolyhedronVertex& pv : solid.polyhedra_around_vertex(v)) {
      around.insert(pv.polyhedron_id);
    }
    // Collecting into a set hides order and repeats, so this checks only which polyhedra are
    // reached; a replaced one would appear as an extra element.
    EXPECT_EQ(around, brute.polyhedra_of_vertex(v));
    EXPECT_EQ(solid.is_vertex_on_border(v), brute.is_vertex_on_border(v));
    const auto neighbours = solid.vertices_around_vertex(v);
    EXPECT_EQ(std::set<index_t>(neighbours.begin(), neighbours.end()), brute.neighbours(v));
  }
  for (const std::array<index_t, 2>& edge : brute.edges()) {
    SCOPED_TRACE(testing::Message() << "edge " << edge[0] << " " << edge[1]);
    const PolyhedraAroundEdge around = solid.polyhedra_around_edge(edge);
    EXPECT_EQ(std::set<index_t>(around.begin(), around.end()), brute.polyhedra_of_edge(edge));
    EXPECT_EQ(solid.is_edge_on_border(edge), brute.is_edge_on_border(edge));
    const std::optional<PolyhedronFacetEdge> facet_edge =
        solid.polyhedron_facet_edge_from_vertices(edge);
    ASSERT_TRUE(facet_edge.has_value());
    EXPECT_TRUE(alive(facet_edge->polyhedron_facet.polyhedron_id));
    // Array equality is ordered: the facet edge must run from edge[0] to edge[1], not merely join
    // the two.
    EXPECT_EQ(solid.polyhedron_facet_edge_vertices(*facet_edge), edge);
  }
  for (const auto& entry : brute.facets()) {
    const std::optional<PolyhedronFacet> facet = solid.polyhedron_facet_from_vertices(entry.first);
    ASSERT_TRUE(facet.has_value());
    // Either owner of an inner facet is a valid answer, so the test asks for membership among the
    // alive owners.
    EXPECT_EQ(entry.second.count(facet->polyhedron_id), 1u);
    EXPECT_EQ(solid.polyhedra_from_facet_vertices(entry.first).size(), entry.second.size());
  }

  for (index_t t = 0; t < solid.nb_polyhedra(); ++t) {
    if (!replaced[t]) {
      continue;
    }
    SCOPED_TRACE(testing::Message() << "replaced tetrahedron " << t);
    for (local_index_t l = 0; l < 4; ++l) {
      // Its records lead into tetrahedra that never lead back (or into other replaced ones,
      // whose records are stale too): the walk must still end, listing each polyhedron once.
      const PolyhedraAroundVertex from_replaced = solid.polyhedra_around_vertex({t, l});
      EXPECT_EQ(from_replaced.front().polyhedron_id, t);
      std::set<index_t> listed;
      for (const PolyhedronVertex& pv : from_replaced) {
        EXPECT_TRUE(listed.insert(pv.polyhedron_id).second);
        EXPECT_EQ(solid.polyhedron_vertex(pv), solid.polyhedron_vertex({t, l}));
      }
    }
    for (const std::array<local_index_t, 2>& locals : TETRAHEDRON_EDGE_VERTICES) {
      const std::array<index_t, 2> edge{solid.polyhedron_vertex({t, locals[0]}),
                                        solid.polyhedron_vertex({t, locals[1]})};
      // The start is passed explicitly because the lookup by vertices alone, checked above, yields
      // alive tetrahedra only.
      const PolyhedraAroundEdge from_replaced = solid.polyhedra_around_edge(edge, t);
      ASSERT_FALSE(from_replaced.empty());
      EXPECT_EQ(from_replaced.front(), t);
      EXPECT_EQ(std::set<index_t>(from_replaced.begin(), from_replaced.end()).size(),
                from_replaced.size());
      for (const index_t polyhedron : from_replaced) {
        EXPECT_TRUE(solid.edge_vertices_in_polyhedron(polyhedron, edge).has_value());
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, ReplacedTetrahedraTest, testing::Values(1u, 2u, 3u));

}  // namespace
}  // namespace talvo
