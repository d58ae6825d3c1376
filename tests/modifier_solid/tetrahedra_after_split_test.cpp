// Split predictions against the tetrahedra the modifier's splits really create.
#include <random>
#include <vector>

#include <absl/strings/str_cat.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "talvo/modifier_solid/tetrahedra_after.h"
#include "tetrahedra_after_test_support.h"

namespace talvo::test {
namespace {

using ::testing::ElementsAre;

// Draws by rejection. Tetrahedra replaced by a split keep their ids and are only flagged inactive,
// so the range of ids also covers retired ones and a draw may have to be repeated. The solid must
// hold at least one active tetrahedron, or the loop would not end. The distribution is rebuilt on
// each call because every split raises nb_polyhedra().
index_t random_active_tetrahedron(const TetrahedralSolidModifier& modifier, std::mt19937& random) {
  std::uniform_int_distribution<index_t> pick(0, modifier.solid().nb_polyhedra() - 1);
  index_t t = pick(random);
  while (!modifier.is_tetrahedron_active(t)) {
    t = pick(random);
  }
  return t;
}

// The created tetrahedron among `candidates` (new, old) whose vertex set is that of the
// predicted entry once `point` is read as the new vertex.
index_t created_matching(const TetrahedralSolid<3>& solid, const ModifiedTetrahedron& predicted,
                         const absl::Span<const Mapping<index_t>> candidates) {
  for (const Mapping<index_t>& candidate : candidates) {
    // The origin is compared as well as the shape, so a piece cut from one side of a facet cannot
    // be paired with a created piece of the other side.
    if (candidate.old_element == predicted.origin &&
        same_tetrahedron(predicted.tetrahedron, solid.tetrahedron(candidate.new_element))) {
      return candidate.new_element;
    }
  }
  return NO_ID;
}

// Each step splits the mesh left by the earlier steps, so later draws can also hit tetrahedra that
// a split created.
TEST(TetrahedraAfterSplitTest, SplitTetrahedronMatchesTheCreatedTetrahedraInOrder) {
  const auto mesh = real_mesh("cube_1e3");
  TetrahedralSolidModifier modifier{mesh->solid, mesh->builder};
  std::mt19937 random{11};
  for (int step = 0; step < 40; ++step) {
    SCOPED_TRACE(absl::StrCat("seed 11, step ", step));
    const index_t t = random_active_tetrahedron(modifier, random);
    const Point<3> point = mesh->solid.polyhedron_barycenter(t);
    // The prediction has to come before the split, while t is still active. Predicted tetrahedra
    // refer to their corners instead of copying them, so `point` must stay alive until the
    // comparisons below are done.
    const std::array<Tetrahedron, 4> predicted =
        tetrahedra_after_split_tetrahedron(mesh->solid, t, point);
    const auto info = modifier.split_tetrahedron(t, point);
    ASSERT_EQ(info.tetrahedra.size(), 4u);
    // Compared index by index: the order of the four pieces is part of what is checked, not just
    // their set.
    for (std::size_t i = 0; i < 4; ++i) {
      EXPECT_TRUE(refers_to(predicted[i], point));
      EXPECT_TRUE(same_tetrahedron(predicted[i],
                                   mesh->solid.tetrahedron(info.tetrahedra[i].new_element)));
    }
  }
  expect_active_consistent(modifier);
}

TEST(TetrahedraAfterSplitTest, SplitFacetMatchesTheCreatedTetrahedraSideBySide) {
  const auto mesh = real_mesh("cube_1e3");
  TetrahedralSolidModifier modifier{mesh->solid, mesh->builder};
  std::mt19937 random{12};
  std::size_t nb_border = 0;
  for (int step = 0; step < 60; ++step) {
    SCOPED_TRACE(absl::StrCat("seed 12, step ", step));
    // Braced initialisation evaluates from left to right, so the tetrahedron is drawn before the
    // local facet and a seed gives the same sequence of facets on each run.
    const PolyhedronFacet facet{random_active_tetrahedron(modifier, random),
                                static_cast<local_index_t>(random() % 4)};
    const Point<3> point = mesh->solid.polyhedron_facet_barycenter(facet);
    const TetrahedraAfter predicted = tetrahedra_after_split_facet(mesh->solid, facet, point);
    const auto info = modifier.split_facet(facet, point);
    // Stops the test on a mismatch, since the loop below indexes both lists with the same i.
    ASSERT_EQ(predicted.tetrahedra.size(), info.tetrahedra.size());
    // A facet split gives three pieces per side: 3 entries mean a border facet, 6 an inner one.
    nb_border += predicted.tetrahedra.size() == 3 ? 1 : 0;
    // The prediction lists each side's pieces by the corner it moves, the split by the facet's
    // rotation: the sides come in the same order, and each piece has its created twin.
    for (std::size_t i = 0; i < predicted.tetrahedra.size(); ++i) {
      EXPECT_EQ(predicted.tetrahedra[i].origin, info.tetrahedra[i].old_element);
      EXPECT_NE(created_matching(mesh->solid, predicted.tetrahedra[i], info.tetrahedra), NO_ID);
    }
  }
  // Without at least one border facet among the 60 draws, the one-sided case would pass untested.
  EXPECT_GT(nb_border, 0u);
  expect_active_consistent(modifier);
}

TEST(TetrahedraAfterSplitTest, SplitEdgeMatchesTheCreatedHalvesInOrder) {
  const auto mesh = real_mesh("cube_1e3");
  // The lookup of an edge id and the overloads taking an index read the edge store, so it is
  // enabled first. It must also follow the splits: each step looks up an edge of the current mesh,
  // possibly one made by an earlier split.
  mesh->solid.enable_edges();
  TetrahedralSolidModifier modifier{mesh->solid, mesh->builder};
  std::mt19937 random{13};
  for (int step = 0; step < 60; ++step) {
    SCOPED_TRACE(absl::StrCat("seed 13, step ", step));
    const index_t t = random_active_tetrahedron(modifier, random);
    const PolyhedronFacetEdge edge{{t, static_cast<local_index_t>(random() % 4)},
                                   static_cast<local_index_t>(random() % 3)};
    const auto vertices = mesh->solid.polyhedron_facet_edge_vertices(edge);
    const Point<3> point = mesh->solid.edge_barycenter(vertices);
    // Even steps go through the facet edge, odd steps through the edge index: 30 splits for each
    // overload.
    const bool by_index = step % 2 == 1;
    const index_t edge_id = mesh->solid.edges().edge_from_vertices(vertices).value();
    const TetrahedraAfter predicted =
        by_index ? tetrahedra_after_split_edge(mesh->solid, edge_id, point)
                 : tetrahedra_after_split_edge(mesh->solid, edge, point);
    const auto info =
        by_index ? modifier.split_edge(edge_id, point) : modifier.split_edge(edge, point);
    // Both orient the edge alike (the facet edge's order, or the store's order for an index):
    // the piece without e0 is the half that keeps e1, and the other way round.
    ASSERT_EQ(predicted.tetrahedra.size(), 2 * info.first_tetrahedra.size());
    for (std::size_t i = 0; i < info.first_tetrahedra.size(); ++i) {
      SCOPED_TRACE(absl::StrCat("tetrahedron ", i));
      // Two entries per tetrahedron around the edge: with i = 2, entries 4 and 5 both come from
      // the third one.
      const ModifiedTetrahedron& without_e0 = predicted.tetrahedra[2 * i];
      const ModifiedTetrahedron& without_e1 = predicted.tetrahedra[2 * i + 1];
      EXPECT_EQ(without_e0.origin, info.first_tetrahedra[i].old_element);
      EXPECT_EQ(without_e1.origin, info.first_tetrahedra[i].old_element);
      // The pairing is crossed: the piece that lost e0 is compared with the second half, the piece
      // that lost e1 with the first.
      EXPECT_TRUE(same_tetrahedron(without_e0.tetrahedron,
                                   mesh->solid.tetrahedron(info.second_tetrahedra[i].new_element)));
      EXPECT_TRUE(same_tetrahedron(without_e1.tetrahedron,
                                   mesh->solid.tetrahedron(info.first_tetrahedra[i].new_element)));
    }
  }
  expect_active_consistent(modifier);
}

TEST(TetrahedraAfterSplitTest, FacetSplitCountsAndSides) {
  const auto mesh = two_tetrahedra();
  const Point<3> point = mesh->solid.polyhedron_facet_barycenter({0, 0});
  // Facet 0 of tetrahedron 0 is shared: six entries, the given side first.
  const TetrahedraAfter inner = tetrahedra_after_split_facet(mesh->solid, {0, 0}, point);
  std::vector<index_t> origins;
  for (const ModifiedTetrahedron& entry : inner.tetrahedra) {
    origins.push_back(entry.origin);
    EXPECT_TRUE(refers_to(entry.tetrahedron, point));
  }
  EXPECT_THAT(origins, ElementsAre(0, 0, 0, 1, 1, 1));
  // Entry k of a side moves local vertex (f + 1 + k) mod 4; the apex (local f) stays.
  for (local_index_t k = 0; k < 3; ++k) {
    // Addresses are compared, not coordinates: the entry must refer to the caller's point itself.
    // With f = 0, entry k = 2 moves local vertex (0 + 1 + 2) mod 4 = 3.
    EXPECT_EQ(&inner.tetrahedra[k].tetrahedron.vertex(1 + k), &point);
    EXPECT_EQ(&inner.tetrahedra[k].tetrahedron.vertex(0), &mesh->solid.point(0));
  }
  // The barycentre passed here is a temporary that dies with this statement, so only the number of
  // entries may be read afterwards, not their corners.
  const TetrahedraAfter border =
      tetrahedra_after_split_facet(mesh->solid, {0, 3}, mesh->solid.polyhedron_facet_barycenter({0, 3}));
  EXPECT_EQ(border.tetrahedra.size(), 3u);
}

TEST(TetrahedraAfterSplitTest, FacetIndexOverloadFindsThePolyhedronFacet) {
  const auto mesh = two_tetrahedra();
  mesh->solid.enable_facets();
  const index_t shared = mesh->solid.facets().facet_from_vertices(std::array<index_t, 3>{1, 2, 3}).value();
  const Point<3> point = point_at(0.3, 0.3, 0.4);
  // Six entries show that the index was resolved to a facet with a tetrahedron on both sides; one
  // side alone would give three.
  EXPECT_EQ(tetrahedra_after_split_facet(mesh->solid, shared, point).tetrahedra.size(), 6u);
}

TEST(TetrahedraAfterSplitTest, EdgeOfALoneTetrahedronGivesTwoHalves) {
  const auto mesh = lone_tetrahedron();
  const PolyhedronFacetEdge edge = mesh->solid.polyhedron_facet_edge_from_vertices({2, 3}).value();
  const Point<3> point = point_at(0, 0.5, 0.5);
  // A single tetrahedron around the edge gives 2 * 1 entries, both with origin 0.
  const TetrahedraAfter halves = tetrahedra_after_split_edge(mesh->solid, edge, point);
  ASSERT_EQ(halves.tetrahedra.size(), 2u);
  // First e0 (vertex 2, local 2) is moved, then e1 (vertex 3, local 3).
  EXPECT_EQ(&halves.tetrahedra[0].tetrahedron.vertex(2), &point);
  EXPECT_EQ(&halves.tetrahedra[1].tetrahedron.vertex(3), &point);
  EXPECT_EQ(halves.tetrahedra[0].origin, 0u);
  EXPECT_EQ(halves.tetrahedra[1].origin, 0u);
}

}  // namespace
}  // namespace talvo::test
