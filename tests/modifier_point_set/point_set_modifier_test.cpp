#include "talvo/modifier_point_set/point_set_modifier.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "talvo/basic/common.h"
#include "talvo/mesh/point_set.h"
#include "talvo/modifier_common/talvo_common_exception.h"

namespace talvo {
namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::Optional;

static_assert(std::is_same_v<ModifierOf<PointSet<3>>, PointSetModifier<3>>);
static_assert(!std::is_copy_constructible_v<PointSetModifier<3>>);
static_assert(std::is_nothrow_move_constructible_v<PointSetModifier<2>>);

template <index_t D>
Point<D> point_at(double x) {
  std::array<double, D> values{};
  values[0] = x;
  return Point<D>{values};
}

template <index_t D>
std::vector<double> first_coordinates(const PointSet<D>& points) {
  std::vector<double> values;
  for (index_t v = 0; v < points.nb_vertices(); ++v) {
    values.push_back(points.point(v).value(0));
  }
  return values;
}

index_t count_active_attributes(const PointSet<2>& points) {
  const auto names = points.vertex_attribute_manager().attribute_names();
  return static_cast<index_t>(std::count(names.begin(), names.end(), "talvo_active"));
}
index_t count_active_attributes(const PointSet<3>& points) {
  const auto names = points.vertex_attribute_manager().attribute_names();
  return static_cast<index_t>(std::count(names.begin(), names.end(), "talvo_active"));
}

// A point set of `n` points at x = 0, 1, 2, ... so survivors show by their coordinate.
template <typename Dimension>
class PointSetModifierTest : public testing::Test {
 protected:
  static constexpr index_t D = Dimension::value;

  void add_points(index_t n) {
    const index_t first = points_.nb_vertices();
    for (index_t v = first; v < first + n; ++v) {
      builder_.create_point(point_at<D>(static_cast<double>(v)));
    }
  }

  PointSet<D> points_;
  PointSetBuilder<D> builder_{points_};
};

using Dimensions =
    testing::Types<std::integral_constant<index_t, 2>, std::integral_constant<index_t, 3>>;
TYPED_TEST_SUITE(PointSetModifierTest, Dimensions);

TYPED_TEST(PointSetModifierTest, CleanOnEmptySetAndWithNothingMarked) {
  PointSetModifier<TestFixture::D> modifier{this->points_, this->builder_};
  EXPECT_THAT(modifier.clean(), ElementsAre());
  EXPECT_EQ(modifier.clean_stamp(), 1u);

  this->add_points(3);
  EXPECT_THAT(modifier.clean(), ElementsAre(0u, 1u, 2u));
  EXPECT_EQ(modifier.clean_stamp(), 2u);
  EXPECT_EQ(modifier.clean_stamp(), modifier.vertices_clean_stamp());
  EXPECT_EQ(this->points_.nb_vertices(), 3u);
}

TYPED_TEST(PointSetModifierTest, CleanRemovesMarkedPoints) {
  this->add_points(5);
  PointSetModifier<TestFixture::D> modifier{this->points_, this->builder_};
  modifier.inactive_point(1);
  modifier.inactive_point(3);
  modifier.inactive_point(3);
  EXPECT_FALSE(modifier.is_point_active(1));
  EXPECT_TRUE(modifier.is_point_active(2));
  // Marking changes no index.
  EXPECT_EQ(this->points_.nb_vertices(), 5u);

  modifier.set_updated_vertex({4, {0}});
  EXPECT_THAT(modifier.clean(), ElementsAre(0u, NO_ID, 1u, NO_ID, 2u));
  EXPECT_THAT(first_coordinates(this->points_), ElementsAre(0.0, 2.0, 4.0));
  for (index_t v = 0; v < 3; ++v) {
    EXPECT_TRUE(modifier.is_point_active(v)) << v;
  }
  // The clean also forgot the vertex records.
  EXPECT_THAT(modifier.updated_vertex(0), Optional(0u));
}

TYPED_TEST(PointSetModifierTest, PointsAddedAfterConstructionAreActive) {
  this->add_points(2);
  PointSetModifier<TestFixture::D> modifier{this->points_, this->builder_};
  modifier.inactive_point(0);
  this->add_points(3);
  EXPECT_TRUE(modifier.is_point_active(2));
  EXPECT_TRUE(modifier.is_point_active(4));
  modifier.inactive_point(3);
  EXPECT_THAT(modifier.clean(), ElementsAre(NO_ID, 0u, 1u, NO_ID, 2u));
  EXPECT_THAT(first_coordinates(this->points_), ElementsAre(1.0, 2.0, 4.0));
}

TYPED_TEST(PointSetModifierTest, MarkingAPointThatDoesNotExistIsRefusedAndChangesNothing) {
  this->add_points(3);
  PointSetModifier<TestFixture::D> modifier{this->points_, this->builder_};
  for (const index_t vertex : {index_t{3}, NO_ID}) {
    try {
      modifier.inactive_point(vertex);
      ADD_FAILURE() << "no exception for " << vertex;
    } catch (const TalvoCommonException& exception) {
      EXPECT_THAT(exception.what(),
                  testing::HasSubstr("[PointSetModifier::inactive_point] Vertex "));
      EXPECT_THAT(exception.what(),
                  testing::HasSubstr("is not a vertex of the point set (3 vertices)"));
      EXPECT_EQ(exception.type(), ExceptionType::data);
    }
  }
  EXPECT_THAT(modifier.clean(), ElementsAre(0u, 1u, 2u));
}

TYPED_TEST(PointSetModifierTest, DestructorCleansAndRemovesTheAttribute) {
  this->add_points(4);
  {
    PointSetModifier<TestFixture::D> modifier{this->points_, this->builder_};
    EXPECT_EQ(count_active_attributes(this->points_), 1u);
    modifier.inactive_point(0);
    modifier.inactive_point(2);
  }
  EXPECT_THAT(first_coordinates(this->points_), ElementsAre(1.0, 3.0));
  EXPECT_EQ(count_active_attributes(this->points_), 0u);
  EXPECT_EQ(this->points_.vertex_attribute_manager().nb_attributes(), 0u);
}

// Two modifiers on one set: each has its own flags, and one's clean keeps the other's flags on
// the right (renumbered) points.
TYPED_TEST(PointSetModifierTest, TwoModifiersOwnSeparateAttributes) {
  this->add_points(5);
  PointSetModifier<TestFixture::D> first{this->points_, this->builder_};
  {
    PointSetModifier<TestFixture::D> second{this->points_, this->builder_};
    EXPECT_EQ(count_active_attributes(this->points_), 2u);
    first.inactive_point(1);
    second.inactive_point(3);
    EXPECT_TRUE(second.is_point_active(1));
    EXPECT_TRUE(first.is_point_active(3));

    EXPECT_THAT(first.clean(), ElementsAre(0u, NO_ID, 1u, 2u, 3u));
    EXPECT_FALSE(second.is_point_active(2));
    EXPECT_EQ(second.clean_stamp(), 0u);
  }
  // Destroying the second removed its point (x = 3) and only its own attribute.
  EXPECT_THAT(first_coordinates(this->points_), ElementsAre(0.0, 2.0, 4.0));
  EXPECT_EQ(count_active_attributes(this->points_), 1u);
  first.inactive_point(0);
  EXPECT_THAT(first.clean(), ElementsAre(NO_ID, 0u, 1u));
}

TYPED_TEST(PointSetModifierTest, MoveConstructionHandsOverTheState) {
  this->add_points(3);
  auto source = std::make_unique<PointSetModifier<TestFixture::D>>(this->points_, this->builder_);
  source->inactive_point(0);
  source->clean();
  source->inactive_point(1);

  PointSetModifier<TestFixture::D> target{std::move(*source)};
  // The moved-from modifier holds nothing: destroying it touches neither points nor attributes.
  source.reset();
  EXPECT_EQ(this->points_.nb_vertices(), 2u);
  EXPECT_EQ(count_active_attributes(this->points_), 1u);

  EXPECT_FALSE(target.is_point_active(1));
  EXPECT_EQ(target.clean_stamp(), 1u);
  EXPECT_EQ(&target.point_set(), &this->points_);
  EXPECT_EQ(&target.builder(), &this->builder_);
  EXPECT_THAT(target.clean(), ElementsAre(0u, NO_ID));
  EXPECT_EQ(target.clean_stamp(), 2u);
}

// Assigning over a modifier releases what it held the way its destruction would: its marked
// points go, then its attribute; the assigned-from state keeps working. That clean renumbers
// the shared point set under the taken state: its flags, an attribute, follow; its record
// "2 now lives on as 1" was written in the numbering the clean removed, so it is dropped and the
// stamp says that earlier indices are invalid.
TYPED_TEST(PointSetModifierTest, MoveAssignmentReleasesTheFormerState) {
  this->add_points(4);
  PointSetModifier<TestFixture::D> target{this->points_, this->builder_};
  target.inactive_point(0);
  PointSetModifier<TestFixture::D> source{this->points_, this->builder_};
  source.inactive_point(3);
  source.set_updated_vertex({1, {2}});
  EXPECT_EQ(count_active_attributes(this->points_), 2u);

  target = std::move(source);
  EXPECT_EQ(count_active_attributes(this->points_), 1u);
  EXPECT_THAT(first_coordinates(this->points_), ElementsAre(1.0, 2.0, 3.0));
  // The point at x = 3, marked by the source, is now vertex 2.
  EXPECT_FALSE(target.is_point_active(2));
  EXPECT_THAT(target.updated_vertex(2), Optional(2u));
  EXPECT_THAT(target.updated_vertex(1), Optional(1u));
  EXPECT_EQ(target.clean_stamp(), 1u);
  EXPECT_THAT(target.clean(), ElementsAre(0u, 1u, NO_ID));
  EXPECT_EQ(target.clean_stamp(), 2u);

  PointSetModifier<TestFixture::D>& self = target;
  target = std::move(self);
  EXPECT_EQ(count_active_attributes(this->points_), 1u);
  EXPECT_TRUE(target.is_point_active(0));
}

// Records survive an assignment whose clean leaves their numbering alone: a state taken from
// another point set, or a former state that had nothing to remove.
TYPED_TEST(PointSetModifierTest, MoveAssignmentKeepsRecordsTheCleanDidNotRenumber) {
  this->add_points(4);
  PointSet<TestFixture::D> elsewhere;
  PointSetBuilder<TestFixture::D> elsewhere_builder{elsewhere};
  for (int v = 0; v < 3; ++v) {
    elsewhere_builder.create_point(point_at<TestFixture::D>(10.0 + v));
  }
  PointSetModifier<TestFixture::D> target{this->points_, this->builder_};
  target.inactive_point(0);
  PointSetModifier<TestFixture::D> other_set{elsewhere, elsewhere_builder};
  other_set.set_updated_vertex({1, {2}});

  target = std::move(other_set);
  EXPECT_THAT(first_coordinates(this->points_), ElementsAre(1.0, 2.0, 3.0));
  EXPECT_EQ(&target.point_set(), &elsewhere);
  EXPECT_THAT(target.updated_vertex(2), Optional(1u));
  EXPECT_EQ(target.clean_stamp(), 0u);

  PointSetModifier<TestFixture::D> same_set{this->points_, this->builder_};
  same_set.set_updated_vertex({0, {1}});
  PointSetModifier<TestFixture::D> nothing_marked{this->points_, this->builder_};
  nothing_marked = std::move(same_set);
  EXPECT_THAT(nothing_marked.updated_vertex(1), Optional(0u));
  EXPECT_EQ(nothing_marked.clean_stamp(), 0u);
}

}  // namespace
}  // namespace talvo
