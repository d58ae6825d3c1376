#include "talvo/modifier_common/vertex_mappings.h"

#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "talvo/basic/common.h"

namespace talvo {
namespace {

// Records of a cut: vertex 10 came from {1, 2}, 11 from {3}, 12 from {4}, and one record whose
// vertex is gone. The collapse merges 10 and 12 into 20.
TEST(UpdateVertexMappingsTest, MergedVerticesNameTheNewVertexAndSourcesStay) {
  std::vector<MultiMapping<index_t>> mappings{
      {10, {1, 2}}, {11, {3}}, {12, {4}}, {NO_ID, {5}}, {10, {6}}};
  update_vertex_mappings(mappings, {20, {10, 12}});
  const std::vector<MultiMapping<index_t>> expected{
      {20, {1, 2}}, {11, {3}}, {20, {4}}, {NO_ID, {5}}, {20, {6}}};
  EXPECT_EQ(mappings, expected);

  // A collapse whose old elements list NO_ID leaves the NO_ID records alone.
  update_vertex_mappings(mappings, {30, {NO_ID, 11}});
  EXPECT_EQ(mappings[3], (MultiMapping<index_t>{NO_ID, {5}}));
  EXPECT_EQ(mappings[1], (MultiMapping<index_t>{30, {3}}));
}

}  // namespace
}  // namespace talvo
