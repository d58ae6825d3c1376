// Edge collapses: removed and rewritten tetrahedra, the neighbours glued across the shell and
// across coincident border facets, the facet and edge multi-mappings with their attribute
// copies, the vertex record, and collapses on real meshes.
#include <algorithm>
#include <array>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <absl/strings/str_cat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "modifier_test_fixtures.h"
#include "swap_and_collapse_test_support.h"
#include "talvo/basic/uuid.h"
#include "talvo/modifier_solid/tetrahedra_after.h"
#include "talvo/modifier_solid/validity.h"
#include "tetrahedra_after_test_support.h"

namespace talvo {
namespace {

using ::testing::ElementsAre;
using ::testing::SizeIs;

std::vector<index_t> rewritten_in_walk_order(const TetrahedralSolid<3>& solid,
                                             const std::array<index_t, 2>& edge,
                                             const PolyhedraAroundEdge& shell) {
  std::vector<index_t> expected;
  for (const index_t w : edge) {
    for (const PolyhedronVertex& entry : solid.polyhedra_around_vertex(w)) {
      if (std::find(shell.begin(), shell.end(), entry.polyhedron_id) == shell.end()) {
        expected.push_back(entry.polyhedron_id);
      }
    }
  }
  return expected;
}

// An assignable attribute whose value names the element it was set on: element i holds i + 0.5;
// elements created later start at 0.
std::shared_ptr<VariableAttribute<double>> label_elements(AttributeManager& manager,
                                                          index_t nb_elements) {
  const uuid id;
  manager.create_attribute<double>(id, "label", 0.0, AttributeProperties{true, false});
  auto attribute = manager.find_attribute<double>(id);
  for (index_t i = 0; i < nb_elements; ++i) {
    attribute->set_value(i, i + 0.5);
  }
  return attribute;
}

// Every new element holds p, and each old one is the new one with p read as w0 or w1: sorted,
// without repeats, recorded as replaced by the new one; the new one carries the old one's label
// when it replaces a single element and the default 0 otherwise.
template <typename VerticesOf, typename Updated>
void expect_multi_mappings(const std::vector<MultiMapping<index_t>>& mappings, index_t p,
                           const std::array<index_t, 2>& edge, VerticesOf&& vertices_of,
                           Updated&& updated, const VariableAttribute<double>& label) {
  for (const MultiMapping<index_t>& mapping : mappings) {
    SCOPED_TRACE(absl::StrCat("new element ", mapping.new_element));
    auto new_vertices = vertices_of(mapping.new_element);
    ASSERT_NE(std::find(new_vertices.begin(), new_vertices.end(), p), new_vertices.end());
    ASSERT_FALSE(mapping.old_elements.empty());
    EXPECT_TRUE(std::is_sorted(mapping.old_elements.begin(), mapping.old_elements.end()));
    EXPECT_EQ(std::adjacent_find(mapping.old_elements.begin(), mapping.old_elements.end()),
              mapping.old_elements.end());
    for (const index_t old : mapping.old_elements) {
      auto old_vertices = vertices_of(old);
      std::replace(old_vertices.begin(), old_vertices.end(), edge[0], p);
      std::replace(old_vertices.begin(), old_vertices.end(), edge[1], p);
      std::sort(old_vertices.begin(), old_vertices.end());
      std::sort(new_vertices.begin(), new_vertices.end());
      EXPECT_EQ(old_vertices, new_vertices);
      EXPECT_TRUE(updated(old).contains(mapping.new_element));
    }
    const double expected_label =
        mapping.old_elements.size() == 1 ? label.value(mapping.old_elements.front()) : 0.0;
    EXPECT_EQ(label.value(mapping.new_element), expected_label);
  }
}

struct StarCase {
  index_t nb_ring_vertices;
  bool stores;
};

class CollapseCappedStar : public ::testing::TestWithParam<StarCase> {};

// edge_star_in_bipyramid(n) collapsed at the middle of its inner edge 0-1: the n shell
// tetrahedra go, the 2n tetrahedra below and above the ring are rewritten to p and glued
// pairwise across the shell. With the stores, a ring vertex r gives the edge (p, r) replacing
// (0, r) and (1, r) (no label copied), the apexes b and t the edges (p, b) and (p, t) replacing
// (0, b) and (1, t) alone (label copied); likewise (p, r_i, r_(i+1)) replaces two facets and
// (p, r_i, b), (p, r_i, t) one each.
TEST_P(CollapseCappedStar, ShellGoesAndCapsAreGluedAcrossIt) {
  const StarCase& param = GetParam();
  const index_t n = param.nb_ring_vertices;
  auto mesh = test::edge_star_in_bipyramid(n);
  const TetrahedralSolid<3>& solid = mesh->solid;
  std::shared_ptr<VariableAttribute<double>> edge_label;
  std::shared_ptr<VariableAttribute<double>> facet_label;
  if (param.stores) {
    solid.enable_edges();
    solid.enable_facets();
    edge_label = label_elements(solid.edges().edge_attribute_manager(), solid.edges().nb_edges());
    facet_label =
        label_elements(solid.facets().facet_attribute_manager(), solid.facets().nb_facets());
  }
  TetrahedralSolidModifier modifier{solid, mesh->builder};
  const PolyhedronFacetEdge edge = solid.polyhedron_facet_edge_from_vertices({0, 1}).value();
  const Point<3> middle{{0, 0, 0}};
  ASSERT_TRUE(is_collapse_edge_valid(solid, edge, middle));
  const PolyhedraAroundEdge shell = solid.polyhedra_around_edge(edge);
  const std::vector<index_t> rewritten = rewritten_in_walk_order(solid, {0, 1}, shell);
  const TetrahedraAfter predicted = tetrahedra_after_collapse_edge(solid, edge, middle);
  // The tetrahedra on either side of each shell tetrahedron, to be glued to each other.
  std::vector<std::array<index_t, 2>> glued;
  for (const index_t t : shell) {
    glued.push_back(
        {solid.polyhedron_adjacent({t, solid.vertex_in_polyhedron(t, 0).value()}).value(),
         solid.polyhedron_adjacent({t, solid.vertex_in_polyhedron(t, 1).value()}).value()});
  }

  const CollapseEdgeInfo info = modifier.collapse_edge(edge, middle);

  const index_t p = info.vertex.new_element;
  EXPECT_EQ(p, solid.nb_vertices() - 1);
  EXPECT_EQ(solid.point(p), middle);
  EXPECT_THAT(info.vertex.old_elements, ElementsAre(0, 1));
  EXPECT_EQ(info.removed_tetrahedra, std::vector<index_t>(shell.begin(), shell.end()));
  EXPECT_EQ(info.modified_tetrahedra, rewritten);
  EXPECT_THAT(info.modified_tetrahedra, SizeIs(2 * n));
  for (const index_t t : shell) {
    EXPECT_FALSE(modifier.is_tetrahedron_active(t));
  }
  ASSERT_EQ(predicted.tetrahedra.size(), info.modified_tetrahedra.size());
  for (std::size_t i = 0; i < info.modified_tetrahedra.size(); ++i) {
    const index_t t = info.modified_tetrahedra[i];
    EXPECT_TRUE(modifier.is_tetrahedron_active(t));
    EXPECT_TRUE(test::same_tetrahedron(predicted.tetrahedra[i].tetrahedron, solid.tetrahedron(t)));
    EXPECT_EQ(predicted.tetrahedra[i].origin, t);
  }
  const auto glued_to = [&solid](index_t from, index_t to) {
    for (local_index_t f = 0; f < 4; ++f) {
      if (solid.polyhedron_adjacent({from, f}) == to) return true;
    }
    return false;
  };
  for (const auto& [below, above] : glued) {
    EXPECT_TRUE(glued_to(below, above));
    EXPECT_TRUE(glued_to(above, below));
  }
  EXPECT_EQ(modifier.updated_vertex(0), p);
  EXPECT_EQ(modifier.updated_vertex(1), p);

  if (param.stores) {
    EXPECT_THAT(info.edges, SizeIs(n + 2));
    EXPECT_THAT(info.facets, SizeIs(3 * n));
    const auto edge_vertices = [&solid](index_t e) {
      const auto& v = solid.edges().edge_vertices(e);
      return std::vector<index_t>{v[0], v[1]};
    };
    const auto facet_vertices = [&solid](index_t f) {
      const auto v = solid.facets().facet_vertices(f);
      return std::vector<index_t>{v.begin(), v.end()};
    };
    expect_multi_mappings(
        info.edges, p, {0, 1}, edge_vertices,
        [&modifier](index_t e) { return modifier.updated_edge(e); }, *edge_label);
    expect_multi_mappings(
        info.facets, p, {0, 1}, facet_vertices,
        [&modifier](index_t f) { return modifier.updated_facet(f); }, *facet_label);
    for (index_t r = 2; r < 2 + n; ++r) {
      const index_t new_edge = solid.edges().edge_from_vertices({p, r}).value();
      const auto entry = std::find_if(info.edges.begin(), info.edges.end(),
                                      [&](const auto& m) { return m.new_element == new_edge; });
      ASSERT_NE(entry, info.edges.end());
      EXPECT_THAT(entry->old_elements, SizeIs(2));
    }
    test::expect_facet_flags_follow_active_tetrahedra(modifier);
  } else {
    EXPECT_TRUE(info.edges.empty());
    EXPECT_TRUE(info.facets.empty());
  }
  test::expect_consistent_before_and_after_clean(modifier);
}

INSTANTIATE_TEST_SUITE_P(Stars, CollapseCappedStar,
                         ::testing::Values(StarCase{3, false}, StarCase{3, true}, StarCase{5, true},
                                           StarCase{6, false}),
                         [](const auto& info) {
                           return absl::StrCat(info.param.nb_ring_vertices,
                                               info.param.stores ? "_stores" : "_plain");
                         });

// The index overload walks the shell from w0's tetrahedra: on the same solid it gives the same
// collapse as the facet-edge overload.
TEST(CollapseEdge, EdgeIndexOverloadMatchesTheFacetEdgeOne) {
  auto by_facet_edge = test::edge_star_in_bipyramid(4);
  auto by_index = test::edge_star_in_bipyramid(4);
  by_facet_edge->solid.enable_edges();
  by_index->solid.enable_edges();
  TetrahedralSolidModifier first{by_facet_edge->solid, by_facet_edge->builder};
  TetrahedralSolidModifier second{by_index->solid, by_index->builder};
  const Point<3> point{{0.1, 0, 0.2}};

  const CollapseEdgeInfo a = first.collapse_edge(
      by_facet_edge->solid.polyhedron_facet_edge_from_vertices({0, 1}).value(), point);
  const CollapseEdgeInfo b =
      second.collapse_edge(by_index->solid.edges().edge_from_vertices({0, 1}).value(), point);

  EXPECT_EQ(a.vertex, b.vertex);
  auto sorted = [](std::vector<index_t> v) {
    std::sort(v.begin(), v.end());
    return v;
  };
  EXPECT_EQ(sorted(a.removed_tetrahedra), sorted(b.removed_tetrahedra));
  EXPECT_EQ(sorted(a.modified_tetrahedra), sorted(b.modified_tetrahedra));
  for (index_t t = 0; t < by_index->solid.nb_polyhedra(); ++t) {
    EXPECT_EQ(test::vertices_of(by_facet_edge->solid, t), test::vertices_of(by_index->solid, t));
  }
  test::expect_consistent_before_and_after_clean(second);
}

//         a                 Two tetrahedra A = (c0, c1, w0, a) above and B = (c0, c1, w1, b)
//         |  A              below share the edge c0-c1 but no facet: their border facets
//   c0 ---+--- c1 - w0,w1   (c0, c1, w0) and (c0, c1, w1) face each other across a notch. The
//         |  B              shell of w0-w1 is S = (w0, w1, c1, a) and S' = (w0, w1, c1, b), glued
//         b                 to A and B. Collapsed, both border facets become (c0, c1, p): A and
//                           B end up glued through it.
TEST(CollapseEdge, CoincidentBorderFacetsAreGlued) {
  auto mesh = test::make_solid(
      {{0, 0, 0}, {1, 0, 0}, {0.5, 1, 0.3}, {0.5, 1, -0.3}, {0.5, 0.6, 1}, {0.5, 0.6, -1}},
      {{0, 1, 2, 4}, {0, 1, 3, 5}, {2, 3, 1, 4}, {2, 3, 1, 5}});
  const TetrahedralSolid<3>& solid = mesh->solid;
  TetrahedralSolidModifier modifier{solid, mesh->builder};
  ASSERT_TRUE(solid.is_polyhedron_facet_on_border(
      solid.polyhedron_facet_from_vertices(std::array<index_t, 3>{0, 1, 2}, 0).value()));

  const CollapseEdgeInfo info = modifier.collapse_edge(
      solid.polyhedron_facet_edge_from_vertices({2, 3}).value(), Point<3>{{0.5, 1, 0}});

  const index_t p = info.vertex.new_element;
  EXPECT_THAT(info.removed_tetrahedra, SizeIs(2));
  const PolyhedronFacet facet_a =
      solid.polyhedron_facet_from_vertices(std::array<index_t, 3>{0, 1, p}, 0).value();
  const PolyhedronFacet facet_b =
      solid.polyhedron_facet_from_vertices(std::array<index_t, 3>{0, 1, p}, 1).value();
  EXPECT_EQ(facet_a.polyhedron_id, 0);
  EXPECT_EQ(facet_b.polyhedron_id, 1);
  EXPECT_EQ(solid.polyhedron_adjacent(facet_a), 1);
  EXPECT_EQ(solid.polyhedron_adjacent(facet_b), 0);
  test::expect_consistent_before_and_after_clean(modifier);
}

// The notch of the previous test with the shell moved away from A and B: the shell of w0-w1
// is S = (w0, w1, d, a) and S' = (w0, w1, d, b), with d = (1, 1.5, 0) beyond the lips, and
// D = (w0, d, a, c1), D' = (w1, d, c1, b) join it to A and B. So A and B touch no shell
// tetrahedron: only the coincident-border step can glue them, the adjacencies recomputed
// around the shell's neighbours D and D' do not reach them.
TEST(CollapseEdge, CoincidentBorderFacetsAwayFromTheShellAreGlued) {
  auto mesh = test::make_solid({{0, 0, 0}, {1, 0, 0}, {0.5, 1, 0.3}, {0.5, 1, -0.3},
                                {0.5, 0.6, 1}, {0.5, 0.6, -1}, {1, 1.5, 0}},
                               {{0, 1, 2, 4}, {0, 1, 5, 3}, {2, 3, 6, 4}, {2, 3, 6, 5},
                                {2, 6, 4, 1}, {3, 6, 1, 5}});
  const TetrahedralSolid<3>& solid = mesh->solid;
  // Only the gluing is under test: S and S' (and their neighbours D, D') overlap, which the
  // checker reports as folds, and the collapse removes them; the result is checked in full.
  TetrahedralSolidModifier modifier{solid, mesh->builder};
  constexpr index_t a = 0, b = 1, d = 4, d_prime = 5;
  for (const index_t outer : {a, b}) {
    for (local_index_t f = 0; f < 4; ++f) {
      const std::optional<index_t> neighbour = solid.polyhedron_adjacent({outer, f});
      EXPECT_TRUE(!neighbour || *neighbour == d || *neighbour == d_prime) << outer;
    }
  }

  const CollapseEdgeInfo info = modifier.collapse_edge(
      solid.polyhedron_facet_edge_from_vertices({2, 3}).value(), Point<3>{{0.5, 1, 0}});

  const index_t p = info.vertex.new_element;
  EXPECT_THAT(info.removed_tetrahedra, ElementsAre(2, 3));
  const auto facet_of = [&](index_t tetrahedron, const std::array<index_t, 3>& vertices) {
    return solid.polyhedron_facet_from_vertices(vertices, tetrahedron).value();
  };
  EXPECT_EQ(solid.polyhedron_adjacent(facet_of(a, {0, 1, p})), b);
  EXPECT_EQ(solid.polyhedron_adjacent(facet_of(b, {0, 1, p})), a);
  EXPECT_EQ(solid.polyhedron_adjacent(facet_of(d, {1, 6, p})), d_prime);
  test::expect_consistent_before_and_after_clean(modifier);
}

//   S = (w0 = 0, w1 = 1, r = 2, s = 3)     The lone shell tetrahedron S touches a second sheet
//            r ---- X = (2, 4, 5, 6)       X only at its vertex r, which is associated with X.
//   Collapsing w0-w1 removes S; r must keep its association with X, while s, used by S alone,
//   becomes isolated.
TEST(CollapseEdge, PinchedShellVertexKeepsItsOtherSheet) {
  auto mesh = test::make_solid(
      {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 2, 0}, {1, 2, 0}, {0, 2, 1}},
      {{0, 1, 2, 3}, {2, 4, 5, 6}});
  const TetrahedralSolid<3>& solid = mesh->solid;
  TetrahedralSolidModifier modifier{solid, mesh->builder};
  ASSERT_EQ(solid.polyhedron_around_vertex(2)->polyhedron_id, 1);

  const CollapseEdgeInfo info = modifier.collapse_edge(
      solid.polyhedron_facet_edge_from_vertices({0, 1}).value(), Point<3>{{0.5, 0, 0}});

  EXPECT_THAT(info.removed_tetrahedra, ElementsAre(0));
  EXPECT_TRUE(info.modified_tetrahedra.empty());
  ASSERT_TRUE(solid.polyhedron_around_vertex(2).has_value());
  EXPECT_EQ(solid.polyhedron_around_vertex(2)->polyhedron_id, 1);
  EXPECT_TRUE(solid.is_vertex_isolated(3));
  test::expect_consistent_before_and_after_clean(modifier);
}

//   A = (0, 1, 2, 3), C = (0, 2, 3, 4), B = (0, 1, 3, 4): A and B both hold the edge 0-1 but
//   are not glued along it, only through C. The walk around the edge from A sees A alone, so
//   its collapse leaves B holding p twice: the degenerate edge (p, p) collapses in turn, B
//   going with it and C left alone, glued to nothing (in particular not to itself: C is in
//   both stars of the degenerate edge, with border facets through p).
TEST(CollapseEdge, DegenerateEdgeLeftByAPinchedShellCollapsesToo) {
  TetrahedralSolid<3> solid;
  TetrahedralSolidBuilder<3> builder{solid};
  for (const auto& point :
       {std::array<double, 3>{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0.2, 0.8, 0.8}}) {
    builder.create_point(Point<3>{point});
  }
  const index_t a = builder.create_tetrahedron({0, 1, 2, 3});
  const index_t c = builder.create_tetrahedron({0, 2, 3, 4});
  const index_t b = builder.create_tetrahedron({0, 1, 3, 4});
  const auto glue = [&](index_t s, index_t t, const std::array<index_t, 3>& facet) {
    builder.set_polyhedron_adjacent({s, solid.facet_in_polyhedron(s, facet).value()}, t);
    builder.set_polyhedron_adjacent({t, solid.facet_in_polyhedron(t, facet).value()}, s);
  };
  glue(a, c, {0, 2, 3});
  glue(c, b, {0, 3, 4});
  solid.enable_edges();
  TetrahedralSolidModifier modifier{solid, builder};

  const CollapseEdgeInfo first = modifier.collapse_edge(
      solid.polyhedron_facet_edge_from_vertices({0, 1}, a).value(), solid.point(1));
  const index_t p = first.vertex.new_element;
  EXPECT_THAT(first.removed_tetrahedra, ElementsAre(a));
  ASSERT_TRUE(solid.edges().edge_from_vertices({p, p}).has_value());
  const CollapseEdgeInfo second = modifier.collapse_edge(
      solid.polyhedron_facet_edge_from_vertices({p, p}, b).value(), solid.point(p));

  EXPECT_THAT(second.removed_tetrahedra, ElementsAre(b));
  EXPECT_EQ(test::active_tetrahedra(modifier), std::vector<index_t>{c});
  EXPECT_EQ(modifier.updated_vertex(0), second.vertex.new_element);
  for (local_index_t f = 0; f < 4; ++f) {
    EXPECT_FALSE(solid.polyhedron_adjacent({c, f}).has_value()) << "facet " << int{f};
  }
  test::expect_consistent_before_and_after_clean(modifier);
}

struct RealMeshCase {
  const char* mesh;
  bool stores;
  unsigned seed;
};

class CollapseEdgeOnRealMesh : public ::testing::TestWithParam<RealMeshCase> {};

// Random edges collapsed at a random point of the edge where the validity check allows it. The
// rewritten tetrahedra are the predicted ones, in order; collapsing an edge whose two vertices
// are inside the solid keeps the volume.
TEST_P(CollapseEdgeOnRealMesh, ValidCollapsesKeepConsistency) {
  const RealMeshCase& param = GetParam();
  auto mesh = test::real_mesh(param.mesh);
  const TetrahedralSolid<3>& solid = mesh->solid;
  std::shared_ptr<VariableAttribute<double>> edge_label;
  std::shared_ptr<VariableAttribute<double>> facet_label;
  if (param.stores) {
    solid.enable_edges();
    solid.enable_facets();
    edge_label = label_elements(solid.edges().edge_attribute_manager(), solid.edges().nb_edges());
    facet_label =
        label_elements(solid.facets().facet_attribute_manager(), solid.facets().nb_facets());
  }
  TetrahedralSolidModifier modifier{solid, mesh->builder};
  std::mt19937 rng{param.seed};
  std::uniform_real_distribution<double> along{0.25, 0.75};
  int nb_collapses = 0;
  int nb_inner = 0;
  for (int attempt = 0; attempt < 4000 && nb_collapses < 80; ++attempt) {
    SCOPED_TRACE(absl::StrCat("seed=", param.seed, " attempt=", attempt));
    const index_t t = std::uniform_int_distribution<index_t>{0, solid.nb_polyhedra() - 1}(rng);
    if (!modifier.is_tetrahedron_active(t)) {
      continue;
    }
    const PolyhedronFacetEdge edge{{t, static_cast<local_index_t>(rng() % 4)},
                                   static_cast<local_index_t>(rng() % 3)};
    const std::array<index_t, 2> w = solid.polyhedron_facet_edge_vertices(edge);
    const double lambda = along(rng);
    const Point<3> point = solid.point(w[0]) * (1 - lambda) + solid.point(w[1]) * lambda;
    if (!is_collapse_edge_valid(solid, edge, point)) {
      continue;
    }
    const bool inner = !solid.is_vertex_on_border(w[0]) && !solid.is_vertex_on_border(w[1]);
    const double volume = test::active_volume(modifier);
    const TetrahedraAfter predicted = tetrahedra_after_collapse_edge(solid, edge, point);

    const CollapseEdgeInfo info = modifier.collapse_edge(edge, point);
    ++nb_collapses;

    ASSERT_EQ(info.modified_tetrahedra.size(), predicted.tetrahedra.size());
    for (std::size_t i = 0; i < predicted.tetrahedra.size(); ++i) {
      EXPECT_TRUE(test::same_tetrahedron(predicted.tetrahedra[i].tetrahedron,
                                         solid.tetrahedron(info.modified_tetrahedra[i])));
    }
    if (inner) {
      ++nb_inner;
      EXPECT_NEAR(test::active_volume(modifier), volume, 1e-9 * volume);
    }
    if (param.stores) {
      const index_t p = info.vertex.new_element;
      expect_multi_mappings(
          info.edges, p, w,
          [&solid](index_t e) {
            const auto& v = solid.edges().edge_vertices(e);
            return std::vector<index_t>{v[0], v[1]};
          },
          [&modifier](index_t e) { return modifier.updated_edge(e); }, *edge_label);
      expect_multi_mappings(
          info.facets, p, w,
          [&solid](index_t f) {
            const auto v = solid.facets().facet_vertices(f);
            return std::vector<index_t>{v.begin(), v.end()};
          },
          [&modifier](index_t f) { return modifier.updated_facet(f); }, *facet_label);
    }
  }
  EXPECT_GE(nb_collapses, 30);
  EXPECT_GE(nb_inner, 3);
  if (param.stores) {
    test::expect_facet_flags_follow_active_tetrahedra(modifier);
  }
  test::expect_consistent_before_and_after_clean(modifier);
}

INSTANTIATE_TEST_SUITE_P(
    Meshes, CollapseEdgeOnRealMesh,
    ::testing::Values(RealMeshCase{"cube_1e3", false, 31}, RealMeshCase{"cube_1e3", true, 32},
                      RealMeshCase{"lshape_1e3", false, 33}, RealMeshCase{"lshape_1e3", true, 34}),
    [](const auto& info) {
      return absl::StrCat(info.param.mesh, info.param.stores ? "_stores" : "_plain");
    });

}  // namespace
}  // namespace talvo
