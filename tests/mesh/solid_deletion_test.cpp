// Deletion and compaction: polyhedra, isolated facets, edges and vertices, with the old-to-new
// vectors they return and everything they must remap.
#include <absl/strings/str_cat.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "solid_brute_force.h"
#include "support/mesh_fixtures.h"
#include "talvo/basic/exception.h"
#include "talvo/mesh/tetrahedral_solid.h"
#include "talvo/mesh/tetrahedral_solid_builder.h"

namespace talvo {
namespace {

// A real mesh with stores and one attribute per element kind recording each element's identity
// before any deletion, so that compaction can be checked element by element.
class DeletionTest : public testing::TestWithParam<unsigned> {
 protected:
  // The stores are enabled before the attributes are created, because the facet and edge
  // attributes belong to managers held by those stores. Each element then records its own
  // vertices, or its point. These recorded values keep the old vertex indices for good, while
  // deletions must move them along with their element.
  void SetUp() override {
    test::load_test_solid("cube_1e3", solid_);
    solid_.enable_facets();
    solid_.enable_edges();
    solid_.polyhedron_attribute_manager().create_attribute<PolyhedronVertices>(polyhedron_id_,
                                                                               "vertices", {});
    solid_.facets().facet_attribute_manager().create_attribute<PolyhedronFacetVertices>(
        facet_id_, "vertices", {});
    solid_.edges().edge_attribute_manager().create_attribute<std::array<index_t, 2>>(
        edge_id_, "vertices", {});
    solid_.vertex_attribute_manager().create_attribute<Point<3>>(vertex_id_, "point", {});
    for (index_t t = 0; t < solid_.nb_polyhedra(); ++t) {
      polyhedron_attribute()->set_value(t, solid_.polyhedron_vertices(t));
    }
    for (index_t f = 0; f < solid_.facets().nb_facets(); ++f) {
      facet_attribute()->set_value(f, solid_.facets().facet_vertices(f));
    }
    for (index_t e = 0; e < solid_.edges().nb_edges(); ++e) {
      edge_attribute()->set_value(e, solid_.edges().edge_vertices(e));
    }
    for (index_t v = 0; v < solid_.nb_vertices(); ++v) {
      vertex_attribute()->set_value(v, solid_.point(v));
    }
  }

  // Looks the attribute up by its id at each use, so a check reads what the manager holds after
  // the deletions. The type must be the one used at creation; the three accessors below work the
  // same way.
  std::shared_ptr<VariableAttribute<PolyhedronVertices>> polyhedron_attribute() const {
    return solid_.polyhedron_attribute_manager().find_attribute<PolyhedronVertices>(polyhedron_id_);
  }
  std::shared_ptr<VariableAttribute<PolyhedronFacetVertices>> facet_attribute() const {
    return solid_.facets().facet_attribute_manager().find_attribute<PolyhedronFacetVertices>(
        facet_id_);
  }
  std::shared_ptr<VariableAttribute<std::array<index_t, 2>>> edge_attribute() const {
    return solid_.edges().edge_attribute_manager().find_attribute<std::array<index_t, 2>>(edge_id_);
  }
  std::shared_ptr<VariableAttribute<Point<3>>> vertex_attribute() const {
    return solid_.vertex_attribute_manager().find_attribute<Point<3>>(vertex_id_);
  }

  TetrahedralSolid<3> solid_;
  const uuid polyhedron_id_;
  const uuid facet_id_;
  const uuid edge_id_;
  const uuid vertex_id_;
};

TEST_P(DeletionTest, CleaningSequenceRemapsEverythingAndReturnsOldToNew) {
  const unsigned seed = GetParam();
  SCOPED_TRACE(absl::StrCat("seed=", seed));
  TetrahedralSolidBuilder<3> builder{solid_};
  std::mt19937 random{seed};
  const index_t nb_before = solid_.nb_polyhedra();
  std::vector<bool> to_delete(nb_before, false);
  std::vector<std::array<index_t, 4>> adjacency_before(nb_before);
  for (index_t t = 0; t < nb_before; ++t) {
    // Flags about one tetrahedron in five, enough to isolate some facets, edges and vertices while
    // most of the mesh remains.
    to_delete[t] = std::bernoulli_distribution{0.2}(random);
    for (local_index_t f = 0; f < 4; ++f) {
      // Saved before the deletion because the old neighbours are needed below to compute the
      // expected new ones; NO_ID stands for a facet without a neighbour.
      adjacency_before[t][f] = solid_.polyhedron_adjacent({t, f}).value_or(NO_ID);
    }
  }
  const index_t facets_before = solid_.facets().nb_facets();
  const index_t edges_before = solid_.edges().nb_edges();
  const index_t vertices_before = solid_.nb_vertices();

  const std::vector<index_t> polyhedra = builder.delete_polyhedra(to_delete);

  ASSERT_EQ(polyhedra.size(), nb_before);
  index_t next = 0;
  for (index_t t = 0; t < nb_before; ++t) {
    // Kept tetrahedra must close up in their old order. With flags no, yes, no, no the result is
    // 0, NO_ID, 1, 2. The counter advances only for kept ones, so it ends as the number of
    // remaining tetrahedra.
    EXPECT_EQ(polyhedra[t], to_delete[t] ? NO_ID : next++);
  }
  ASSERT_EQ(solid_.nb_polyhedra(), next);
  EXPECT_EQ(solid_.facets().nb_facets(), facets_before) << "facet indices stay";
  EXPECT_EQ(solid_.edges().nb_edges(), edges_before) << "edge indices stay";
  EXPECT_EQ(solid_.nb_vertices(), vertices_before) << "no vertex is deleted";
  for (index_t t = 0; t < nb_before; ++t) {
    if (polyhedra[t] == NO_ID) {
      continue;
    }
    // No vertex has been renumbered yet, so the recorded vertices must equal the current ones
    // directly, without a mapping.
    EXPECT_EQ(polyhedron_attribute()->value(polyhedra[t]),
              solid_.polyhedron_vertices(polyhedra[t]));
    for (local_index_t f = 0; f < 4; ++f) {
      const index_t old = adjacency_before[t][f];
      // The mapping covers both cases: a kept neighbour gives its new index, and a deleted one
      // gives NO_ID, so the facet towards it must have become a border facet.
      EXPECT_EQ(solid_.polyhedron_adjacent({polyhedra[t], f}).value_or(NO_ID),
                old == NO_ID ? NO_ID : polyhedra[old]);
    }
  }
  // Associations to deleted tetrahedra are cleared; re-associate the vertices that remaining
  // tetrahedra still use, as a cleaning modifier does.
  for (index_t v = 0; v < solid_.nb_vertices(); ++v) {
    // An association may be missing here, but one that remains must have been renumbered to a
    // corner that is this very vertex.
    if (const std::optional<PolyhedronVertex> association = solid_.polyhedron_around_vertex(v)) {
      EXPECT_EQ(solid_.polyhedron_vertex(*association), v);
    }
  }
  for (index_t t = 0; t < solid_.nb_polyhedra(); ++t) {
    for (local_index_t l = 0; l < 4; ++l) {
      // The first corner met gives the vertex its association, and later corners find it no longer
      // isolated.
      if (solid_.is_vertex_isolated(solid_.polyhedron_vertex({t, l}))) {
        builder.associate_polyhedron_vertex_to_vertex({t, l}, solid_.polyhedron_vertex({t, l}));
      }
    }
  }

  // Facets and edges go before vertices because the stores' use of a vertex keeps it from being
  // deleted. In the other order, vertices used only by isolated facets or edges would stay.
  const std::vector<index_t> facets = builder.facets_builder().delete_isolated_facets();
  const std::vector<index_t> edges = builder.edges_builder().delete_isolated_edges();
  const std::vector<index_t> vertices = builder.delete_isolated_vertices();

  // The random deletion must have isolated some elements of each kind for this to test anything.
  for (const std::vector<index_t>* mapping : {&facets, &edges, &vertices}) {
    EXPECT_GT(std::count(mapping->begin(), mapping->end(), NO_ID), 0);
  }
  // Lists the facets and edges again from the remaining tetrahedra, so the sizes of the stores are
  // checked against a count that does not depend on the deletion code.
  const test::BruteForceSolid brute{solid_};
  EXPECT_EQ(solid_.facets().nb_facets(), brute.facets().size());
  EXPECT_EQ(solid_.edges().nb_edges(), brute.edges().size());
  ASSERT_EQ(facets.size(), facets_before);
  ASSERT_EQ(edges.size(), edges_before);
  ASSERT_EQ(vertices.size(), vertices_before);
  for (index_t f = 0; f < facets_before; ++f) {
    if (facets[f] != NO_ID) {
      // The attribute is read at the new index, since it was compacted with the facets, but its
      // value still names old vertices. Mapping them through vertices gives what the store must
      // now hold. The edges and tetrahedra below are checked in the same way.
      PolyhedronFacetVertices expected = facet_attribute()->value(facets[f]);
      for (index_t& v : expected) {
        v = vertices[v];
      }
      EXPECT_EQ(solid_.facets().facet_vertices(facets[f]), expected);
    }
  }
  for (index_t e = 0; e < edges_before; ++e) {
    if (edges[e] != NO_ID) {
      const std::array<index_t, 2> old = edge_attribute()->value(edges[e]);
      const std::array<index_t, 2> edge = solid_.edges().edge_vertices(edges[e]);
      EXPECT_EQ(edge, (std::array<index_t, 2>{vertices[old[0]], vertices[old[1]]}));
      // Compaction keeps the order of the vertices, so a pair stored in increasing order must
      // still be so after renumbering.
      EXPECT_LE(edge[0], edge[1]);
    }
  }
  for (index_t v = 0; v < vertices_before; ++v) {
    if (vertices[v] != NO_ID) {
      // Points are compared by value, which shows that the coordinates and the vertex attribute
      // moved to the same new index.
      EXPECT_EQ(solid_.point(vertices[v]), vertex_attribute()->value(vertices[v]));
      // Deletion must not keep too much either: each remaining vertex has to belong to some
      // tetrahedron.
      EXPECT_FALSE(brute.polyhedra_of_vertex(vertices[v]).empty());
    }
  }
  for (index_t t = 0; t < solid_.nb_polyhedra(); ++t) {
    PolyhedronVertices expected = polyhedron_attribute()->value(t);
    for (index_t& v : expected) {
      v = vertices[v];
    }
    EXPECT_EQ(solid_.polyhedron_vertices(t), expected);
  }
  test::expect_consistent(solid_);
}

INSTANTIATE_TEST_SUITE_P(Seeds, DeletionTest, testing::Values(11u, 12u));

TEST(VertexDeletionTest, KeepsAVertexAPolyhedronStillUsesEvenWithoutAssociation) {
  TetrahedralSolid<3> solid;
  test::build_two_tetrahedra(solid);
  TetrahedralSolidBuilder<3> builder{solid};
  // The fixture has vertices 0 to 4, so the new point is 5. No tetrahedron uses it, and it is the
  // only vertex that may go.
  const index_t lonely = builder.create_point(Point<3>{{7, 7, 7}});
  // Vertex 4 now looks unused by its association, although tetrahedron 1 still has it as a corner.
  // The deletion must look at the tetrahedra themselves, or that corner would name a deleted
  // vertex.
  builder.disassociate_polyhedron_vertex_to_vertex(4);
  const std::vector<index_t> old_to_new = builder.delete_isolated_vertices();
  EXPECT_THAT(old_to_new, testing::ElementsAre(0u, 1u, 2u, 3u, 4u, NO_ID));
  EXPECT_EQ(lonely, 5u);
  EXPECT_EQ(solid.nb_vertices(), 5u);
  EXPECT_EQ(solid.polyhedron_vertex({1, 3}), 4u);
}

TEST(VertexDeletionTest, DeletingAVertexInUseIsRefused) {
  TetrahedralSolid<3> solid;
  test::build_two_tetrahedra(solid);
  TetrahedralSolidBuilder<3> builder{solid};
  EXPECT_THAT(
      [&] {
        // Only vertex 4 is flagged, and tetrahedron 1 uses it. The checks after the exception show
        // that the refusal comes before any change to the solid.
        builder.delete_vertices({false, false, false, false, true});
      },
      testing::ThrowsMessage<KesmarException>(testing::StrEq(
          "[SolidMeshBuilder::delete_vertices] Vertex 4 is still used by polyhedron 1")));
  EXPECT_EQ(solid.nb_vertices(), 5u);
  test::expect_consistent(solid);
}

// Deleting nothing must still clear a record or an association naming no polyhedron, and leave
// the stores' isolated elements to be found.
TEST(PolyhedronDeletionTest, DeletingNothingClearsDanglingRecordsAndKeepsStoresChecked) {
  TetrahedralSolid<3> solid;
  test::build_two_tetrahedra(solid);
  solid.enable_facets();
  solid.enable_edges();
  TetrahedralSolidBuilder<3> builder{solid};
  // Neither polyhedron 7 nor polyhedron 9 exists in this solid of two tetrahedra, so both records
  // lead nowhere.
  builder.set_polyhedron_adjacent({0, 1}, 7);
  builder.associate_polyhedron_vertex_to_vertex({9, 0}, 0);
  // Without any flag the numbering stays as it was, yet the two records must be cleared. The valid
  // adjacency from tetrahedron 0 to 1 has to survive this.
  EXPECT_THAT(builder.delete_polyhedra({false, false}), testing::ElementsAre(0u, 1u));
  EXPECT_EQ(solid.polyhedron_adjacent({0, 1}), std::nullopt);
  EXPECT_EQ(solid.polyhedron_adjacent({0, 0}), 1u);
  EXPECT_EQ(solid.polyhedron_around_vertex(0), std::nullopt);

  // Nothing isolated yet; then renaming vertex 4 in tetrahedron 1 isolates its facets and edges.
  const index_t nb_facets = solid.facets().nb_facets();
  // The returned vector has one entry for each facet before the call, even when nothing is
  // deleted.
  EXPECT_EQ(builder.facets_builder().delete_isolated_facets().size(), nb_facets);
  EXPECT_EQ(solid.facets().nb_facets(), nb_facets);
  const index_t p = builder.create_point(Point<3>{{0.3, 0.3, 0.3}});
  // Tetrahedron 1 exchanges vertex 4 for p. The three facets and three edges that contained 4 lose
  // their only user, while the facet shared with tetrahedron 0 does not contain 4 and stays.
  builder.set_polyhedron_vertex({1, 3}, p);
  const std::vector<index_t> facets = builder.facets_builder().delete_isolated_facets();
  const std::vector<index_t> edges = builder.edges_builder().delete_isolated_edges();
  EXPECT_EQ(std::count(facets.begin(), facets.end(), NO_ID), 3);
  EXPECT_EQ(std::count(edges.begin(), edges.end(), NO_ID), 3);
  EXPECT_FALSE(solid.facets().facet_from_vertices({1, 2, 4}).has_value());
  // The facets with the new vertex were added to the store by the renaming and must not be taken
  // for isolated ones.
  EXPECT_TRUE(solid.facets().facet_from_vertices({1, 2, p}).has_value());
}

// Flag patterns that take the deletion's shortcuts (an untouched prefix, flags shorter or longer
// than the solid, nothing or everything deleted), on a real mesh with records and associations
// naming no polyhedron of the solid, against a plain compaction of the same records.
struct FlagPattern {
  // Also serves as the test name, so it may hold only letters, digits and underscores.
  const char* name;
  // Whether polyhedron t of n is flagged; `size` is the length of the flag vector given n.
  bool (*flagged)(index_t t, index_t n);
  std::size_t (*size)(index_t n);
};

// One flag for each polyhedron, the plain case without missing or extra flags.
std::size_t whole(index_t n) { return n; }

// Polyhedra beyond a short flag vector are kept, and flags beyond the last polyhedron have no
// effect. In empty_flags the predicate says true but is never called, since the vector has length
// 0, so nothing is deleted.
const FlagPattern FLAG_PATTERNS[] = {
    {"nothing", [](index_t, index_t) { return false; }, whole},
    {"first_only", [](index_t t, index_t) { return t == 0; }, whole},
    {"last_only", [](index_t t, index_t n) { return t + 1 == n; }, whole},
    {"every_seventh_after_the_middle", [](index_t t, index_t n) { return t > n / 2 && t % 7 == 0; },
     whole},
    {"everything", [](index_t, index_t) { return true; }, whole},
    {"short_flags_end_kept", [](index_t t, index_t) { return t % 3 == 1; },
     [](index_t n) { return static_cast<std::size_t>(n / 2); }},
    {"long_flags_past_the_end_ignored", [](index_t t, index_t) { return t % 5 == 2; },
     [](index_t n) { return static_cast<std::size_t>(n) + 9; }},
    {"empty_flags", [](index_t, index_t) { return true; }, [](index_t) { return std::size_t{0}; }},
};

class PolyhedronDeletionPatternTest : public testing::TestWithParam<FlagPattern> {};

TEST_P(PolyhedronDeletionPatternTest, MatchesAPlainCompaction) {
  const FlagPattern& pattern = GetParam();
  TetrahedralSolid<3> solid;
  test::load_test_solid("cube_1e3", solid);
  TetrahedralSolidBuilder<3> builder{solid};
  const index_t n = solid.nb_polyhedra();
  // Records and associations naming no polyhedron, before and after the middle of the solid.
  builder.set_polyhedron_adjacent({1, 2}, n + 4);
  builder.set_polyhedron_adjacent({n - 2, 0}, n);
  builder.associate_polyhedron_vertex_to_vertex({n + 3, 1}, solid.polyhedron_vertex({0, 0}));
  std::vector<std::array<index_t, 4>> vertices(n);
  std::vector<std::array<index_t, 4>> adjacents(n);
  for (index_t t = 0; t < n; ++t) {
    for (local_index_t f = 0; f < 4; ++f) {
      vertices[t][f] = solid.polyhedron_vertex({t, f});
      adjacents[t][f] = solid.polyhedron_adjacent({t, f}).value_or(NO_ID);
    }
  }
  std::vector<std::optional<PolyhedronVertex>> associations(solid.nb_vertices());
  for (index_t v = 0; v < solid.nb_vertices(); ++v) {
    associations[v] = solid.polyhedron_around_vertex(v);
  }
  std::vector<bool> to_delete(pattern.size(n));
  for (index_t t = 0; t < to_delete.size(); ++t) {
    to_delete[t] = pattern.flagged(t, n);
  }
  std::vector<index_t> expected(n, NO_ID);
  index_t next = 0;
  for (index_t t = 0; t < n; ++t) {
    // A missing flag counts as kept. With n = 6 and flags only for the first three, where 1 is
    // flagged, the expected result is 0, NO_ID, 1, 2, 3, 4.
    if (t >= to_delete.size() || !to_delete[t]) expected[t] = next++;
  }
  // The bound keeps n, n + 4 and NO_ID from being used as positions in expected; all of them must
  // come out as no neighbour.
  const auto renumbered = [&](index_t t) { return t < n ? expected[t] : NO_ID; };

  ASSERT_EQ(builder.delete_polyhedra(to_delete), expected);

  ASSERT_EQ(solid.nb_polyhedra(), next);
  for (index_t t = 0; t < n; ++t) {
    if (expected[t] == NO_ID) continue;
    for (local_index_t f = 0; f < 4; ++f) {
      // The loop index serves for both facets and corners, as a tetrahedron has four of each. The
      // vertex indices themselves must not change when polyhedra are deleted.
      ASSERT_EQ(solid.polyhedron_vertex({expected[t], f}), vertices[t][f]) << t;
      ASSERT_EQ(solid.polyhedron_adjacent({expected[t], f}).value_or(NO_ID),
                renumbered(adjacents[t][f]))
          << t << " " << int{f};
    }
  }
  for (index_t v = 0; v < solid.nb_vertices(); ++v) {
    // An association survives only if its polyhedron does, with the same local corner. A vertex
    // whose polyhedron was deleted is expected to have none, even if other tetrahedra still use
    // it.
    const std::optional<PolyhedronVertex> kept =
        associations[v] && renumbered(associations[v]->polyhedron_id) != NO_ID
            ? std::optional<PolyhedronVertex>{PolyhedronVertex{
                  renumbered(associations[v]->polyhedron_id), associations[v]->vertex_id}}
            : std::nullopt;
    ASSERT_EQ(solid.polyhedron_around_vertex(v), kept) << v;
  }
}

INSTANTIATE_TEST_SUITE_P(Patterns, PolyhedronDeletionPatternTest, testing::ValuesIn(FLAG_PATTERNS),
                         [](const testing::TestParamInfo<FlagPattern>& info) {
                           return std::string{info.param.name};
                         });

// A vertex deletion (here renumbering nothing) between the deletion of a polyhedron and the
// deletions of isolated facets and edges leaves those to be found.
TEST(PolyhedronDeletionTest, IsolatedElementsAreFoundAfterAVertexDeletionInBetween) {
  TetrahedralSolid<3> solid;
  test::build_two_tetrahedra(solid);
  solid.enable_facets();
  solid.enable_edges();
  TetrahedralSolidBuilder<3> builder{solid};
  // Removes tetrahedron 1 but leaves its facets and edges in the stores, which are cleaned only on
  // request.
  builder.delete_polyhedra({false, true});
  // Vertex 4 lost its association but the stores still use it: nothing is deleted, yet the
  // vertices are renumbered (identically) before the stores are cleaned.
  EXPECT_THAT(builder.delete_isolated_vertices(), testing::ElementsAre(0u, 1u, 2u, 3u, 4u));
  const std::vector<index_t> facets = builder.facets_builder().delete_isolated_facets();
  const std::vector<index_t> edges = builder.edges_builder().delete_isolated_edges();
  // The three facets and three edges around vertex 4 go, which leaves the 4 facets and 6 edges of
  // a single tetrahedron.
  EXPECT_EQ(std::count(facets.begin(), facets.end(), NO_ID), 3);
  EXPECT_EQ(std::count(edges.begin(), edges.end(), NO_ID), 3);
  EXPECT_EQ(solid.facets().nb_facets(), 4u);
  EXPECT_EQ(solid.edges().nb_edges(), 6u);
  // With those facets and edges gone nothing uses vertex 4, so the call that kept it before now
  // deletes it.
  EXPECT_EQ(builder.delete_isolated_vertices().back(), NO_ID);
}

}  // namespace
}  // namespace talvo
