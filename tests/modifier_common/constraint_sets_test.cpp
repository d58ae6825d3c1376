#include <array>
#include <cstdint>
#include <optional>
#include <random>
#include <stdexcept>
#include <vector>

#include <absl/container/inlined_vector.h>
#include <absl/strings/str_cat.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "talvo/modifier_common/constraint_modifier.h"
#include "talvo/modifier_common/forbidden_elements.h"
#include "talvo/modifier_common/immuable_elements.h"
#include "talvo/modifier_common/vertices_modifier.h"

namespace talvo {
namespace {

TEST(ImmuableVerticesTest, FollowsTheVertexThroughCollapseAndReinsertion) {
  ImmuableVertices immuable;
  EXPECT_TRUE(immuable.empty());
  immuable.add(3);
  EXPECT_FALSE(immuable.empty());

  VerticesModifier modifier;
  EXPECT_TRUE(immuable.is_immuable(3, modifier));
  EXPECT_FALSE(immuable.is_immuable(4, modifier));

  // 3 and 4 collapse into 10: asking with either old index or the new one finds the entry.
  modifier.set_updated_vertex({10, {3, 4}});
  EXPECT_TRUE(immuable.is_immuable(10, modifier));
  EXPECT_TRUE(immuable.is_immuable(4, modifier));
  EXPECT_FALSE(immuable.is_immuable(5, modifier));

  // 10 removed: nothing stands for 3 any more. Put back as 20: protected again.
  modifier.set_updated_vertex({NO_ID, {10}});
  EXPECT_FALSE(immuable.is_immuable(3, modifier));
  EXPECT_FALSE(immuable.is_immuable(10, modifier));
  modifier.set_updated_vertex({20, {10}});
  EXPECT_TRUE(immuable.is_immuable(20, modifier));
  EXPECT_TRUE(immuable.is_immuable(3, modifier));
}

TEST(ImmuableEdgesTest, UnorderedAndMapped) {
  ImmuableEdges immuable;
  immuable.add({7, 2});
  VerticesModifier modifier;
  EXPECT_TRUE(immuable.is_immuable({2, 7}, modifier));
  EXPECT_TRUE(immuable.is_immuable({7, 2}, modifier));
  EXPECT_FALSE(immuable.is_immuable({2, 8}, modifier));

  modifier.set_updated_vertex({30, {7, 9}});
  EXPECT_TRUE(immuable.is_immuable({30, 2}, modifier));
  EXPECT_TRUE(immuable.is_immuable({2, 9}, modifier));
  modifier.set_updated_vertex({NO_ID, {2}});
  EXPECT_FALSE(immuable.is_immuable({30, 2}, modifier));
}

// The collapse of from = 1 into to = 2 (new vertex p = 10), with forbidden edges around it:
//   {1, 5}  refers to from: dropped by the filter before the collapse
//   {2, 6}  refers to to: kept, and after the collapse matches {10, 6}
//   {4, 6}  untouched
TEST(ForbiddenEdgesTest, CollapseFilterDropsFromAndKeepsTo) {
  ForbiddenEdges forbidden;
  forbidden.add({1, 5});
  forbidden.add({6, 2});
  forbidden.add({4, 6});
  VerticesModifier modifier;

  forbidden.filter(1, modifier);
  modifier.set_updated_vertex({10, {1, 2}});

  EXPECT_FALSE(forbidden.is_forbidden({10, 5}, modifier));
  EXPECT_FALSE(forbidden.is_forbidden({1, 5}, modifier));
  EXPECT_TRUE(forbidden.is_forbidden({10, 6}, modifier));
  EXPECT_TRUE(forbidden.is_forbidden({6, 2}, modifier));
  EXPECT_TRUE(forbidden.is_forbidden({6, 4}, modifier));
  EXPECT_FALSE(forbidden.is_forbidden({4, 5}, modifier));
}

// A removed vertex a = 3: the filter runs after the removal, when 3 already maps to nothing, so
// its entries must be found by the raw index. Entries of a vertex removed earlier are dropped
// too, and an entry naming a vertex that was merged into a is found through the mapping.
TEST(ForbiddenEdgesTest, FilterAfterRemovalMatchesRawIndexAndMappedOnes) {
  ForbiddenEdges forbidden;
  forbidden.add({3, 8});   // refers to a by index
  forbidden.add({7, 9});   // 7 is removed before the filter: vanished
  forbidden.add({5, 9});   // untouched
  VerticesModifier modifier;
  modifier.set_updated_vertex({NO_ID, {7}});
  modifier.set_updated_vertex({NO_ID, {3}});
  forbidden.filter(3, modifier);

  // Even if 3 and 7 came back later, their entries are gone.
  modifier.set_updated_vertex({20, {3}});
  modifier.set_updated_vertex({21, {7}});
  EXPECT_FALSE(forbidden.is_forbidden({20, 8}, modifier));
  EXPECT_FALSE(forbidden.is_forbidden({21, 9}, modifier));
  EXPECT_TRUE(forbidden.is_forbidden({9, 5}, modifier));

  // 11 and 12 merged into 13; filtering 13 drops {11, 4}, an entry written with an old index.
  ForbiddenEdges merged;
  merged.add({11, 4});
  merged.add({14, 4});
  modifier.set_updated_vertex({13, {11, 12}});
  merged.filter(13, modifier);
  EXPECT_FALSE(merged.is_forbidden({13, 4}, modifier));
  EXPECT_TRUE(merged.is_forbidden({14, 4}, modifier));
}

// Without a filter, an entry whose vertex was removed and put back follows the vertex (the
// constraint modifier re-inserts an immuable vertex this way).
TEST(ForbiddenEdgesTest, EntryFollowsARemovedAndReinsertedVertex) {
  ForbiddenEdges forbidden;
  forbidden.add({3, 8});
  VerticesModifier modifier;
  modifier.set_updated_vertex({NO_ID, {3}});
  EXPECT_FALSE(forbidden.is_forbidden({3, 8}, modifier));
  modifier.set_updated_vertex({20, {3}});
  EXPECT_TRUE(forbidden.is_forbidden({20, 8}, modifier));
}

TEST(ForbiddenEdgesTest, AddAnotherSetAndEmpty) {
  ForbiddenEdges first;
  ForbiddenEdges second;
  EXPECT_TRUE(first.empty());
  second.add({1, 2});
  first.add(second);
  EXPECT_FALSE(first.empty());
  EXPECT_TRUE(first.is_forbidden({2, 1}, VerticesModifier{}));
}

TEST(ForbiddenFacetsTest, TriplesInAnyOrderFromEitherContainer) {
  ForbiddenFacets forbidden;
  const absl::InlinedVector<index_t, 3> facet{4, 1, 9};
  forbidden.add(facet);
  VerticesModifier modifier;
  for (const std::array<index_t, 3>& query :
       {std::array<index_t, 3>{1, 4, 9}, {9, 4, 1}, {4, 9, 1}}) {
    SCOPED_TRACE(absl::StrCat(query[0], " ", query[1], " ", query[2]));
    EXPECT_TRUE(forbidden.is_forbidden(query, modifier));
  }
  EXPECT_FALSE(forbidden.is_forbidden(std::array<index_t, 3>{1, 4, 8}, modifier));
  EXPECT_FALSE(forbidden.is_forbidden(std::vector<index_t>{1, 4}, modifier));

  modifier.set_updated_vertex({12, {9, 5}});
  EXPECT_TRUE(forbidden.is_forbidden(std::array<index_t, 3>{12, 1, 4}, modifier));
  EXPECT_TRUE(forbidden.is_forbidden(std::array<index_t, 3>{5, 1, 4}, modifier));

  forbidden.filter(12, modifier);
  EXPECT_TRUE(forbidden.empty());
}

TEST(ForbiddenFacetsTest, RejectsAnythingButATriple) {
  ForbiddenFacets forbidden;
  EXPECT_THROW(forbidden.add(std::vector<index_t>{1, 2}), std::invalid_argument);
  EXPECT_THROW(forbidden.add(std::vector<index_t>{1, 2, 3, 4}), std::invalid_argument);
  EXPECT_TRUE(forbidden.empty());
}

// One vertex absorbed many others: the old indices standing for it outnumber the entries, and
// the query switches to a pass over the entries. Both ways must give the same answers.
TEST(ForbiddenFacetsTest, VertexMergedFromManyOldOnes) {
  VerticesModifier modifier;
  index_t current = 0;
  for (index_t step = 1; step <= 40; ++step) {
    const index_t merged = 100 + step;
    modifier.set_updated_vertex({merged, {current, step}});
    current = merged;
  }
  ForbiddenFacets few;
  few.add(std::array<index_t, 3>{17, 1000, 1001});
  EXPECT_TRUE(few.is_forbidden(std::array<index_t, 3>{current, 1000, 1001}, modifier));
  EXPECT_FALSE(few.is_forbidden(std::array<index_t, 3>{current, 1000, 1002}, modifier));

  ForbiddenFacets many = few;
  for (index_t other = 2000; other < 2100; ++other) {
    many.add(std::array<index_t, 3>{other, other + 1, other + 2});
  }
  EXPECT_TRUE(many.is_forbidden(std::array<index_t, 3>{current, 1000, 1001}, modifier));
  EXPECT_FALSE(many.is_forbidden(std::array<index_t, 3>{current, 1000, 1002}, modifier));
}

// Random collapses, removals and re-insertions, checked against the plain definition: an entry
// matches when its vertices currently stand for the queried ones.
TEST(ForbiddenEdgesTest, AgreesWithMappingEveryEntryOnRandomEdits) {
  for (const std::uint32_t seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(absl::StrCat("seed=", seed));
    std::mt19937 rng(seed);
    constexpr index_t kVertices = 30;
    std::uniform_int_distribution<index_t> any_vertex(0, kVertices - 1);

    std::vector<std::array<index_t, 2>> entries;
    ForbiddenEdges forbidden;
    for (int i = 0; i < 40; ++i) {
      const std::array<index_t, 2> edge{any_vertex(rng), any_vertex(rng)};
      entries.push_back(edge);
      forbidden.add(edge);
    }
    VerticesModifier modifier;
    index_t next_vertex = kVertices;
    std::vector<index_t> alive;
    for (index_t v = 0; v < kVertices; ++v) {
      alive.push_back(v);
    }
    const auto current = [&](index_t v) { return modifier.updated_vertex(v); };
    const auto oracle = [&](const std::array<index_t, 2>& query) {
      const auto q0 = current(query[0]);
      const auto q1 = current(query[1]);
      if (!q0 || !q1) {
        return false;
      }
      for (const auto& entry : entries) {
        const auto e0 = current(entry[0]);
        const auto e1 = current(entry[1]);
        if (e0 && e1 && ((*e0 == *q0 && *e1 == *q1) || (*e0 == *q1 && *e1 == *q0))) {
          return true;
        }
      }
      return false;
    };

    for (int step = 0; step < 60 && alive.size() > 2; ++step) {
      SCOPED_TRACE(absl::StrCat("step=", step));
      std::uniform_int_distribution<std::size_t> pick(0, alive.size() - 1);
      const std::size_t i = pick(rng);
      std::size_t j = pick(rng);
      if (j == i) {
        j = (i + 1) % alive.size();
      }
      const index_t a = alive[i];
      const index_t b = alive[j];
      switch (rng() % 3) {
        case 0: {  // collapse a and b into a new vertex
          modifier.set_updated_vertex({next_vertex, {a, b}});
          alive.erase(alive.begin() + static_cast<std::ptrdiff_t>(std::max(i, j)));
          alive.erase(alive.begin() + static_cast<std::ptrdiff_t>(std::min(i, j)));
          alive.push_back(next_vertex++);
          break;
        }
        case 1: {  // remove a, then put it back as a new vertex
          modifier.set_updated_vertex({NO_ID, {a}});
          modifier.set_updated_vertex({next_vertex, {a}});
          alive[i] = next_vertex++;
          break;
        }
        default: {  // remove a for good
          modifier.set_updated_vertex({NO_ID, {a}});
          alive.erase(alive.begin() + static_cast<std::ptrdiff_t>(i));
          break;
        }
      }
      for (int q = 0; q < 20; ++q) {
        const std::array<index_t, 2> query{
            static_cast<index_t>(rng() % next_vertex), static_cast<index_t>(rng() % next_vertex)};
        SCOPED_TRACE(absl::StrCat("query=", query[0], ",", query[1]));
        EXPECT_EQ(forbidden.is_forbidden(query, modifier), oracle(query));
      }
      for (const auto& entry : entries) {
        EXPECT_EQ(forbidden.is_forbidden(entry, modifier), oracle(entry));
      }
    }
  }
}

struct BorderMergeCase {
  BorderConstraint mine;
  BorderConstraint other;
  BorderConstraint merged;
};

TEST(CommonConstraintsTest, MergeKeepsTheStricterBorderRuleAndUnitesTheSets) {
  const auto raw = [](std::uint32_t value) { return static_cast<BorderConstraint>(value); };
  const BorderMergeCase cases[] = {
      {BorderConstraint::none, BorderConstraint::fixed, BorderConstraint::fixed},
      {BorderConstraint::fixed, BorderConstraint::planar, BorderConstraint::fixed},
      {BorderConstraint::planar, BorderConstraint::fixed, BorderConstraint::fixed},
      {BorderConstraint::none, BorderConstraint::planar, BorderConstraint::planar},
      {BorderConstraint::planar, raw(7), BorderConstraint::planar},
      {raw(7), BorderConstraint::none, raw(7)},
      {BorderConstraint::none, raw(7), BorderConstraint::none},
  };
  for (const BorderMergeCase& c : cases) {
    SCOPED_TRACE(absl::StrCat(static_cast<std::uint32_t>(c.mine), " + ",
                              static_cast<std::uint32_t>(c.other)));
    ConstraintModifier::CommonConstraints mine;
    mine.border_constraint = c.mine;
    ConstraintModifier::CommonConstraints other;
    other.border_constraint = c.other;
    mine.add_constraints(other);
    EXPECT_EQ(mine.border_constraint, c.merged);
  }

  ConstraintModifier::CommonConstraints mine;
  mine.immuable_vertices.add(1);
  ConstraintModifier::CommonConstraints other;
  other.immuable_vertices.add(2);
  other.immuable_edges.add({3, 4});
  other.forbidden_edges.add({5, 6});
  mine.add_constraints(other);
  const VerticesModifier modifier;
  EXPECT_TRUE(mine.immuable_vertices.is_immuable(1, modifier));
  EXPECT_TRUE(mine.immuable_vertices.is_immuable(2, modifier));
  EXPECT_TRUE(mine.immuable_edges.is_immuable({4, 3}, modifier));
  EXPECT_TRUE(mine.forbidden_edges.is_forbidden({6, 5}, modifier));
}

}  // namespace
}  // namespace talvo
