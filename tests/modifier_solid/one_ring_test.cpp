/*
 * Checks the ring of vertices around an edge, as built from the list of tetrahedra around it,
 * along with the helpers that collect, rotate and intersect such rings. Small stars and fans are
 * walked from every start tetrahedron and in both edge directions, and each resulting ring goes
 * through one orientation check. A ring is closed around an inner edge and open around a border
 * edge, where it has one vertex more than there are tetrahedra. Broken inputs must throw, and real
 * meshes repeat the checks on every edge and compare intersections with a direct search.
 */
#include "talvo/modifier_solid/one_ring.h"

#include <algorithm>
#include <random>
#include <set>
#include <stdexcept>
#include <vector>

#include <absl/strings/str_cat.h>
#include <absl/strings/str_join.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "talvo/modifier_solid/modifier_solid_exception.h"
#include "tetrahedra_after_test_support.h"

namespace talvo::test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// The copy gives the gmock matchers a plain vector to compare and print.
std::vector<index_t> as_vector(const absl::FixedArray<index_t>& ring) {
  return {ring.begin(), ring.end()};
}

// The ring turns around the edge in one sense: every consecutive pair (r, s) spans a tetrahedron
// (e0, r, s, e1) of positive orientation, whichever tetrahedron the walk started from and
// whichever end the propagation grew first.
void expect_rotational_ring(const TetrahedralSolid<3>& solid, const std::array<index_t, 2>& edge,
                            const EdgeOneRing& ring) {
  const std::size_t n = ring.vertices.size();
  // In a closed ring the last vertex also pairs with the first: 2, 3, 4, 5 has four pairs, the
  // last being (5, 2). An open ring of four vertices has three. The subtraction is unsigned, so an
  // open ring passed here must not be empty.
  const std::size_t nb_pairs = ring.closed ? n : n - 1;
  for (std::size_t i = 0; i < nb_pairs; ++i) {
    SCOPED_TRACE(absl::StrCat("pair ", i, " of ", absl::StrJoin(ring.vertices, ",")));
    const Tetrahedron tetrahedron{solid.point(edge[0]), solid.point(ring.vertices[i]),
                                  solid.point(ring.vertices[(i + 1) % n]), solid.point(edge[1])};
    // Swapping r and s flips the sign, so a ring that turns the wrong way fails on its first pair.
    // The exact predicate keeps rounding out of the answer.
    EXPECT_EQ(exact_orientation(tetrahedron), 1);
  }
  // A walk that went round twice would pass every orientation check above; only the repeated
  // vertices give it away.
  const std::set<index_t> distinct(ring.vertices.begin(), ring.vertices.end());
  EXPECT_EQ(distinct.size(), n);
}

// Every tetrahedron around the edge as the walk start, and both edge directions.
template <typename Check>
void for_each_walk(const TetrahedralSolid<3>& solid, const std::array<index_t, 2>& edge,
                   Check&& check) {
  // Swapping the ends of the edge flips the orientation of (e0, r, s, e1), so the ring of the
  // reversed edge has to run the other way round.
  for (const std::array<index_t, 2>& directed :
       {edge, std::array<index_t, 2>{edge[1], edge[0]}}) {
    for (const index_t start : solid.polyhedra_around_edge(directed)) {
      SCOPED_TRACE(absl::StrCat("edge ", directed[0], "-", directed[1], " from ", start));
      const auto around = solid.polyhedra_around_edge(directed, start);
      check(directed, around, internal::one_ring_vertices(solid, directed, around));
    }
  }
}

class InnerEdgeRingTest : public ::testing::TestWithParam<index_t> {};

TEST_P(InnerEdgeRingTest, ClosesOnceAroundWhateverTheWalk) {
  const index_t k = GetParam();
  const auto mesh = edge_star(k);
  for_each_walk(mesh->solid, {0, 1}, [&](const auto& edge, const auto& around, const auto& ring) {
    EXPECT_TRUE(ring.closed);
    // A failed assertion leaves only this lambda, so the remaining walks are still checked.
    ASSERT_EQ(ring.vertices.size(), k);
    expect_rotational_ring(mesh->solid, edge, ring);
    // The reversed around list is another rotational order; the ring does not change sense.
    absl::InlinedVector<index_t, 10> reversed(around.rbegin(), around.rend());
    const EdgeOneRing from_reversed = internal::one_ring_vertices(mesh->solid, edge, reversed);
    EXPECT_TRUE(from_reversed.closed);
    expect_rotational_ring(mesh->solid, edge, from_reversed);
  });
}

// Three is the smallest star possible: with two, the ring vertices would lie on opposite sides of
// the edge and both tetrahedra would be flat.
INSTANTIATE_TEST_SUITE_P(Stars, InnerEdgeRingTest, ::testing::Values(3, 4, 5, 7));

class BorderEdgeRingTest : public ::testing::TestWithParam<index_t> {};

TEST_P(BorderEdgeRingTest, RunsFromBorderToBorderWhateverTheWalk) {
  const index_t k = GetParam();
  const auto mesh = open_edge_fan(k);
  // An open ring has fixed ends, so the whole list can be compared, unlike a closed one that may
  // begin anywhere. For k = 3 it is 2, 3, 4, 5 along edge 0-1 and 5, 4, 3, 2 along 1-0.
  std::vector<index_t> bottom_to_top;
  for (index_t i = 0; i <= k; ++i) {
    bottom_to_top.push_back(2 + i);
  }
  const std::vector<index_t> top_to_bottom(bottom_to_top.rbegin(), bottom_to_top.rend());
  for_each_walk(mesh->solid, {0, 1}, [&](const auto& edge, const auto&, const auto& ring) {
    EXPECT_FALSE(ring.closed);
    EXPECT_THAT(as_vector(ring.vertices),
                ElementsAreArray(edge[0] == 0 ? bottom_to_top : top_to_bottom));
    expect_rotational_ring(mesh->solid, edge, ring);
  });
}

// Two tetrahedra are the least that need propagation; a single one follows its own rule, tested
// further down.
INSTANTIATE_TEST_SUITE_P(Fans, BorderEdgeRingTest, ::testing::Values(2, 3, 5));

TEST(OneRingTest, BorderEdgeOfTwoTetrahedraHasTheSharedVertexInTheMiddle) {
  const auto mesh = open_edge_fan(2);
  const EdgeOneRing ring =
      internal::one_ring_vertices(mesh->solid, {0, 1}, mesh->solid.polyhedra_around_edge({0, 1}));
  EXPECT_FALSE(ring.closed);
  ASSERT_EQ(ring.vertices.size(), 3u);
  EXPECT_EQ(ring.vertices[1], 3u);  // r1, held by both tetrahedra
}

TEST(OneRingTest, NoTetrahedronAndSingleTetrahedron) {
  const auto mesh = lone_tetrahedron();
  // No tetrahedra is a valid input: it gives the same empty, open ring as a default-constructed
  // one instead of throwing.
  const EdgeOneRing none = internal::one_ring_vertices(mesh->solid, {0, 1}, {});
  EXPECT_FALSE(none.closed);
  EXPECT_TRUE(none.vertices.empty());
  const EdgeOneRing fresh;
  EXPECT_FALSE(fresh.closed);
  EXPECT_TRUE(fresh.vertices.empty());
  // A single tetrahedron gives its two other vertices in its own vertex order.
  const EdgeOneRing single = internal::one_ring_vertices(mesh->solid, {3, 1}, {0});
  EXPECT_FALSE(single.closed);
  EXPECT_THAT(as_vector(single.vertices), ElementsAre(0, 2));
}

//   0 = (0, 0, 0), 1 = (1, 0, 0), 2 = (0, 1, 0), 3 = (0, 0, 1), 4 = (0, -1, 0), 5 = (0, 0, -1)
//   tetrahedron 0 = (0, 1, 2, 3) and, around the same edge 0-1:
//   tetrahedron 1 = (0, 1, 2, 2): degenerate, it holds the ring vertex 2 twice;
//   tetrahedron 2 = (0, 1, 4, 5): shares no facet with tetrahedron 0.
TEST(OneRingTest, PropagationFailures) {
  const auto mesh = make_solid({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, -1, 0}, {0, 0, -1}},
                               {{0, 1, 2, 3}, {0, 1, 2, 2}, {0, 1, 4, 5}});
  // Apart from the edge and vertex 2, tetrahedron 1 has no vertex left to continue to, so the
  // propagation has to stop with an error.
  EXPECT_THAT(
      [&] { internal::one_ring_vertices(mesh->solid, {0, 1}, {0, 1}); },
      ::testing::ThrowsMessage<TalvoCommonModifierSolidException>(
          ::testing::StrEq("[OneRingPropagation] next vertex should not be no_id")));
  try {
    // The matcher above sees only the message, so the call is repeated to inspect the type and the
    // data. The data is the midpoint of edge 0-1, halfway between (0, 0, 0) and (1, 0, 0).
    internal::one_ring_vertices(mesh->solid, {0, 1}, {0, 1});
  } catch (const TalvoCommonModifierSolidException& error) {
    EXPECT_EQ(error.type(), ExceptionType::internal);
    EXPECT_EQ(std::any_cast<Point<3>>(error.data()), point_at(0.5, 0, 0));
  }
  // The other two vertices are 2 and 3 in tetrahedron 0 but 4 and 5 in tetrahedron 2, so nothing
  // links them. This case surfaces as a different exception type from the one above.
  EXPECT_THROW(internal::one_ring_vertices(mesh->solid, {0, 1}, {0, 2}), std::bad_optional_access);
}

TEST(OneRingTest, UnorderedRingKeepsFirstAppearance) {
  const auto mesh = edge_star(4);
  // Tetrahedron 2 gives 4 and 5, tetrahedron 0 gives 2 and 3, and tetrahedron 3 = (0, 1, 5, 2)
  // adds nothing new. Tetrahedra 2 and 0 share no facet, which the ordered ring would need.
  EXPECT_THAT(internal::unordered_one_ring_vertices(mesh->solid, {0, 1}, {2, 0, 3}),
              ElementsAre(4, 5, 2, 3));
  EXPECT_THAT(internal::unordered_one_ring_vertices(mesh->solid, {0, 1}, {}), IsEmpty());
}

TEST(OneRingTest, RotateFromApex) {
  absl::FixedArray<index_t> ring{10, 11, 12, 13};
  internal::rotate_one_ring_from_apex(ring, 12);
  EXPECT_THAT(as_vector(ring), ElementsAre(12, 13, 10, 11));
  // A vertex that is not in the ring leaves it as the previous rotation made it.
  internal::rotate_one_ring_from_apex(ring, 99);
  EXPECT_THAT(as_vector(ring), ElementsAre(12, 13, 10, 11));
}

TEST(OneRingTest, IntersectionOfNeighbourhoods) {
  const auto star = edge_star(4);
  // Vertices 0 and 1 are neighbours of each other, but neither is its own neighbour, so only the
  // ring remains.
  EXPECT_THAT(internal::intersect_one_ring_vertices(star->solid, 0, 1),
              ::testing::UnorderedElementsAre(2, 3, 4, 5));
  // Two tetrahedra that share no vertex: no common neighbour.
  const auto apart = make_solid({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1},
                                 {5, 0, 0}, {6, 0, 0}, {5, 1, 0}, {5, 0, 1}},
                                {{0, 1, 2, 3}, {4, 5, 6, 7}});
  EXPECT_THAT(internal::intersect_one_ring_vertices(apart->solid, 0, 4), IsEmpty());
}

class RealMeshRingTest : public ::testing::TestWithParam<const char*> {};

// Every edge of a real mesh: the ring closes exactly for inner edges, has one vertex per
// tetrahedron (one more when open), turns in one sense; intersections agree with a brute force.
TEST_P(RealMeshRingTest, RingsAndIntersections) {
  const auto mesh = real_mesh(GetParam());
  const TetrahedralSolid<3>& solid = mesh->solid;
  std::size_t nb_closed = 0;
  for (const PolyhedronFacetEdge& edge : all_edges(solid)) {
    const auto vertices = solid.polyhedron_facet_edge_vertices(edge);
    SCOPED_TRACE(absl::StrCat("edge ", vertices[0], "-", vertices[1]));
    const auto around = solid.polyhedra_around_edge(edge);
    const EdgeOneRing ring = internal::one_ring_vertices(solid, vertices, around);
    const bool on_border = solid.is_edge_on_border(vertices);
    EXPECT_EQ(ring.closed, !on_border);
    EXPECT_EQ(ring.vertices.size(), around.size() + (on_border ? 1 : 0));
    // A single tetrahedron lists its vertices in its own order, not by rotation.
    if (around.size() > 1) {
      expect_rotational_ring(solid, vertices, ring);
    }
    const auto unordered = internal::unordered_one_ring_vertices(solid, vertices, around);
    EXPECT_THAT(unordered, ::testing::UnorderedElementsAreArray(ring.vertices.begin(),
                                                                ring.vertices.end()));
    nb_closed += ring.closed ? 1 : 0;
  }
  // Keeps the test from passing on a mesh where no ring ever closed.
  EXPECT_GT(nb_closed, 0u);

  std::mt19937 random{7};
  std::uniform_int_distribution<index_t> vertex(0, solid.nb_vertices() - 1);
  for (int trial = 0; trial < 200; ++trial) {
    const index_t first = vertex(random);
    // Two random vertices often have nothing in common, so odd trials take a real neighbour: the
    // ends of an edge share at least the two other vertices of a tetrahedron. An even trial may
    // draw the same vertex twice, and then its whole neighbourhood is expected.
    const index_t second = trial % 2 == 0 ? vertex(random) : solid.vertices_around_vertex(first)[0];
    SCOPED_TRACE(absl::StrCat("seed 7, trial ", trial, ": ", first, " and ", second));
    const auto around_first = solid.vertices_around_vertex(first);
    std::vector<index_t> expected;
    // The comparison below is on plain vectors, so order counts: common neighbours must come in
    // the order they have around the second vertex.
    for (const index_t v : solid.vertices_around_vertex(second)) {
      if (std::find(around_first.begin(), around_first.end(), v) != around_first.end()) {
        expected.push_back(v);
      }
    }
    EXPECT_EQ(internal::intersect_one_ring_vertices(solid, first, second), expected);
  }
}

INSTANTIATE_TEST_SUITE_P(Meshes, RealMeshRingTest, ::testing::Values("cube_1e3", "lshape_1e3"));

}  // namespace
}  // namespace talvo::test
