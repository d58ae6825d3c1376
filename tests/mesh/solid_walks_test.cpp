// Every walk and lookup by vertices on the real test meshes, against a scan over all tetrahedra.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "solid_brute_force.h"
#include "support/mesh_fixtures.h"
#include "talvo/mesh/tetrahedral_solid.h"

namespace talvo {
namespace {

using test::BruteForceSolid;

// The 1e4 meshes check every `stride`-th element only, to keep the suite fast.
struct MeshCase {
  // Used both to load the mesh and as the suffix of the test name, so it is limited to characters
  // that GoogleTest accepts there: letters, digits and underscores.
  const char* name;
  // Divisor in sampled(), so it must not be zero; 1 checks every element.
  std::size_t stride;
};

// GoogleTest creates a new fixture object for each test and parameter, so each test loads its own
// solid_ and can enable stores on it without affecting the others.
class RealMeshWalkTest : public testing::TestWithParam<MeshCase> {
 protected:
  void SetUp() override { test::load_test_solid(GetParam().name, solid_); }

  // The element is a vertex index or a running count over edges or facets. With a stride of 7,
  // elements 0, 7, 14 and so on are kept.
  bool sampled(std::size_t element) const { return element % GetParam().stride == 0; }

  TetrahedralSolid<3> solid_;
};

// Reduces a walk to the set of its polyhedron indices, whether the entries are PolyhedronVertex or
// plain indices. Since a set drops repeats, callers compare its size with that of the walk to
// detect a polyhedron listed twice.
template <typename Container>
std::set<index_t> polyhedra_set(const Container& polyhedra) {
  std::set<index_t> result;
  for (const auto& entry : polyhedra) {
    if constexpr (std::is_same_v<std::decay_t<decltype(entry)>, PolyhedronVertex>) {
      result.insert(entry.polyhedron_id);
    } else {
      result.insert(entry);
    }
  }
  return result;
}

// Reads the adjacency records of a only, so it does not prove that b leads back to a. A border
// facet gives an empty optional, which never equals b.
bool are_adjacent(const SolidMesh<3>& solid, index_t a, index_t b) {
  for (local_index_t f = 0; f < 4; ++f) {
    if (solid.polyhedron_adjacent({a, f}) == b) {
      return true;
    }
  }
  return false;
}

TEST_P(RealMeshWalkTest, PolyhedraAroundVertexReachEveryPolyhedronOfTheVertex) {
  test::expect_consistent(solid_);
  const BruteForceSolid brute{solid_};
  for (index_t v = 0; v < solid_.nb_vertices(); ++v) {
    if (!sampled(v)) {
      continue;
    }
    SCOPED_TRACE(testing::Message() << "vertex " << v);
    const PolyhedraAroundVertex around = solid_.polyhedra_around_vertex(v);
    ASSERT_FALSE(around.empty());
    EXPECT_EQ(around.front(), solid_.polyhedron_around_vertex(v).value());
    for (std::size_t i = 0; i < around.size(); ++i) {
      EXPECT_EQ(solid_.polyhedron_vertex(around[i]), v);
      // Breadth-first: every entry but the first is a neighbour of an earlier one.
      if (i > 0) {
        // The whole prefix is searched because two tetrahedra reached from the same earlier one
        // can follow each other in the list without sharing a facet.
        EXPECT_TRUE(std::any_of(around.begin(), around.begin() + i, [&](const PolyhedronVertex& p) {
          return are_adjacent(solid_, p.polyhedron_id, around[i].polyhedron_id);
        }));
      }
    }
    EXPECT_EQ(polyhedra_set(around).size(), around.size()) << "a polyhedron is listed twice";
    EXPECT_EQ(polyhedra_set(around), brute.polyhedra_of_vertex(v));
    EXPECT_EQ(solid_.is_vertex_on_border(v), brute.is_vertex_on_border(v));

    const auto neighbours = solid_.vertices_around_vertex(v);
    EXPECT_EQ(std::set<index_t>(neighbours.begin(), neighbours.end()), brute.neighbours(v));
    EXPECT_EQ(neighbours.size(), brute.neighbours(v).size()) << "a neighbour is listed twice";
  }
}

TEST_P(RealMeshWalkTest, PolyhedraAroundEdgeTurnAroundTheEdgeInRotationalOrder) {
  const BruteForceSolid brute{solid_};
  std::size_t element = 0;
  for (const std::array<index_t, 2>& edge : brute.edges()) {
    // The count advances for skipped edges too; otherwise it would stay on the first unsampled
    // value and no later edge would be checked.
    if (!sampled(element++)) {
      continue;
    }
    // Each edge is queried in both directions, since the facet edge checked below must follow the
    // direction of the query.
    for (const std::array<index_t, 2> query : {edge, std::array<index_t, 2>{edge[1], edge[0]}}) {
      SCOPED_TRACE(testing::Message() << "edge " << query[0] << " " << query[1]);
      const PolyhedraAroundEdge around = solid_.polyhedra_around_edge(query);
      const bool border = brute.is_edge_on_border(query);
      ASSERT_FALSE(around.empty());
      EXPECT_EQ(around.front(), solid_.polyhedron_around_edge(query).value());
      EXPECT_EQ(polyhedra_set(around).size(), around.size());
      EXPECT_EQ(polyhedra_set(around), brute.polyhedra_of_edge(query));
      EXPECT_EQ(solid_.is_edge_on_border(query), border);
      EXPECT_EQ(solid_.is_edge_on_border(query, around.back()), border);

      // Consecutive entries are neighbours, except at the single jump back to the first
      // polyhedron of a border edge; an inner ring closes.
      std::size_t jumps = 0;
      // For a fan of tetrahedra 0, 1, 2 walked from 1, the list is 1, 2, 0: 2 and 0 share no
      // facet, which counts as one jump, and 0 must then be a neighbour of the front, 1. Walked
      // from 0, the list is 0, 1, 2 without a jump, so the bound for a border edge is at most one
      // rather than exactly one.
      for (std::size_t i = 1; i < around.size(); ++i) {
        if (!are_adjacent(solid_, around[i - 1], around[i])) {
          ++jumps;
          EXPECT_TRUE(are_adjacent(solid_, around.front(), around[i]));
        }
      }
      EXPECT_LE(jumps, border ? 1u : 0u);
      if (!border) {
        EXPECT_TRUE(are_adjacent(solid_, around.back(), around.front()));
      }
      // The first step crosses the facet opposite the other vertex of smaller local index.
      const std::array<local_index_t, 2> locals =
          solid_.edge_vertices_in_polyhedron(around.front(), query).value();
      // Finds the smallest local index that is not an end of the edge: ends 0 and 1 give 2, ends 0
      // and 3 give 1, ends 2 and 3 give 0. Only two values are excluded, so the loop stops at 2 at
      // the latest.
      local_index_t first_exit = 0;
      while (first_exit == locals[0] || first_exit == locals[1]) {
        ++first_exit;
      }
      const std::optional<index_t> first_step =
          solid_.polyhedron_adjacent({around.front(), first_exit});
      // Without a neighbour across that facet the walk cannot start that way, so there is no first
      // step to compare. The size test guards the access to around[1].
      if (first_step && around.size() > 1) {
        EXPECT_EQ(around[1], *first_step);
      }

      // Restarting from any listed polyhedron lists the same set, from there.
      const PolyhedraAroundEdge restarted = solid_.polyhedra_around_edge(query, around.back());
      EXPECT_EQ(restarted.front(), around.back());
      // Only the sets are compared, because a border edge restarted from its last polyhedron can
      // list the others in a different order.
      EXPECT_EQ(polyhedra_set(restarted), polyhedra_set(around));

      // The facet edge runs from query[0] to query[1].
      const std::optional<PolyhedronFacetEdge> facet_edge =
          solid_.polyhedron_facet_edge_from_vertices(query);
      ASSERT_TRUE(facet_edge.has_value());
      EXPECT_EQ(solid_.polyhedron_facet_edge_vertices(*facet_edge), query);
      EXPECT_EQ(polyhedra_set(solid_.polyhedra_around_edge(*facet_edge)), polyhedra_set(around));
      const std::optional<PolyhedronFacetEdge> in_last =
          solid_.polyhedron_facet_edge_from_vertices(query, around.back());
      ASSERT_TRUE(in_last.has_value());
      EXPECT_EQ(in_last->polyhedron_facet.polyhedron_id, around.back());
      EXPECT_EQ(solid_.polyhedron_facet_edge_vertices(*in_last), query);
    }
  }
}

TEST_P(RealMeshWalkTest, FacetLookupsIgnoreOrderAndFindEveryPolyhedronOfTheFacet) {
  const BruteForceSolid brute{solid_};
  std::size_t element = 0;
  for (const auto& entry : brute.facets()) {
    if (!sampled(element++)) {
      continue;
    }
    const std::array<index_t, 3>& sorted = entry.first;
    const std::set<index_t>& owners = entry.second;
    SCOPED_TRACE(testing::Message()
                 << "facet " << sorted[0] << " " << sorted[1] << " " << sorted[2]);
    // Starting from the sorted triple matters: next_permutation returns false once it wraps back
    // to sorted order, so the loop visits all six orders of three distinct vertices.
    std::array<index_t, 3> permuted = sorted;
    do {
      const std::optional<PolyhedronFacet> found = solid_.polyhedron_facet_from_vertices(permuted);
      ASSERT_TRUE(found.has_value());
      EXPECT_EQ(owners.count(found->polyhedron_id), 1u);
      const PolyhedronFacetVertices vertices = solid_.polyhedron_facet_vertices(*found);
      EXPECT_EQ(test::sorted3(vertices[0], vertices[1], vertices[2]), sorted);
    } while (std::next_permutation(permuted.begin(), permuted.end()));

    // The lookup returns PolyhedronFacet entries, which polyhedra_set() does not handle, so their
    // polyhedron indices are extracted first.
    EXPECT_EQ(polyhedra_set([&] {
                std::vector<index_t> polyhedra;
                for (const PolyhedronFacet& facet : solid_.polyhedra_from_facet_vertices(sorted)) {
                  polyhedra.push_back(facet.polyhedron_id);
                }
                return polyhedra;
              }()),
              owners);
    for (const index_t owner : owners) {
      const std::optional<PolyhedronFacet> own =
          solid_.polyhedron_facet_from_vertices(sorted, owner);
      ASSERT_TRUE(own.has_value());
      EXPECT_EQ(own->polyhedron_id, owner);
      const std::optional<PolyhedronFacet> across = solid_.polyhedron_adjacent_facet(*own);
      // An inner facet has two owners and a border facet one, so a facet across must exist exactly
      // when there are two. Crossing back from it must return to the same facet of the same owner.
      EXPECT_EQ(across.has_value(), owners.size() == 2);
      if (across) {
        EXPECT_EQ(solid_.polyhedron_adjacent_facet(*across), own);
      }
    }
  }
}

TEST_P(RealMeshWalkTest, StoresHoldEveryFacetAndEdgeOnceInCreationOrder) {
  const BruteForceSolid brute{solid_};
  solid_.enable_facets();
  solid_.enable_edges();
  ASSERT_EQ(solid_.facets().nb_facets(), brute.facets().size());
  ASSERT_EQ(solid_.edges().nb_edges(), brute.edges().size());

  // These counters hold the next index not yet seen. An index equal to the counter is a first
  // appearance and advances it; any other must be smaller, meaning an element met earlier. An
  // index that skips ahead therefore fails the check.
  index_t next_facet = 0;
  index_t next_edge = 0;
  for (index_t t = 0; t < solid_.nb_polyhedra(); ++t) {
    for (local_index_t f = 0; f < 4; ++f) {
      const PolyhedronFacetVertices vertices = solid_.polyhedron_facet_vertices({t, f});
      const index_t facet = solid_.facets().facet_from_vertices(vertices).value();
      EXPECT_EQ(solid_.facets().facet_from_vertices({vertices[2], vertices[1], vertices[0]}),
                facet);
      if (facet == next_facet) {
        // Created here: the orientation of this polyhedron facet, smallest vertex first.
        const auto smallest = std::min_element(vertices.begin(), vertices.end()) - vertices.begin();
        // The expected triple is a rotation, not a sort, so the orientation survives: {7, 5, 2}
        // has its smallest vertex at position 2 and becomes {2, 7, 5}, whereas sorting would give
        // {2, 5, 7}.
        EXPECT_THAT(solid_.facets().facet_vertices(facet),
                    testing::ElementsAre(vertices[smallest], vertices[(smallest + 1) % 3],
                                         vertices[(smallest + 2) % 3]));
        ++next_facet;
      } else {
        EXPECT_LT(facet, next_facet) << "facets are appended in polyhedron and local order";
      }
    }
    for (const std::array<local_index_t, 2>& locals : TETRAHEDRON_EDGE_VERTICES) {
      const std::array<index_t, 2> vertices{solid_.polyhedron_vertex({t, locals[0]}),
                                            solid_.polyhedron_vertex({t, locals[1]})};
      const index_t edge = solid_.edges().edge_from_vertices(vertices).value();
      EXPECT_EQ(solid_.edges().edge_from_vertices({vertices[1], vertices[0]}), edge);
      // Unlike facets, edges keep no trace of the direction in which the tetrahedron lists them;
      // the stored pair is the ordered one.
      EXPECT_EQ(solid_.edges().edge_vertices(edge), BruteForceSolid::ordered(vertices));
      if (edge == next_edge) {
        ++next_edge;
      } else {
        EXPECT_LT(edge, next_edge);
      }
    }
  }
  // A triple repeating one vertex matches no stored facet, and the lookup must report that with an
  // empty result.
  EXPECT_FALSE(solid_.facets().facet_from_vertices({0, 0, 0}).has_value());
  test::expect_consistent(solid_);
}

// The smaller meshes are checked in full and the larger ones at every seventh element, except in
// the store test, which ignores the stride because its counters need every facet and edge in
// sequence.
INSTANTIATE_TEST_SUITE_P(Meshes, RealMeshWalkTest,
                         testing::Values(MeshCase{"cube_1e3", 1}, MeshCase{"lshape_1e3", 1},
                                         MeshCase{"cube_1e4", 7}, MeshCase{"lshape_1e4", 7}),
                         [](const testing::TestParamInfo<MeshCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace talvo
