#include "talvo/modifier_common/replacement_map.h"

#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace talvo {
namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;

std::vector<index_t> as_vector(const ReplacementMap::Replacements& set) {
  return {set.begin(), set.end()};
}

void record_split(ReplacementMap& map, index_t old_element, std::vector<index_t> children) {
  for (const index_t child : children) {
    map.set_updated({child, old_element});
  }
}

TEST(ReplacementMapTest, UntouchedIndexResolvesToItself) {
  ReplacementMap map;
  EXPECT_THAT(as_vector(map.updated(7)), ElementsAre(7));
  map.set_updated({20, 3});
  EXPECT_THAT(as_vector(map.updated(7)), ElementsAre(7));
  EXPECT_THAT(as_vector(map.updated(20)), ElementsAre(20));
}

// t = 0 split into T0..T3 = 10..13, then T1 = 11 split into U0..U3 = 20..23:
//   0 -> 10, 11, 12, 13
//            11 -> 20, 21, 22, 23
TEST(ReplacementMapTest, NestedSplitResolvesToLeavesInDepthFirstOrder) {
  ReplacementMap map;
  record_split(map, 0, {10, 11, 12, 13});
  EXPECT_THAT(as_vector(map.updated(0)), ElementsAre(10, 11, 12, 13));
  record_split(map, 11, {20, 21, 22, 23});
  EXPECT_THAT(as_vector(map.updated(0)), ElementsAre(10, 20, 21, 22, 23, 12, 13));
  // The walk shortened the chain: the middle entry points at its own leaves (never at its
  // siblings 10, 12, 13), and asking again gives the same answer.
  EXPECT_THAT(as_vector(map.updated(11)), ElementsAre(20, 21, 22, 23));
  EXPECT_THAT(as_vector(map.updated(0)), ElementsAre(10, 20, 21, 22, 23, 12, 13));
}

TEST(ReplacementMapTest, LookupBeforeTheSplitDoesNotHideTheNewElements) {
  ReplacementMap map;
  EXPECT_THAT(as_vector(map.updated(0)), ElementsAre(0));
  record_split(map, 0, {10, 11, 12, 13});
  EXPECT_THAT(as_vector(map.updated(0)), ElementsAre(10, 11, 12, 13));

  // The same on an inner link: 11 was looked up while it was a leaf.
  EXPECT_THAT(as_vector(map.updated(11)), ElementsAre(11));
  record_split(map, 11, {20, 21});
  EXPECT_THAT(as_vector(map.updated(0)), ElementsAre(10, 20, 21, 12, 13));
}

TEST(ReplacementMapTest, ReturnedReferenceSurvivesLaterRecords) {
  ReplacementMap map;
  const ReplacementMap::Replacements& first = map.updated(0);
  // Enough new entries to rehash the table several times.
  for (index_t element = 1; element < 2000; ++element) {
    map.set_updated({element + 5000, element});
  }
  EXPECT_THAT(as_vector(first), ElementsAre(0));
}

// Two chains merging into one element (a collapse records one new element for both old ones):
//   0 -> 10 -> 30
//   1 -> 11 -> 30
// and a deep chain whose walk outgrows the inline storage of the walk.
TEST(ReplacementMapTest, MergedAndLongChains) {
  ReplacementMap map;
  map.set_updated({10, 0});
  map.set_updated({11, 1});
  map.set_updated({30, 10});
  map.set_updated({30, 11});
  EXPECT_THAT(as_vector(map.updated(0)), ElementsAre(30));
  EXPECT_THAT(as_vector(map.updated(1)), ElementsAre(30));

  ReplacementMap chain;
  constexpr index_t kLength = 500;
  for (index_t element = 0; element < kLength; ++element) {
    chain.set_updated({element + 1, element});
  }
  EXPECT_THAT(as_vector(chain.updated(0)), ElementsAre(kLength));
  EXPECT_THAT(as_vector(chain.updated(kLength / 2)), ElementsAre(kLength));
}

// A diamond with a shared grandchild reached along two branches: each leaf appears once, at its
// first depth-first position.
//   0 -> 1, 2      1 -> 3, 4      2 -> 4, 5
TEST(ReplacementMapTest, SharedLeafAppearsOnce) {
  ReplacementMap map;
  record_split(map, 0, {1, 2});
  record_split(map, 1, {3, 4});
  record_split(map, 2, {4, 5});
  EXPECT_THAT(as_vector(map.updated(0)), ElementsAre(3, 4, 5));
}

// Cycles cannot come from the modifiers (new elements get new indices); a faulty record must
// still not hang the lookup.
TEST(ReplacementMapTest, CycleEndsTheWalk) {
  ReplacementMap map;
  map.set_updated({1, 0});
  map.set_updated({2, 1});
  map.set_updated({0, 2});
  map.set_updated({7, 2});
  EXPECT_THAT(as_vector(map.updated(0)), ElementsAre(7));
}

TEST(ReplacementMapTest, ClearForgetsRecords) {
  ReplacementMap map;
  record_split(map, 0, {10, 11});
  map.clear();
  EXPECT_TRUE(map.empty());
  EXPECT_THAT(as_vector(map.updated(0)), ElementsAre(0));
}

TEST(ReplacementMapTest, RepeatedRecordIsStoredOnce) {
  ReplacementMap map;
  map.set_updated({10, 0});
  map.set_updated({10, 0});
  EXPECT_THAT(as_vector(map.updated(0)), ElementsAreArray({10}));
}

}  // namespace
}  // namespace talvo
