/*
 * Points and their attributes must stay in step while a point set changes. Each test edits the set
 * through a builder that refers to it and reads the outcome back from the set, with attributes
 * created before the points in one test and after them in the other.
 */
#include "talvo/mesh/point_set.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace talvo {
namespace {

TEST(PointSetTest, CreatedPointsKeepTheirReferencesAndGrowAttributes) {
  PointSet<3> points;
  PointSetBuilder<3> builder{points};
  const uuid id;
  points.vertex_attribute_manager().create_attribute<bool>(id, "talvo_active", true);
  EXPECT_EQ(builder.create_point(Point<3>{{1, 2, 3}}), 0u);
  // Taken before 4999 further creations and compared by address below: storage that moved its
  // elements while growing would fail there.
  const Point<3>& first = points.point(0);
  for (int i = 1; i < 5000; ++i) {
    EXPECT_EQ(builder.create_point(Point<3>{{double(i), 0, 0}}), index_t(i));
  }
  EXPECT_EQ(&first, &points.point(0));
  EXPECT_EQ(first, (Point<3>{{1, 2, 3}}));
  EXPECT_EQ(points.nb_vertices(), 5000u);
  // The attribute was created on an empty set, so its default must also reach the last point
  // created.
  EXPECT_TRUE(points.vertex_attribute_manager().find_attribute<bool>(id)->value(4999));
  builder.set_point(3, Point<3>{{9, 9, 9}});
  EXPECT_EQ(points.point(3), (Point<3>{{9, 9, 9}}));
}

TEST(PointSetTest, DeleteVerticesCompactsCoordinatesAndAttributes) {
  PointSet<2> points;
  PointSetBuilder<2> builder{points};
  for (int i = 0; i < 6; ++i) {
    builder.create_point(Point<2>{{double(i), -double(i)}});
  }
  const uuid id;
  points.vertex_attribute_manager().create_attribute<int>(id, "label", 0);
  const auto labels = points.vertex_attribute_manager().find_attribute<int>(id);
  for (index_t v = 0; v < 6; ++v) {
    labels->set_value(v, int(v) * 10);
  }
  const std::vector<index_t> old_to_new =
      builder.delete_vertices({true, false, false, true, false});  // vertex 5 not listed: kept
  EXPECT_THAT(old_to_new, testing::ElementsAre(NO_ID, 0u, 1u, NO_ID, 2u, 3u));
  ASSERT_EQ(points.nb_vertices(), 4u);
  const int expected_original[] = {1, 2, 4, 5};
  for (index_t v = 0; v < 4; ++v) {
    EXPECT_EQ(points.point(v),
              (Point<2>{{double(expected_original[v]), -double(expected_original[v])}}));
    EXPECT_EQ(labels->value(v), expected_original[v] * 10);
  }
  // The freed place 4 held label 40 before the deletion; the new point must start from the default
  // 0 instead.
  EXPECT_EQ(builder.create_point(Point<2>{{7, 7}}), 4u);
  EXPECT_EQ(labels->value(4), 0);
}

}  // namespace
}  // namespace talvo
