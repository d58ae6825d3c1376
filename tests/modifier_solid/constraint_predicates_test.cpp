// Constraint predicates: each kind of constraint blocks exactly the operations it should, with
// the status bits and blocking vertices they report, and lets the others through.
#include "talvo/modifier_solid/constraint_predicates.h"

#include <absl/container/fixed_array.h>
#include <absl/container/flat_hash_set.h>
#include <absl/strings/str_cat.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "constraint_test_support.h"
#include "swap_and_collapse_test_support.h"
#include "talvo/modifier_solid/one_ring.h"
#include "talvo/modifier_solid/tetrahedra_after.h"

namespace talvo {
namespace {

using test::ConstrainedSolid;
using test::Constraints;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

constexpr double PI = 3.14159265358979323846;

Constraints with_rule(BorderConstraint rule) {
  Constraints constraints;
  constraints.border_constraint = rule;
  return constraints;
}

// ---- Moving a point ----

TEST(MovePointAllowedByConstraints, ImmuableAndFixedBorderVerticesStay) {
  ConstrainedSolid star{test::octahedron_star()};
  struct Case {
    std::string name;
    BorderConstraint rule;
    bool immuable;
    index_t vertex;
    bool allowed;
  };
  const std::vector<Case> cases{
      {"border vertex, no rule", BorderConstraint::none, false, 1, true},
      {"border vertex, fixed border", BorderConstraint::fixed, false, 1, false},
      {"border vertex, planar border", BorderConstraint::planar, false, 1, true},
      {"unknown rule value", static_cast<BorderConstraint>(7), false, 1, true},
      {"interior vertex, fixed border", BorderConstraint::fixed, false, 0, true},
      {"immuable interior vertex", BorderConstraint::none, true, 0, false},
      {"immuable border vertex", BorderConstraint::planar, true, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Constraints constraints = with_rule(c.rule);
    if (c.immuable) constraints.immuable_vertices.add(c.vertex);
    EXPECT_EQ(is_move_point_allowed_by_constraints(star.modifiable(), c.vertex, constraints),
              c.allowed);
  }
}

// ---- Collapsing an edge ----

struct CollapseCase {
  std::string name;
  std::function<void(Constraints&)> constrain;
  std::uint32_t expected;
};

// The edge 0-1 of octahedron_star from the interior vertex 0 to the border vertex 1: moving 0
// onto 1 creates the edge 1-2 and the facets (1, 2, y) and (1, 2, z); moving 1 onto 0 creates
// nothing new.
TEST(CollapseEdgeAllowedByConstraints, EachConstraintRefusesItsDirection) {
  ConstrainedSolid star{test::octahedron_star()};
  const PolyhedronFacetEdge edge = star.edge(0, 1);
  const std::uint32_t both = COLLAPSE_E0_ONTO_E1_ALLOWED | COLLAPSE_E1_ONTO_E0_ALLOWED;
  const std::vector<CollapseCase> cases{
      {"no constraint", [](Constraints&) {}, both},
      {"immuable edge",
       [](Constraints& c) {
         c.immuable_edges.add({1, 0});
       },
       0},
      {"immuable edge elsewhere",
       [](Constraints& c) {
         c.immuable_edges.add({0, 2});
       },
       both},
      {"immuable interior vertex", [](Constraints& c) { c.immuable_vertices.add(0); },
       COLLAPSE_E1_ONTO_E0_ALLOWED},
      {"immuable border vertex", [](Constraints& c) { c.immuable_vertices.add(1); },
       COLLAPSE_E0_ONTO_E1_ALLOWED},
      {"fixed border", [](Constraints& c) { c.border_constraint = BorderConstraint::fixed; },
       COLLAPSE_E0_ONTO_E1_ALLOWED},
      // 1 moved to the centre leaves the planes of all its border facets.
      {"planar border", [](Constraints& c) { c.border_constraint = BorderConstraint::planar; },
       COLLAPSE_E0_ONTO_E1_ALLOWED},
      {"forbidden new edge",
       [](Constraints& c) {
         c.forbidden_edges.add({2, 1});
       },
       COLLAPSE_E1_ONTO_E0_ALLOWED},
      {"forbidden new facet",
       [](Constraints& c) {
         c.forbidden_facets.add({{3, 1, 2}});
       },
       COLLAPSE_E1_ONTO_E0_ALLOWED},
      // 3-4 are opposite corners: no link facet of 0 holds both.
      {"forbidden facet never created",
       [](Constraints& c) {
         c.forbidden_facets.add({{1, 3, 4}});
       },
       both},
      {"forbidden edge elsewhere",
       [](Constraints& c) {
         c.forbidden_edges.add({3, 4});
       },
       both},
  };
  for (const CollapseCase& c : cases) {
    SCOPED_TRACE(c.name);
    Constraints constraints;
    c.constrain(constraints);
    EXPECT_EQ(allowed_collapse_edge_by_constraints(star.modifiable(), edge, constraints),
              c.expected);
  }
}

// edge_star(4) with a cap tetrahedron (0, 3, 2, 6) glued under its facet (0, 2, 3), seen from
// above (6 = (0.8, 0.8, -0.8) lies below, between r0 and r1):
//
//            3 = r1
//          /   \  6            collapsing 0-1 deletes the four star tetrahedra. A ring edge such
//   4 = r2 -- (0,1) -- 2 = r0  as 3-4 is held by its star tetrahedron only (its facets (0, 3, 4)
//          \   /               and (1, 3, 4) lie on the border) and goes with it; the cap keeps
//            5 = r3            2-3 and, through 0-2 and 0-3, the merged vertex's edges to 2 and
//                              3; nothing keeps the edges from 0 or 1 to 4 and 5.
TEST(CollapseEdgeAllowedByConstraints, ImmuableEdgesTheShellTakesAlongRefuseBothDirections) {
  ConstrainedSolid capped{test::make_solid(
      {{0, 0, -1}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}, {0.8, 0.8, -0.8}},
      {{0, 1, 2, 3}, {0, 1, 3, 4}, {0, 1, 4, 5}, {0, 1, 5, 2}, {0, 3, 2, 6}})};
  const PolyhedronFacetEdge edge = capped.edge(0, 1);
  const std::uint32_t both = COLLAPSE_E0_ONTO_E1_ALLOWED | COLLAPSE_E1_ONTO_E0_ALLOWED;
  const std::vector<CollapseCase> cases{
      {"no immuable edge", [](Constraints&) {}, both},
      {"ring edge held by the shell only",
       [](Constraints& c) {
         c.immuable_edges.add({4, 3});
       },
       0},
      {"ring edge held by the cap",
       [](Constraints& c) {
         c.immuable_edges.add({2, 3});
       },
       both},
      {"edge to a ring vertex no other tetrahedron reaches",
       [](Constraints& c) {
         c.immuable_edges.add({1, 4});
       },
       0},
      // 1-2 becomes the merged vertex's edge to 2, which the cap holds through 0-2.
      {"edge to a ring vertex the cap reaches",
       [](Constraints& c) {
         c.immuable_edges.add({1, 2});
       },
       both},
      {"edge off the shell",
       [](Constraints& c) {
         c.immuable_edges.add({6, 3});
       },
       both},
  };
  for (const CollapseCase& c : cases) {
    SCOPED_TRACE(c.name);
    Constraints constraints;
    c.constrain(constraints);
    EXPECT_EQ(allowed_collapse_edge_by_constraints(capped.modifiable(), edge, constraints),
              c.expected);
  }
}

// flat_top_fan: the centre 0 of the flat top may slide to a corner within the top; a corner may
// not slide to the centre (it would leave its side facets' planes), nor the centre to the bottom
// vertex 1.
TEST(CollapseEdgeAllowedByConstraints, PlanarBorderAllowsSlidingWithinTheFlatTopOnly) {
  ConstrainedSolid fan{test::flat_top_fan()};
  struct Case {
    std::string name;
    BorderConstraint rule;
    std::array<index_t, 2> edge;
    std::uint32_t expected;
  };
  const std::vector<Case> cases{
      {"centre to corner, planar", BorderConstraint::planar, {0, 2}, COLLAPSE_E0_ONTO_E1_ALLOWED},
      {"corner to centre, planar", BorderConstraint::planar, {2, 0}, COLLAPSE_E1_ONTO_E0_ALLOWED},
      {"centre to bottom, planar", BorderConstraint::planar, {0, 1}, 0},
      {"centre to corner, fixed", BorderConstraint::fixed, {0, 2}, 0},
      {"centre to corner, no rule",
       BorderConstraint::none,
       {0, 2},
       COLLAPSE_E0_ONTO_E1_ALLOWED | COLLAPSE_E1_ONTO_E0_ALLOWED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(allowed_collapse_edge_by_constraints(fan.modifiable(), fan.edge(c.edge[0], c.edge[1]),
                                                   with_rule(c.rule)),
              c.expected);
  }
}

TEST(CollapseEdgeAllowedByConstraints, EdgesShorterThanTheToleranceSkipThePlanarityTest) {
  ConstrainedSolid fan{test::flat_top_fan(1e-7)};
  EXPECT_EQ(allowed_collapse_edge_by_constraints(fan.modifiable(), fan.edge(0, 1),
                                                 with_rule(BorderConstraint::planar)),
            COLLAPSE_E0_ONTO_E1_ALLOWED | COLLAPSE_E1_ONTO_E0_ALLOWED);
  EXPECT_EQ(allowed_collapse_edge_by_constraints(fan.modifiable(), fan.edge(0, 1),
                                                 with_rule(BorderConstraint::fixed)),
            0u);
}

// The axis-aligned plane (axis, value) holding the three corners of a border facet.
std::optional<std::array<double, 2>> facet_plane(const TetrahedralSolid<3>& solid,
                                                 const PolyhedronFacet& facet) {
  const auto vertices = solid.polyhedron_facet_vertices(facet);
  for (local_index_t axis = 0; axis < 3; ++axis) {
    const double value = solid.point(vertices[0]).value(axis);
    if (solid.point(vertices[1]).value(axis) == value &&
        solid.point(vertices[2]).value(axis) == value) {
      return std::array<double, 2>{{static_cast<double>(axis), value}};
    }
  }
  return std::nullopt;
}

// On the L-shaped solid (border planes axis-aligned, the reflex crease x = y = 0.5): under the
// planar rule a border vertex may move onto a neighbour exactly when that neighbour lies in
// every border plane through the vertex: anywhere within a flat face, along a crease, never
// across one. The oracle reads the planes from the border facets themselves.
TEST(CollapseEdgeAllowedByConstraints, PlanarBorderOnTheLShapeFollowsFacesAndCreases) {
  ConstrainedSolid lshape{test::real_mesh("lshape_1e3")};
  const TetrahedralSolid<3>& solid = lshape.solid();
  std::vector<absl::flat_hash_set<std::array<double, 2>>> planes(solid.nb_vertices());
  for (index_t t = 0; t < solid.nb_polyhedra(); ++t) {
    for (const PolyhedronFacet& facet : solid.polyhedron_facets_on_border(t)) {
      const std::optional<std::array<double, 2>> plane = facet_plane(solid, facet);
      ASSERT_TRUE(plane) << "border facet off the axis planes";
      for (const index_t v : solid.polyhedron_facet_vertices(facet)) planes[v].insert(*plane);
    }
  }
  const Constraints planar = with_rule(BorderConstraint::planar);
  int along = 0;
  int across = 0;
  for (index_t t = 0; t < solid.nb_polyhedra(); ++t) {
    const auto vertices = solid.polyhedron_vertices(t);
    for (local_index_t i = 0; i < 4; ++i) {
      for (local_index_t j = 0; j < 4; ++j) {
        const index_t moved = vertices[i];
        const index_t target = vertices[j];
        if (i == j || planes[moved].empty()) continue;
        bool stays = true;
        for (const auto& [axis, value] : planes[moved]) {
          stays &= solid.point(target).value(static_cast<local_index_t>(axis)) == value;
        }
        (stays ? along : across) += 1;
        SCOPED_TRACE(absl::StrCat("collapse ", moved, " onto ", target));
        const std::uint32_t allowed = allowed_collapse_edge_by_constraints(
            lshape.modifiable(), lshape.edge(moved, target), planar);
        EXPECT_EQ((allowed & COLLAPSE_E0_ONTO_E1_ALLOWED) != 0, stays);
      }
    }
  }
  EXPECT_GT(along, 100);
  EXPECT_GT(across, 100);
}

// A corrupt tetrahedron whose facets 1 and 2 claim itself as neighbour: vertex 0 is on the
// border, through facet 3 only.
TEST(CollapseEdgeAllowedByConstraints, BorderVertexWithOneBorderFacetIsAnInternalError) {
  auto mesh = test::lone_tetrahedron();
  mesh->builder.set_polyhedron_adjacent({0, 1}, 0);
  mesh->builder.set_polyhedron_adjacent({0, 2}, 0);
  ConstrainedSolid lone{std::move(mesh)};
  test::expect_modifier_failure(
      [&] {
        allowed_collapse_edge_by_constraints(lone.modifiable(), lone.edge(0, 1),
                                             with_rule(BorderConstraint::planar));
      },
      "[is_vertex_border_planar] Should have found two facets.", ExceptionType::internal,
      lone.solid().point(0));
}

// ---- Swapping and split-collapsing an edge towards an apex ----

// The ring of the edge rotated to start at `apex`, as the predictions give it.
std::vector<index_t> rotated_ring(const ConstrainedSolid& mesh, const PolyhedronFacetEdge& edge,
                                  index_t apex) {
  const TetrahedralSolid<3>& solid = mesh.solid();
  EdgeOneRing ring = internal::one_ring_vertices(solid, solid.polyhedron_facet_edge_vertices(edge),
                                                 solid.polyhedra_around_edge(edge));
  internal::rotate_one_ring_from_apex(ring.vertices, apex);
  return {ring.vertices.begin(), ring.vertices.end()};
}

struct RingCase {
  std::string name;
  std::function<void(Constraints&)> constrain;
  std::optional<SolidEdgeTShape> tshape;
  std::uint32_t status;
  std::vector<index_t> blocking;
};

void expect_ring_case(const ConstrainedSolid& mesh, const PolyhedronFacetEdge& edge, index_t apex,
                      const RingCase& c) {
  SCOPED_TRACE(c.name);
  Constraints constraints;
  c.constrain(constraints);
  const AllowedByConstraints allowed = allowed_split_collapse_edge_by_constraints(
      mesh.modifiable(), edge, apex, c.tshape, constraints);
  EXPECT_EQ(allowed.status, c.status);
  EXPECT_THAT(allowed.blocking_vertices, ElementsAreArray(c.blocking));
  EXPECT_EQ(
      is_swap_edge_allowed_by_constraints(mesh.modifiable(), edge, apex, c.tshape, constraints),
      allowed.is_allowed());
}

// edge_star(4): the inner edge 0-1 with the closed ring 2-3-4-5 (all on the border). Towards the
// apex 2 the swap creates the edge 2-4 and the facets (2, 3, 4), (2, 4, 5), (2, 4, 0), (2, 4, 1).
TEST(EdgeRingAllowedByConstraints, ClosedRingTowardsAnApex) {
  ConstrainedSolid star{test::edge_star(4)};
  const PolyhedronFacetEdge edge = star.edge(0, 1);
  const index_t apex = 2;
  const std::vector<index_t> ring = rotated_ring(star, edge, apex);
  ASSERT_EQ(ring.size(), 4u);
  // The middle vertex of the fan facet (2, 3, 4), at ring position 1 or 2 with the apex first.
  const index_t fan_middle = ring[1] == 3 ? 3 : 4;
  const index_t tshape_tetrahedron = star.solid().polyhedron_around_vertex(apex)->polyhedron_id;
  const SolidEdgeTShape apex_tshape{
      tshape_tetrahedron, *star.solid().vertex_in_polyhedron(tshape_tetrahedron, apex), NO_LID};
  constexpr std::uint32_t ALLOWED = AllowedByConstraints::OPERATION_ALLOWED;
  constexpr std::uint32_t FREE = AllowedByConstraints::APEX_FREE;
  const std::vector<RingCase> cases{
      {"no constraint", [](Constraints&) {}, std::nullopt, ALLOWED | FREE, {}},
      {"forbidden new edge",
       [](Constraints& c) {
         c.forbidden_edges.add({4, 2});
       },
       std::nullopt,
       FREE,
       {4}},
      {"forbidden facet with an edge vertex",
       [](Constraints& c) {
         c.forbidden_facets.add({{0, 4, 2}});
       },
       std::nullopt,
       FREE,
       {4}},
      {"forbidden fan facet",
       [](Constraints& c) {
         c.forbidden_facets.add({{4, 3, 2}});
       },
       std::nullopt,
       FREE,
       {fan_middle}},
      // Every ring vertex after the apex is tested, its two ring neighbours included.
      {"forbidden existing edge to the apex",
       [](Constraints& c) {
         c.forbidden_edges.add({2, 3});
       },
       std::nullopt,
       FREE,
       {3}},
      {"forbidden elsewhere",
       [](Constraints& c) {
         c.forbidden_edges.add({3, 5});
         c.forbidden_facets.add({{3, 4, 5}});
       },
       std::nullopt,
       ALLOWED | FREE,
       {}},
      {"immuable edge",
       [](Constraints& c) {
         c.immuable_edges.add({1, 0});
       },
       std::nullopt,
       FREE,
       {}},
      {"immuable apex",
       [](Constraints& c) { c.immuable_vertices.add(2); },
       std::nullopt,
       ALLOWED,
       {}},
      {"immuable ring vertex",
       [](Constraints& c) { c.immuable_vertices.add(4); },
       std::nullopt,
       ALLOWED | FREE,
       {}},
      {"fixed border holds the apex",
       [](Constraints& c) { c.border_constraint = BorderConstraint::fixed; },
       std::nullopt,
       ALLOWED,
       {}},
      {"planar border holds the apex",
       [](Constraints& c) { c.border_constraint = BorderConstraint::planar; },
       std::nullopt,
       ALLOWED,
       {}},
      {"planar border frees the T-shape apex",
       [](Constraints& c) { c.border_constraint = BorderConstraint::planar; },
       apex_tshape,
       ALLOWED | FREE,
       {}},
      {"fixed border holds the T-shape apex",
       [](Constraints& c) { c.border_constraint = BorderConstraint::fixed; },
       apex_tshape,
       ALLOWED,
       {}},
  };
  for (const RingCase& c : cases) {
    expect_ring_case(star, edge, apex, c);
  }
}

TEST(EdgeRingAllowedByConstraints, ApexOffTheRingOrRepeatedRingVertexIsRefusedOutright) {
  ConstrainedSolid star{test::edge_star(4)};
  const PolyhedronFacetEdge edge = star.edge(0, 1);
  expect_ring_case(star, edge, 0,
                   {"apex is an edge vertex", [](Constraints&) {}, std::nullopt, 0, {}});
  // Forbidden elements would otherwise list blocking vertices.
  Constraints constraints;
  constraints.forbidden_edges.add({2, 4});
  for (const bool closed : {true, false}) {
    SCOPED_TRACE(closed ? "closed ring" : "open ring");
    SwapEdgeTetrahedraAfter swap{0, closed ? 4u : 3u, absl::FixedArray<index_t>{2, 3, 2, 4}};
    SplitCollapseEdgeTetrahedraAfter after{SwapEdgeTetrahedraAfter{swap}, 0};
    const AllowedByConstraints allowed = detail::allowed_split_collapse_edge_by_constraints(
        star.modifiable(), edge, 2, std::nullopt, after, constraints);
    EXPECT_EQ(allowed.status, 0u);
    EXPECT_THAT(allowed.blocking_vertices, IsEmpty());
    EXPECT_FALSE(detail::is_swap_edge_allowed_by_constraints(star.modifiable(), edge, 2,
                                                             std::nullopt, swap, constraints));
  }
}

// border_fan(3, angle): the border edge 0-1 with the open ring 2-3-4-5. A swap replaces the
// border facets (0, 1, 2) and (0, 1, 5) by two facets through the segment 2-5: the border keeps
// its shape when the fan is flat (angle pi) and the segment crosses the edge, whichever ring
// vertex is the apex. A split-collapse leaves its final vertex, at the apex, in the border: only
// the ring ends, which lie on the old border facets, keep it.
TEST(EdgeRingAllowedByConstraints, OpenRingKeepsAFlatBorderOnly) {
  struct Case {
    std::string name;
    double angle;
    BorderConstraint rule;
    bool swap_allowed;
    bool split_collapse_allowed_at_ends;
    bool split_collapse_allowed_inside;
  };
  const std::vector<Case> cases{
      {"flat fan, planar border", PI, BorderConstraint::planar, true, true, false},
      {"creased fan, planar border", 1.5 * PI, BorderConstraint::planar, false, false, false},
      {"creased fan, no rule", 1.5 * PI, BorderConstraint::none, true, true, true},
      {"flat fan, fixed border", PI, BorderConstraint::fixed, false, false, false},
  };
  for (const Case& c : cases) {
    ConstrainedSolid fan{test::border_fan(3, c.angle)};
    const PolyhedronFacetEdge edge = fan.edge(0, 1);
    for (const index_t apex : {2, 3, 4, 5}) {
      SCOPED_TRACE(absl::StrCat(c.name, ", apex ", apex));
      const bool at_end = apex == 2 || apex == 5;
      const Constraints constraints = with_rule(c.rule);
      EXPECT_EQ(is_swap_edge_allowed_by_constraints(fan.modifiable(), edge, apex, std::nullopt,
                                                    constraints),
                c.swap_allowed);
      const AllowedByConstraints allowed = allowed_split_collapse_edge_by_constraints(
          fan.modifiable(), edge, apex, std::nullopt, constraints);
      EXPECT_EQ(allowed.is_allowed(),
                at_end ? c.split_collapse_allowed_at_ends : c.split_collapse_allowed_inside);
      EXPECT_THAT(allowed.blocking_vertices, IsEmpty());
    }
  }
}

//   3 (0, height, 0)         two tetrahedra (0, 1, 2, 3) and (0, 1, 3, 4) on the border edge
//   |                        0-1 (0 = (0, 0, -1), 1 = (0, 0, 1)) of a flat border y = 0:
//   4 ---- 0,1 ---- 2        2 = (1, 0, 0), 4 = (-1, 0, 0). With a tiny height, 3 lies on the
//                            border facets through the edge (a T-shape): split-collapsing the
//                            edge into it keeps the border; a real height does not.
TEST(EdgeRingAllowedByConstraints, SplitCollapseOfABorderEdgeIntoAFlatApexKeepsTheBorder) {
  for (const auto& [height, allowed] :
       std::vector<std::pair<double, bool>>{{1e-7, true}, {1e-5, false}, {1, false}}) {
    SCOPED_TRACE(absl::StrCat("height ", height));
    ConstrainedSolid fan{
        test::make_solid({{0, 0, -1}, {0, 0, 1}, {1, 0, 0}, {0, height, 0}, {-1, 0, 0}},
                         {{0, 1, 2, 3}, {0, 1, 3, 4}})};
    EXPECT_EQ(
        allowed_split_collapse_edge_by_constraints(
            fan.modifiable(), fan.edge(0, 1), 3, std::nullopt, with_rule(BorderConstraint::planar))
            .is_allowed(),
        allowed);
  }
}

// The new border edge joins the ring's two ends; a forbidden one blocks every apex and names
// the ring's first end (the end the unrotated ring starts with).
TEST(EdgeRingAllowedByConstraints, ForbiddenEdgeBetweenTheRingEndsBlocks) {
  ConstrainedSolid fan{test::border_fan(3, PI)};
  const PolyhedronFacetEdge edge = fan.edge(0, 1);
  const EdgeOneRing ring =
      internal::one_ring_vertices(fan.solid(), fan.solid().polyhedron_facet_edge_vertices(edge),
                                  fan.solid().polyhedra_around_edge(edge));
  ASSERT_FALSE(ring.closed);
  const index_t first_end = ring.vertices[0];
  ASSERT_TRUE(first_end == 2 || first_end == 5);
  for (const auto& [name, constrain] :
       std::vector<std::pair<std::string, std::function<void(Constraints&)>>>{
           {"forbidden edge",
            [](Constraints& c) {
              c.forbidden_edges.add({5, 2});
            }},
           {"forbidden facet", [](Constraints& c) {
              c.forbidden_facets.add({{2, 5, 1}});
            }}}) {
    for (const index_t apex : {3, 4}) {
      SCOPED_TRACE(absl::StrCat(name, ", apex ", apex));
      expect_ring_case(
          fan, edge, apex,
          {name, constrain, std::nullopt, AllowedByConstraints::APEX_FREE, {first_end}});
    }
  }
}

// A single tetrahedron on a border edge has a ring of two vertices: too short for a swap, enough
// for a split-collapse.
TEST(EdgeRingAllowedByConstraints, SplitCollapseAcceptsARingOfTwo) {
  ConstrainedSolid single{test::border_fan(1, PI)};
  const PolyhedronFacetEdge edge = single.edge(0, 1);
  for (const BorderConstraint rule : {BorderConstraint::none, BorderConstraint::planar}) {
    SCOPED_TRACE(static_cast<int>(rule));
    const Constraints constraints = with_rule(rule);
    EXPECT_FALSE(is_swap_edge_allowed_by_constraints(single.modifiable(), edge, 2, std::nullopt,
                                                     constraints));
    EXPECT_TRUE(allowed_split_collapse_edge_by_constraints(single.modifiable(), edge, 2,
                                                           std::nullopt, constraints)
                    .is_allowed());
  }
}

//          3                 border_fan(3, 1.5 pi) seen from above: the open ring 2-3-4-5 around
//          |                 the border edge 0-1, split-collapsed into the apex 4. The tetrahedra
//   4 --- (0,1) --- 2        (0, 1, 3, 4) and (0, 1, 4, 5) that hold the apex go; (0, 1, 2, 3) is
//          |                 cut in two and fanned from the apex, which keeps its edges and adds
//          5                 4-0, 4-1 and 4-3. Only the two deleted tetrahedra held 0-5, 1-5 and
//                            4-5: an immuable one of them refuses the split-collapse. A swap keeps
// every edge of the shell but 0-1, so it stays allowed. A closed ring keeps every edge (the edges
// to the apex join a remaining ring vertex); a single tetrahedron keeps none.
TEST(EdgeRingAllowedByConstraints, SplitCollapseRefusesToTakeAnImmuableShellEdgeAlong) {
  struct Case {
    std::string name;
    std::function<std::unique_ptr<test::SolidWithBuilder>()> mesh;
    index_t apex;
    std::optional<std::array<index_t, 2>> immuable;
    bool allowed;
  };
  const auto open_fan = [] { return test::border_fan(3, 1.5 * PI); };
  const auto closed_star = [] { return test::edge_star(3); };
  const auto single = [] { return test::border_fan(1, PI); };
  const std::vector<Case> cases{
      {"open ring, no immuable edge", open_fan, 4, std::nullopt, true},
      {"open ring, e0 to the ring end next to the apex", open_fan, 4, {{0, 5}}, false},
      {"open ring, e1 to the ring end next to the apex", open_fan, 4, {{5, 1}}, false},
      {"open ring, apex to the ring end", open_fan, 4, {{4, 5}}, false},
      {"open ring, e0 to the other ring neighbour", open_fan, 4, {{0, 3}}, true},
      {"open ring, apex to the other ring neighbour", open_fan, 4, {{3, 4}}, true},
      {"open ring, e0 to the apex", open_fan, 4, {{0, 4}}, true},
      {"open ring, edge off the deleted tetrahedra", open_fan, 4, {{2, 3}}, true},
      {"open ring, apex at the ring end", open_fan, 5, {{0, 4}}, true},
      {"closed ring", closed_star, 2, {{0, 3}}, true},
      {"closed ring, apex to a ring vertex", closed_star, 2, {{2, 4}}, true},
      {"single tetrahedron, e0 to the apex", single, 2, {{0, 2}}, false},
      {"single tetrahedron, ring edge", single, 2, {{2, 3}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConstrainedSolid mesh{c.mesh()};
    const PolyhedronFacetEdge edge = mesh.edge(0, 1);
    Constraints constraints;
    if (c.immuable) constraints.immuable_edges.add(*c.immuable);
    const AllowedByConstraints allowed = allowed_split_collapse_edge_by_constraints(
        mesh.modifiable(), edge, c.apex, std::nullopt, constraints);
    EXPECT_EQ(allowed.status, (c.allowed ? AllowedByConstraints::OPERATION_ALLOWED : 0u) |
                                  AllowedByConstraints::APEX_FREE);
    EXPECT_THAT(allowed.blocking_vertices, IsEmpty());
    if (mesh.solid().polyhedra_around_edge(edge).size() >= 2) {
      EXPECT_TRUE(is_swap_edge_allowed_by_constraints(mesh.modifiable(), edge, c.apex, std::nullopt,
                                                      constraints));
    }
  }
}

// ---- Swapping and split-collapsing a facet ----

// two_tetrahedra: the inner facet {1, 2, 3} between the apex 0 of tetrahedron 0 and the apex 4
// across it; both operations create the edge 0-4 and the facets (0, 4, c).
TEST(FacetAllowedByConstraints, InnerFacet) {
  ConstrainedSolid pair{test::two_tetrahedra()};
  const PolyhedronFacet facet{0, 0};
  ASSERT_EQ(pair.solid().polyhedron_vertex({0, 0}), 0u);
  const std::optional<PolyhedronVertex> apex_tshape = PolyhedronVertex{0, 0};
  constexpr std::uint32_t ALLOWED = AllowedByConstraints::OPERATION_ALLOWED;
  constexpr std::uint32_t FREE = AllowedByConstraints::APEX_FREE;
  struct Case {
    std::string name;
    std::function<void(Constraints&)> constrain;
    std::optional<PolyhedronVertex> vertex;
    std::uint32_t status;
    std::vector<index_t> blocking;
  };
  const std::vector<Case> cases{
      {"no constraint", [](Constraints&) {}, std::nullopt, ALLOWED | FREE, {}},
      {"forbidden new edge",
       [](Constraints& c) {
         c.forbidden_edges.add({4, 0});
       },
       std::nullopt,
       FREE,
       {0, 4}},
      {"forbidden new facet",
       [](Constraints& c) {
         c.forbidden_facets.add({{2, 4, 0}});
       },
       std::nullopt,
       FREE,
       {0, 4}},
      {"forbidden new edge and facets",
       [](Constraints& c) {
         c.forbidden_edges.add({0, 4});
         c.forbidden_facets.add({{0, 4, 1}});
         c.forbidden_facets.add({{0, 4, 3}});
       },
       std::nullopt,
       FREE,
       {0, 4, 0, 4}},
      {"forbidden existing facet",
       [](Constraints& c) {
         c.forbidden_facets.add({{1, 2, 4}});
       },
       std::nullopt,
       ALLOWED | FREE,
       {}},
      {"immuable apex",
       [](Constraints& c) { c.immuable_vertices.add(0); },
       std::nullopt,
       ALLOWED,
       {}},
      {"immuable apex across",
       [](Constraints& c) { c.immuable_vertices.add(4); },
       std::nullopt,
       ALLOWED | FREE,
       {}},
      {"fixed border",
       [](Constraints& c) { c.border_constraint = BorderConstraint::fixed; },
       std::nullopt,
       ALLOWED,
       {}},
      {"planar border",
       [](Constraints& c) { c.border_constraint = BorderConstraint::planar; },
       std::nullopt,
       ALLOWED,
       {}},
      {"planar border, T-shape apex",
       [](Constraints& c) { c.border_constraint = BorderConstraint::planar; },
       apex_tshape,
       ALLOWED | FREE,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Constraints constraints;
    c.constrain(constraints);
    const AllowedByConstraints allowed = allowed_split_collapse_facet_by_constraints(
        pair.modifiable(), facet, c.vertex, constraints);
    EXPECT_EQ(allowed.status, c.status);
    EXPECT_THAT(allowed.blocking_vertices, ElementsAreArray(c.blocking));
    EXPECT_EQ(is_swap_facet_allowed_by_constraints(pair.modifiable(), facet, c.vertex, constraints),
              allowed.is_allowed());
  }
}

// The border facet (0, 2, 3) of two_tetrahedra, opposite vertex 1 in tetrahedron 0: its
// split-collapse removes tetrahedron 0 and opens the border, which only a T-shape justifies
// under the planar rule. A border facet is never swapped.
TEST(FacetAllowedByConstraints, BorderFacet) {
  ConstrainedSolid pair{test::two_tetrahedra()};
  const PolyhedronFacet facet{0, 1};
  ASSERT_TRUE(pair.solid().is_polyhedron_facet_on_border(facet));
  const index_t apex = pair.solid().polyhedron_vertex({0, 1});
  const std::optional<PolyhedronVertex> apex_tshape = PolyhedronVertex{0, 1};
  // A T-shape named on another tetrahedron vertex does not free the apex.
  const std::optional<PolyhedronVertex> other_tshape = PolyhedronVertex{0, 0};
  struct Case {
    std::string name;
    BorderConstraint rule;
    bool immuable_apex;
    std::optional<PolyhedronVertex> vertex;
    std::uint32_t status;
  };
  const std::vector<Case> cases{
      {"no rule", BorderConstraint::none, false, std::nullopt, 3},
      {"no rule, immuable apex", BorderConstraint::none, true, std::nullopt, 1},
      {"fixed border", BorderConstraint::fixed, false, std::nullopt, 0},
      {"fixed border, T-shape", BorderConstraint::fixed, false, apex_tshape, 0},
      {"planar border", BorderConstraint::planar, false, std::nullopt, 0},
      {"planar border, T-shape apex", BorderConstraint::planar, false, apex_tshape, 3},
      {"planar border, other T-shape vertex", BorderConstraint::planar, false, other_tshape, 1},
      {"planar border, T-shape, immuable apex", BorderConstraint::planar, true, apex_tshape, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Constraints constraints = with_rule(c.rule);
    if (c.immuable_apex) constraints.immuable_vertices.add(apex);
    const AllowedByConstraints allowed = allowed_split_collapse_facet_by_constraints(
        pair.modifiable(), facet, c.vertex, constraints);
    EXPECT_EQ(allowed.status, c.status);
    EXPECT_THAT(allowed.blocking_vertices, IsEmpty());
    EXPECT_FALSE(
        is_swap_facet_allowed_by_constraints(pair.modifiable(), facet, c.vertex, constraints));
  }
}

}  // namespace
}  // namespace talvo
