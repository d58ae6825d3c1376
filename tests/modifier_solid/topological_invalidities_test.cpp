#include "talvo/modifier_solid/topological_invalidities.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include <absl/strings/str_cat.h>
#include <gtest/gtest.h>

#include "talvo/modifier_solid/one_ring.h"
#include "talvo/modifier_solid/validity.h"
#include "tetrahedra_after_test_support.h"

namespace talvo::test {
namespace {

using internal::BorderFlags;
using internal::VertexQuadruple;

constexpr BorderFlags NONE{false, false};
constexpr BorderFlags BOTH{true, true};
constexpr BorderFlags FIRST{true, false};
constexpr BorderFlags SECOND{false, true};
// The vertex an operation produces.
constexpr index_t X = NO_ID;

struct RingCase {
  std::string name;
  std::vector<BorderFlags> ring;
  bool open;
  BorderRingCheck expected;
};

class BorderRingTest : public ::testing::TestWithParam<RingCase> {};

TEST_P(BorderRingTest, CountsBorderChangesAndGluedNeighbours) {
  const RingCase& ring_case = GetParam();
  const BorderRingCheck check = internal::border_ring_test(ring_case.ring, ring_case.open);
  EXPECT_EQ(check.border_ring_valid, ring_case.expected.border_ring_valid);
  EXPECT_EQ(check.border_facets_valid, ring_case.expected.border_facets_valid);
}

INSTANTIATE_TEST_SUITE_P(
    Rings, BorderRingTest,
    ::testing::Values(
        RingCase{"closed_inside", {NONE, NONE, NONE, NONE}, false, {true, true}},
        RingCase{"single_both_on_border", {BOTH}, true, {true, false}},
        RingCase{"single_one_on_border", {FIRST}, false, {true, true}},
        RingCase{"two_consecutive_both", {BOTH, BOTH, NONE}, false, {true, false}},
        RingCase{"two_border_regions", {BOTH, NONE, BOTH, NONE}, false, {false, true}},
        RingCase{"open_inside", {NONE, NONE}, true, {true, true}},
        RingCase{"open_one_more_change", {NONE, BOTH}, true, {false, true}},
        RingCase{"open_sides_swap", {FIRST, SECOND}, true, {false, true}},
        // From a tetrahedron with only its facet opposite e1 on the border to one with its
        // facet opposite e0 there: the border changes, whatever the second facet of the latter.
        RingCase{"open_second_then_first", {SECOND, FIRST}, true, {false, true}},
        RingCase{"open_empty", {}, true, {true, true}}),
    [](const auto& info) { return info.param.name; });

PolyhedronFacetEdge facet_edge(const TetrahedralSolid<3>& solid, index_t from, index_t to) {
  return solid.polyhedron_facet_edge_from_vertices({from, to}).value();
}

// The star of the inner edge 0-1 (four tetrahedra t_i = (0, 1, r_i, r_(i+1)), r_i = 2 + i) with
// two more tetrahedra on each of t1 and t3, capping their top and bottom facets:
//
//          r1 ---- r0            seen from above; # marks a capped tetrahedron of the star
//          | #t1 /  |
//          |   (0,1)  |          around the edge the facets opposite 0 and 1 are on the
//          |  / t3# |            border for t0 and t2 only: two separate border regions,
//          r2 ---- r3            which the collapse of 0-1 would pinch at one vertex
std::unique_ptr<SolidWithBuilder> pinched_star() {
  return make_solid({{0, 0, -1}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0},
                     {-1, 1, 1}, {-1, 1, -1}, {1, -1, 1}, {1, -1, -1}},
                    {{0, 1, 2, 3}, {0, 1, 3, 4}, {0, 1, 4, 5}, {0, 1, 5, 2},
                     {1, 3, 4, 6}, {0, 4, 3, 7}, {1, 5, 2, 8}, {0, 2, 5, 9}});
}

// The star of the inner edge 0-1 with two tetrahedra X = (0, 3, 2, 6) and Y = (1, 2, 3, 6)
// wrapped around t0 = (0, 1, 2, 3) through its top and bottom facets, 6 = (2, 2, 0) outside:
//
//        1                     6 is a neighbour of both 0 and 1, but no tetrahedron holds
//        | \                   0, 1 and 6: the collapse of 0-1 would fold X onto Y and
//   r1 --+-- r0 ---- 6         duplicate their facet (2, 3, 6)
//        | /
//        0
std::unique_ptr<SolidWithBuilder> wrapped_star() {
  return make_solid({{0, 0, -1}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0},
                     {2, 2, 0}},
                    {{0, 1, 2, 3}, {0, 1, 3, 4}, {0, 1, 4, 5}, {0, 1, 5, 2},
                     {0, 3, 2, 6}, {1, 2, 3, 6}});
}

TEST(CollapseRingTest, DrawnDamage) {
  // Glued border: every tetrahedron around 0-1 has both caps on the border.
  const auto glued = edge_star(5);
  BorderRingCheck check =
      does_collapse_edge_create_topological_invalidities(glued->solid, facet_edge(glued->solid, 0, 1));
  EXPECT_TRUE(check.border_ring_valid);
  EXPECT_FALSE(check.border_facets_valid);

  const auto pinched = pinched_star();
  expect_consistent(pinched->solid);
  check = does_collapse_edge_create_topological_invalidities(pinched->solid,
                                                             facet_edge(pinched->solid, 0, 1));
  EXPECT_FALSE(check.border_ring_valid);
  EXPECT_TRUE(check.border_facets_valid);

  // A border edge of a lone tetrahedron: one tetrahedron, both facets on the border.
  const auto lone = lone_tetrahedron();
  check = does_collapse_edge_create_topological_invalidities(lone->solid,
                                                             facet_edge(lone->solid, 0, 1));
  EXPECT_TRUE(check.border_ring_valid);
  EXPECT_FALSE(check.border_facets_valid);
}

TEST(EdgeLinkTest, CommonNeighbourOutsideTheLink) {
  const auto wrapped = wrapped_star();
  expect_consistent(wrapped->solid);
  EXPECT_TRUE(internal::collapse_breaks_edge_link(wrapped->solid, facet_edge(wrapped->solid, 0, 1)));
  // The closed surface around the collapsed vertex fails too: the folded facet (2, 3, 6) is
  // duplicated and drops out.
  EXPECT_FALSE(internal::collapse_keeps_closed_surface(wrapped->solid,
                                                       facet_edge(wrapped->solid, 0, 1)));
  // The star alone satisfies the link condition.
  const auto star = edge_star(4);
  EXPECT_FALSE(internal::collapse_breaks_edge_link(star->solid, facet_edge(star->solid, 0, 1)));
}

TEST(EdgeLinkTest, BorderSidesMustAgree) {
  // Around the border edge 0-1 of this fan, t0 has only its facet opposite 0 on the border and
  // t1 only its facet opposite 1: capping t0's bottom and t1's top makes the sides disagree.
  //   t0 = (0, 1, 2, 3), t1 = (0, 1, 3, 4), caps (0, 3, 2, 5) under t0 and (1, 3, 4, 6) over t1
  const auto mesh = make_solid({{0, 0, -1}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {-1, 0, 0},
                                {1, 1, -1}, {-1, 1, 1}},
                               {{0, 1, 2, 3}, {0, 1, 3, 4}, {0, 3, 2, 5}, {1, 3, 4, 6}});
  expect_consistent(mesh->solid);
  EXPECT_TRUE(internal::collapse_breaks_edge_link(mesh->solid, facet_edge(mesh->solid, 0, 1)));
}

//        c                   S1 = (e0, e1, a, b) and S2 = (e0, e1, a, d) around the border
//       / \        e          edge e0-e1 (e0 = 0, e1 = 1 just above a = 2), T0 = (e0, a, b, c)
//      b---a,e0,e1---d       glued to S1 through {e0, a, b} and U0 = (e1, a, d, e) glued to S2
//                            through {e1, a, d}. Collapsed, the shell goes and T0 and U0 keep
//                            only the edge a-X in common: the surface around X is two tetrahedron
//                            surfaces glued along that edge, whose Euler counts (V 6, E 12 counted
//                            per directed edge, F 8) look like a sphere's.
std::unique_ptr<SolidWithBuilder> two_balls_on_an_edge() {
  return make_solid({{0, 0.1, 1}, {0, -0.1, 1}, {0, 0, 0}, {1, 0, 0.5}, {1, 1, 0.5},
                     {-1, 0, 0.5}, {-1, -1, 0.5}},
                    {{0, 1, 2, 3}, {0, 1, 5, 2}, {0, 2, 4, 3}, {1, 2, 6, 5}});
}

// The collapse surface test pairs each directed edge with its reverse: counts per directed edge
// alone accept the two surfaces glued along an edge, where four triples meet.
TEST(CollapseSurfaceTest, TwoSurfacesGluedAlongAnEdgeAreNoSphere) {
  const auto mesh = two_balls_on_an_edge();
  const TetrahedralSolid<3>& solid = mesh->solid;
  expect_consistent(solid);
  const PolyhedronFacetEdge edge = facet_edge(solid, 0, 1);

  EXPECT_FALSE(internal::collapse_keeps_closed_surface(solid, edge));
  // Only that test refuses: the reshaped T0 and U0 are positive.
  const Point<3> merged{{0, 0, 1}};
  EXPECT_TRUE(collapse_edge_validity(solid, edge, merged).valid);
  EXPECT_FALSE(is_collapse_edge_valid(solid, edge, merged));
}

struct SphereCase {
  std::string name;
  std::vector<VertexQuadruple> tetrahedra;
  bool sphere;
};

class SphereTest : public ::testing::TestWithParam<SphereCase> {};

TEST_P(SphereTest, EulerCharacteristicOfTheBoundary) {
  EXPECT_EQ(internal::tetrahedra_bound_sphere(GetParam().tetrahedra), GetParam().sphere);
}

INSTANTIATE_TEST_SUITE_P(
    Unions, SphereTest,
    ::testing::Values(SphereCase{"one", {{0, 1, 2, 3}}, true},
                      SphereCase{"sharing_a_facet", {{0, 1, 2, 3}, {1, 2, 3, 4}}, true},
                      SphereCase{"around_the_new_vertex", {{0, 1, 4, X}, {1, 2, 4, X}, {2, 0, 4, X}}, true},
                      SphereCase{"sharing_an_edge", {{0, 1, 2, 3}, {0, 1, 4, 5}}, false},
                      SphereCase{"sharing_a_vertex", {{0, 1, 2, 3}, {0, 4, 5, 6}}, false},
                      SphereCase{"duplicated", {{0, 1, 2, 3}, {0, 1, 2, 3}}, false},
                      SphereCase{"nothing", {}, false}),
    [](const auto& info) { return info.param.name; });

TEST(SplitCollapseTopologyTest, BorderFacetFailsItsSphereTest) {
  const auto mesh = two_tetrahedra();
  EXPECT_TRUE(internal::split_collapse_facet_breaks_sphere(mesh->solid, {0, 3}));
  EXPECT_FALSE(internal::split_collapse_facet_breaks_sphere(mesh->solid, {0, 0}));
  // The facet ring of a border facet: every pair starts on the border.
  const BorderRingCheck ring =
      does_split_collapse_facet_create_topological_invalidities(mesh->solid, {0, 3});
  EXPECT_TRUE(ring.border_ring_valid);
  EXPECT_FALSE(ring.border_facets_valid);
}

TEST(SplitCollapseTopologyTest, EdgeWithoutTheApexFacetPasses) {
  const auto mesh = lone_tetrahedron();
  // No facet (0, 1, 0): nothing to read, nothing wrong.
  const BorderRingCheck ring = does_split_collapse_edge_create_topological_invalidities(
      mesh->solid, facet_edge(mesh->solid, 0, 1), 0);
  EXPECT_TRUE(ring.border_ring_valid);
  EXPECT_TRUE(ring.border_facets_valid);
}

// Brute-force link condition: every common neighbour of the edge's vertices shares a
// tetrahedron with both.
bool satisfies_link_condition(const TetrahedralSolid<3>& solid, index_t e0, index_t e1) {
  std::set<index_t> common;
  for (const index_t w : internal::intersect_one_ring_vertices(solid, e0, e1)) {
    common.insert(w);
  }
  for (index_t t = 0; t < solid.nb_polyhedra(); ++t) {
    const auto v = solid.polyhedron_vertices(t);
    if (std::count(v.begin(), v.end(), e0) > 0 && std::count(v.begin(), v.end(), e1) > 0) {
      for (const index_t w : v) {
        common.erase(w);
      }
    }
  }
  return common.empty();
}

class RealMeshTopologyTest : public ::testing::TestWithParam<const char*> {};

// Inner elements of real meshes: no border ring complaint, the link test agrees with a brute
// force, the collapse keeps a sphere wherever the link condition holds, and every split-collapse
// of an inner edge or facet keeps a ball.
TEST_P(RealMeshTopologyTest, InnerElementsPass) {
  const auto mesh = real_mesh(GetParam());
  const TetrahedralSolid<3>& solid = mesh->solid;
  const std::vector<index_t> inner = interior_vertices(solid);
  const std::set<index_t> inner_set(inner.begin(), inner.end());
  std::size_t nb_inner_edges = 0;
  std::size_t nb_link_failures = 0;
  for (const PolyhedronFacetEdge& edge : all_edges(solid)) {
    const auto vertices = solid.polyhedron_facet_edge_vertices(edge);
    if (inner_set.count(vertices[0]) == 0 || inner_set.count(vertices[1]) == 0) {
      continue;
    }
    SCOPED_TRACE(absl::StrCat("edge ", vertices[0], "-", vertices[1]));
    ++nb_inner_edges;
    const BorderRingCheck collapse_ring = does_collapse_edge_create_topological_invalidities(solid, edge);
    EXPECT_TRUE(collapse_ring.border_ring_valid && collapse_ring.border_facets_valid);
    const bool link_holds = satisfies_link_condition(solid, vertices[0], vertices[1]);
    EXPECT_EQ(internal::collapse_breaks_edge_link(solid, edge), !link_holds);
    nb_link_failures += link_holds ? 0 : 1;
    if (link_holds) {
      EXPECT_TRUE(internal::collapse_keeps_closed_surface(solid, edge));
    }
    const EdgeOneRing ring =
        internal::one_ring_vertices(solid, vertices, solid.polyhedra_around_edge(edge));
    for (const index_t apex : ring.vertices) {
      EXPECT_FALSE(internal::split_collapse_edge_breaks_sphere(solid, edge, apex));
      const BorderRingCheck split_ring =
          does_split_collapse_edge_create_topological_invalidities(solid, edge, apex);
      EXPECT_TRUE(split_ring.border_ring_valid && split_ring.border_facets_valid);
    }
  }
  EXPECT_GT(nb_inner_edges, 100u);
  // Coarse meshes do have inner edges that fail the link condition: both answers are exercised.
  EXPECT_GT(nb_link_failures, 0u);
  for (index_t t = 0; t < solid.nb_polyhedra(); ++t) {
    for (local_index_t f = 0; f < 4; ++f) {
      if (!solid.is_polyhedron_facet_on_border({t, f})) {
        EXPECT_FALSE(internal::split_collapse_facet_breaks_sphere(solid, {t, f}));
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Meshes, RealMeshTopologyTest, ::testing::Values("cube_1e3", "lshape_1e3"));

}  // namespace
}  // namespace talvo::test
