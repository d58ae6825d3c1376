#include "talvo/modifier_common/vertices_modifier.h"

#include <optional>
#include <utility>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "talvo/modifier_common/edges_modifier.h"

namespace talvo {
namespace {

using testing::ElementsAre;
using testing::Optional;
using testing::UnorderedElementsAre;

TEST(VerticesModifierTest, UntouchedVertexIsItself) {
  VerticesModifier modifier;
  EXPECT_THAT(modifier.updated_vertex(5), Optional(5u));
  EXPECT_THAT(modifier.vertices_updated_to(5), ElementsAre(5u));
  EXPECT_EQ(modifier.vertices_clean_stamp(), 0u);
}

// Two collapses in a row: 0 and 1 merge into 10, then 10 and 2 merge into 11.
//   0 ---+
//        10 ---+
//   1 ---+     11
//   2 ---------+
TEST(VerticesModifierTest, CollapsesChainToTheLastVertex) {
  VerticesModifier modifier;
  modifier.set_updated_vertex({10, {0, 1}});
  modifier.set_updated_vertex({11, {10, 2}});
  for (const index_t old_vertex : {0u, 1u, 2u, 10u, 11u}) {
    SCOPED_TRACE(old_vertex);
    EXPECT_THAT(modifier.updated_vertex(old_vertex), Optional(11u));
  }
  EXPECT_THAT(modifier.vertices_updated_to(11), UnorderedElementsAre(11u, 10u, 2u, 0u, 1u));
  // A replaced vertex stands for nobody any more.
  EXPECT_THAT(modifier.vertices_updated_to(10), ElementsAre());
  EXPECT_THAT(modifier.updated_vertex(3), Optional(3u));
}

TEST(VerticesModifierTest, ChainEndingInRemovalHasNoVertex) {
  VerticesModifier modifier;
  modifier.set_updated_vertex({10, {0, 1}});
  modifier.set_updated_vertex({NO_ID, {10}});
  EXPECT_EQ(modifier.updated_vertex(0), std::nullopt);
  EXPECT_EQ(modifier.updated_vertex(10), std::nullopt);
  EXPECT_THAT(modifier.vertices_updated_to(NO_ID), ElementsAre());
}

// A vertex removed and put back as a new vertex follows the last record.
TEST(VerticesModifierTest, LastRecordWins) {
  VerticesModifier modifier;
  modifier.set_updated_vertex({NO_ID, {4}});
  EXPECT_EQ(modifier.updated_vertex(4), std::nullopt);
  modifier.set_updated_vertex({20, {4}});
  EXPECT_THAT(modifier.updated_vertex(4), Optional(20u));
  EXPECT_THAT(modifier.vertices_updated_to(20), ElementsAre(20u, 4u));
}

// Records that would close a cycle: 0 is replaced by 1, then 1 back by 0. The vertex named as
// the new one is alive, so both resolve to 0 and the lookup ends. A self record changes nothing.
TEST(VerticesModifierTest, ReplacingBackAndForthEndsOnTheLiveVertex) {
  VerticesModifier modifier;
  modifier.set_updated_vertex({1, {0}});
  modifier.set_updated_vertex({0, {1}});
  EXPECT_THAT(modifier.updated_vertex(0), Optional(0u));
  EXPECT_THAT(modifier.updated_vertex(1), Optional(0u));
  EXPECT_THAT(modifier.vertices_updated_to(0), ElementsAre(0u, 1u));
  EXPECT_THAT(modifier.vertices_updated_to(1), ElementsAre());

  modifier.set_updated_vertex({2, {1, 2}});
  EXPECT_THAT(modifier.updated_vertex(2), Optional(2u));
  EXPECT_THAT(modifier.updated_vertex(1), Optional(2u));
  EXPECT_THAT(modifier.updated_vertex(0), Optional(0u));
}

// An old vertex recorded into two successive vertices is found only under the last one.
TEST(VerticesModifierTest, OverwrittenRecordLeavesTheFormerTarget) {
  VerticesModifier modifier;
  modifier.set_updated_vertex({10, {0}});
  modifier.set_updated_vertex({11, {0}});
  EXPECT_THAT(modifier.vertices_updated_to(10), ElementsAre(10u));
  EXPECT_THAT(modifier.vertices_updated_to(11), ElementsAre(11u, 0u));
}

TEST(VerticesModifierTest, CleanForgetsAndCounts) {
  VerticesModifier modifier;
  modifier.set_updated_vertex({10, {0}});
  modifier.clean_vertices_modifier();
  EXPECT_THAT(modifier.updated_vertex(0), Optional(0u));
  EXPECT_EQ(modifier.vertices_clean_stamp(), 1u);
  modifier.clean_vertices_modifier();
  EXPECT_EQ(modifier.vertices_clean_stamp(), 2u);
}

TEST(VerticesModifierTest, MoveTransfersRecordsAndStamp) {
  VerticesModifier source;
  source.set_updated_vertex({10, {0}});
  source.clean_vertices_modifier();
  source.set_updated_vertex({11, {1}});

  VerticesModifier moved{std::move(source)};
  EXPECT_THAT(moved.updated_vertex(1), Optional(11u));
  EXPECT_EQ(moved.vertices_clean_stamp(), 1u);
  // The moved-from book is empty but still answers.
  EXPECT_THAT(source.updated_vertex(1), Optional(1u));  // NOLINT(bugprone-use-after-move)

  VerticesModifier assigned;
  assigned.set_updated_vertex({30, {3}});
  assigned = std::move(moved);
  EXPECT_THAT(assigned.updated_vertex(1), Optional(11u));
  EXPECT_THAT(assigned.updated_vertex(3), Optional(3u));
  EXPECT_EQ(assigned.vertices_clean_stamp(), 1u);
}

std::vector<index_t> as_vector(const SmallSet<index_t, 10>& set) { return {set.begin(), set.end()}; }

// Edge 7 split into 20 and 21, then 21 split into 30 and 31.
TEST(EdgesModifierTest, SplitEdgesResolveToTheirHalves) {
  EdgesModifier modifier;
  EXPECT_THAT(as_vector(modifier.updated_edge(7)), ElementsAre(7u));
  modifier.set_updated_edge({20, 7});
  modifier.set_updated_edge({21, 7});
  modifier.set_updated_edge({30, 21});
  modifier.set_updated_edge({31, 21});
  EXPECT_THAT(as_vector(modifier.updated_edge(7)), ElementsAre(20u, 30u, 31u));
  EXPECT_THAT(as_vector(modifier.updated_edge(21)), ElementsAre(30u, 31u));
}

TEST(EdgesModifierTest, CleanAndMove) {
  EdgesModifier modifier;
  modifier.set_updated_edge({20, 7});
  modifier.clean_edges_modifier();
  EXPECT_EQ(modifier.edges_clean_stamp(), 1u);
  EXPECT_THAT(as_vector(modifier.updated_edge(7)), ElementsAre(7u));

  modifier.set_updated_edge({21, 8});
  EdgesModifier moved{std::move(modifier)};
  EXPECT_THAT(as_vector(moved.updated_edge(8)), ElementsAre(21u));
  EXPECT_EQ(moved.edges_clean_stamp(), 1u);
  EXPECT_THAT(as_vector(modifier.updated_edge(8)), ElementsAre(8u));  // NOLINT(bugprone-use-after-move)

  EdgesModifier assigned;
  assigned = std::move(moved);
  EXPECT_THAT(as_vector(assigned.updated_edge(8)), ElementsAre(21u));
}

}  // namespace
}  // namespace talvo
