/*
 * Checks the small containers and id types of the basic library: the order they keep, what counts
 * as equal, and how they answer repeats and absent keys. Tests build their own values and share no
 * state. Where a type serves as a hash set key, equality and hashing are checked together, since
 * equal keys must hash alike.
 */
#include <array>
#include <vector>

#include <absl/container/flat_hash_set.h>
#include <absl/container/inlined_vector.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "talvo/basic/mapping.h"
#include "talvo/basic/ordered_hash_map.h"
#include "talvo/basic/polyhedron_elements.h"
#include "talvo/basic/small_set.h"
#include "talvo/basic/vertex_cycle.h"

namespace talvo {
namespace {

using testing::ElementsAre;

TEST(SmallSet, KeepsInsertionOrderWithoutRepeats) {
  // The second 4 is dropped and the first keeps its place. Erasing 2 from 4, 2, 9, 1 must close
  // the gap: moving the last element into the hole would give 4, 1, 9.
  SmallSet<index_t, 10> set{4, 2, 4, 9};
  EXPECT_THAT(set, ElementsAre(4, 2, 9));
  EXPECT_FALSE(set.insert(2));
  EXPECT_TRUE(set.insert(1));
  EXPECT_TRUE(set.erase(2));
  EXPECT_FALSE(set.erase(2));
  EXPECT_THAT(set, ElementsAre(4, 9, 1));
  EXPECT_TRUE(set.contains(9));
  EXPECT_EQ(set.at(2), 1u);
  EXPECT_EQ(set, (SmallSet<index_t, 10>{4, 9, 1}));
  EXPECT_NE(set, (SmallSet<index_t, 10>{9, 4, 1}));  // order matters
}

TEST(SmallSet, GrowsPastItsInlineCapacity) {
  SmallSet<index_t, 2> set;
  for (index_t i = 0; i < 50; ++i) {
    EXPECT_TRUE(set.insert(i));
  }
  EXPECT_EQ(set.size(), 50u);
  EXPECT_EQ(set[49], 49u);
}

TEST(Mapping, OrdersByNewThenOld) {
  // The new element comes first in the braces and leads the order. NO_ID sorts after 3 and 5, so
  // it compares as a larger index.
  std::vector<Mapping<index_t>> mappings{{2, 1}, {1, 5}, {1, NO_ID}, {1, 3}};
  std::sort(mappings.begin(), mappings.end());
  EXPECT_THAT(mappings, ElementsAre(Mapping<index_t>{1, 3}, Mapping<index_t>{1, 5},
                                    Mapping<index_t>{1, NO_ID}, Mapping<index_t>{2, 1}));
  const MultiMapping<index_t> merged{7, {3, 4}};
  EXPECT_EQ(merged.new_element, 7u);
  EXPECT_THAT(merged.old_elements, ElementsAre(3, 4));
  EXPECT_EQ(merged, (MultiMapping<index_t>{7, {3, 4}}));
}

TEST(PolyhedronElements, DefaultToNoElementAndHash) {
  const PolyhedronFacet none;
  EXPECT_EQ(none.polyhedron_id, NO_ID);
  EXPECT_EQ(none.facet_id, NO_LID);
  const PolyhedronFacetEdge edge{{3, 1}, 2};
  EXPECT_EQ(edge, (PolyhedronFacetEdge{PolyhedronFacet{3, 1}, 2}));
  EXPECT_NE(edge, (PolyhedronFacetEdge{PolyhedronFacet{3, 2}, 2}));
  const absl::flat_hash_set<PolyhedronVertex> vertices{PolyhedronVertex{1, 0}, PolyhedronVertex{1, 0},
                                                       PolyhedronVertex{1, 2}};

  EXPECT_EQ(vertices.size(), 2u);
}

using Cycle = detail::VertexCycle<absl::InlinedVector<index_t, 3>>;

TEST(VertexCycle, EqualUnderRotationAndReversalOnly) {
  const Cycle cycle{absl::InlinedVector<index_t, 3>{1, 2, 3}};
  // Two rotations, then two reversed cycles. With three vertices every permutation is one or the
  // other, so telling a cycle from a mere set of vertices takes the four-vertex test below.
  for (const auto& same : {absl::InlinedVector<index_t, 3>{2, 3, 1}, {3, 1, 2}, {3, 2, 1},
                           {1, 3, 2}}) {
    EXPECT_EQ(cycle, Cycle{same});
  }
  const Cycle shorter{absl::InlinedVector<index_t, 3>{1, 2}};
  const Cycle other{absl::InlinedVector<index_t, 3>{1, 2, 4}};
  EXPECT_NE(cycle, shorter);
  EXPECT_NE(cycle, other);
  absl::flat_hash_set<Cycle> keys;
  keys.insert(cycle);
  // Found only if the hash, like equality, ignores the starting vertex and the direction.
  EXPECT_TRUE(keys.contains(Cycle{absl::InlinedVector<index_t, 3>{2, 1, 3}}));
  EXPECT_FALSE(keys.contains(Cycle{absl::InlinedVector<index_t, 3>{2, 1}}));
}

TEST(VertexCycle, LongerCyclesAreNotMultisets) {
  using Quad = detail::VertexCycle<std::vector<index_t>>;
  const Quad quad{std::vector<index_t>{1, 2, 3, 4}};
  EXPECT_EQ(quad, Quad{std::vector<index_t>({3, 2, 1, 4})});
  // Same four vertices, but 1 and 3 are now adjacent while they are opposite in the quad.
  EXPECT_NE(quad, Quad{std::vector<index_t>({1, 3, 2, 4})});
}

TEST(OrderedHashMap, IteratesInInsertionOrderAcrossErase) {
  OrderedHashMap<int, char> map;
  map.emplace(5, 'a');
  map.emplace(1, 'b');
  map.emplace(3, 'c');
  EXPECT_FALSE(map.emplace(1, 'z').second);
  EXPECT_TRUE(map.erase(5));
  // A new key goes to the end, not into the place freed by 5.
  map[7] = 'd';
  std::vector<int> keys;
  for (const auto& [key, value] : map) {
    keys.push_back(key);
  }
  EXPECT_THAT(keys, ElementsAre(1, 3, 7));
  EXPECT_EQ(map.find(3)->second, 'c');
  EXPECT_EQ(map.find(5), map.end());

  OrderedHashSet<int> set;
  for (int key : {4, 2, 4, 8}) {
    set.insert(key);
  }
  EXPECT_TRUE(set.erase(2));
  EXPECT_THAT(std::vector<int>(set.begin(), set.end()), ElementsAre(4, 8));
  // The index is a position, not a key: 8 moved to position 1 when 2 was erased.
  EXPECT_EQ(set[1], 8);
}

}  // namespace
}  // namespace talvo
