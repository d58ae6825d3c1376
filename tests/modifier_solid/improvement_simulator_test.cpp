// The metric cache of TetrahedralSolidImprovementSimulator3D: one evaluation per tetrahedron until
// reset, fresh entries for new tetrahedra, one attribute per simulator, and ownership through
// moves and destruction.
#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "improvement_test_support.h"
#include "modifier_test_fixtures.h"
#include "talvo/mesh/attribute_manager.h"

namespace talvo {
namespace {

using test::RecordingSimulator;

// Compared as a whole string with the attribute names in the solid, so it has to match the
// simulator's own name for its cache exactly.
constexpr char CACHE_NAME[] = "improvement simulator metric";

// Goes by name, which every simulator on a solid shares, so the result is the number of live
// caches; telling one cache from another takes metric_attribute_id().
long count_cache_attributes(const TetrahedralSolid<3>& solid) {
  const std::vector<std::string> names = solid.polyhedron_attribute_manager().attribute_names();
  return std::count(names.begin(), names.end(), CACHE_NAME);
}

// Reads the stored entry directly instead of calling metric(), which would fill an empty entry and
// add to nb_evaluations. The lookup result is dereferenced unchecked, so the simulator must still
// own its attribute.
const std::optional<double>& cache_entry(const TetrahedralSolidImprovementSimulator3D& simulator,
                                         index_t tetrahedron) {
  return simulator.solid()
      .polyhedron_attribute_manager()
      .find_attribute<std::optional<double>>(simulator.metric_attribute_id())
      ->value(tetrahedron);
}

TEST(ImprovementSimulator, CreatesAnEmptyCacheAttributeWithDefaultProperties) {
  auto mesh = test::two_tetrahedra();
  const RecordingSimulator simulator{mesh->solid};

  const auto attribute = mesh->solid.polyhedron_attribute_manager().find_attribute_base(
      simulator.metric_attribute_id());
  ASSERT_NE(attribute, nullptr);
  EXPECT_EQ(attribute->name(), CACHE_NAME);
  EXPECT_FALSE(attribute->properties().assignable);
  EXPECT_FALSE(attribute->properties().interpolable);
  // Empty is nullopt rather than 0.0, so a tetrahedron not yet measured differs from one whose
  // metric is zero.
  EXPECT_EQ(cache_entry(simulator, 0), std::nullopt);
  EXPECT_EQ(cache_entry(simulator, 1), std::nullopt);
  EXPECT_EQ(&simulator.solid(), &mesh->solid);
}

// two_tetrahedra: 6 x volume is 1 for tetrahedron 0 and 2 for tetrahedron 1.
TEST(ImprovementSimulator, ComputesEachMetricOnceUntilReset) {
  auto mesh = test::two_tetrahedra();
  const RecordingSimulator simulator{mesh->solid};

  EXPECT_DOUBLE_EQ(simulator.metric(1), 2.0);
  EXPECT_DOUBLE_EQ(simulator.metric(1), 2.0);
  EXPECT_EQ(simulator.nb_evaluations, 1);
  EXPECT_EQ(cache_entry(simulator, 1), std::optional<double>{2.0});
  EXPECT_EQ(cache_entry(simulator, 0), std::nullopt);

  EXPECT_DOUBLE_EQ(simulator.metric(0), 1.0);
  EXPECT_EQ(simulator.nb_evaluations, 2);

  simulator.reset_metric(1);
  EXPECT_EQ(cache_entry(simulator, 1), std::nullopt);
  EXPECT_DOUBLE_EQ(simulator.metric(1), 2.0);
  EXPECT_DOUBLE_EQ(simulator.metric(0), 1.0);
  // Two first evaluations plus one after the reset of tetrahedron 1; the last metric(0) is
  // answered from its entry, which that reset left alone.
  EXPECT_EQ(simulator.nb_evaluations, 3);
}

// A tetrahedron that keeps its index but changes shape keeps its stale entry until reset.
TEST(ImprovementSimulator, ResetPicksUpAChangedShape) {
  auto mesh = test::two_tetrahedra();
  const RecordingSimulator simulator{mesh->solid};
  EXPECT_DOUBLE_EQ(simulator.metric(0), 1.0);

  // Vertex 0 leaves the unit corner for (-1, 0, 0), so the edge vectors from it become (2, 0, 0),
  // (1, 1, 0) and (1, 0, 1): determinant 2, twice the former 1.
  mesh->builder.set_point(0, Point<3>{{-1, 0, 0}});
  EXPECT_DOUBLE_EQ(simulator.metric(0), 1.0);
  simulator.reset_metric(0);
  EXPECT_DOUBLE_EQ(simulator.metric(0), 2.0);
}

// Split tetrahedron 1 into 2..5: the children start empty (the cache is not assignable), the
// parent keeps its entry; the clean then compacts the entries along with the tetrahedra.
TEST(ImprovementSimulator, NewTetrahedraStartEmptyAndEntriesFollowTheClean) {
  auto mesh = test::two_tetrahedra();
  const RecordingSimulator simulator{mesh->solid};
  EXPECT_DOUBLE_EQ(simulator.metric(0), 1.0);
  EXPECT_DOUBLE_EQ(simulator.metric(1), 2.0);
  TetrahedralSolidModifier modifier{mesh->solid, mesh->builder};
  const auto split = modifier.split_tetrahedron(1, test::centroid(mesh->solid, {1, 2, 3, 4}));
  ASSERT_EQ(split.tetrahedra.size(), 4);
  for (const auto& child : split.tetrahedra) {
    // Has to come before any metric() call on a child, since that call would fill the entry.
    EXPECT_EQ(cache_entry(simulator, child.new_element), std::nullopt) << child.new_element;
  }
  EXPECT_EQ(cache_entry(simulator, 1), std::optional<double>{2.0});
  const index_t first_child = split.tetrahedra[0].new_element;
  EXPECT_DOUBLE_EQ(simulator.metric(first_child),
                   6 * tetrahedron_volume(mesh->solid.tetrahedron(first_child)));
  // Both original tetrahedra and the first child, one evaluation each.
  EXPECT_EQ(simulator.nb_evaluations, 3);

  const auto mappings = modifier.clean();
  ASSERT_EQ(mappings.tetrahedra[1], NO_ID);
  // The clean renumbers tetrahedra, so the child's old index must go through the mapping before it
  // is used again.
  const index_t moved_child = mappings.tetrahedra[first_child];
  ASSERT_NE(moved_child, NO_ID);
  EXPECT_EQ(cache_entry(simulator, 0), std::optional<double>{1.0});
  // Checked ahead of metric(), which would otherwise fill a lost entry and hide the loss.
  EXPECT_TRUE(cache_entry(simulator, moved_child).has_value());
  EXPECT_DOUBLE_EQ(simulator.metric(moved_child),
                   6 * tetrahedron_volume(mesh->solid.tetrahedron(moved_child)));
  // Still 3 after the clean: the child's value came from the entry that moved with it, not from a
  // new evaluation.
  EXPECT_EQ(simulator.nb_evaluations, 3);
}

TEST(ImprovementSimulator, EachSimulatorOwnsItsAttributeAndDeletesOnlyThat) {
  auto mesh = test::two_tetrahedra();
  const AttributeManager& manager = mesh->solid.polyhedron_attribute_manager();
  const RecordingSimulator kept{mesh->solid};
  // Declared outside the block so that the id can still be looked up once its simulator is gone.
  uuid dropped_id;
  {
    const RecordingSimulator dropped{mesh->solid};
    dropped_id = dropped.metric_attribute_id();
    EXPECT_NE(dropped_id, kept.metric_attribute_id());
    EXPECT_EQ(count_cache_attributes(mesh->solid), 2);

    EXPECT_DOUBLE_EQ(dropped.metric(1), 2.0);
    EXPECT_EQ(cache_entry(dropped, 1), std::optional<double>{2.0});
    // The value just computed through the other simulator must not show up here; the next line
    // then fills this entry separately.
    EXPECT_EQ(cache_entry(kept, 1), std::nullopt);
    EXPECT_DOUBLE_EQ(kept.metric(1), 2.0);
    EXPECT_EQ(dropped.nb_evaluations, 1);
    EXPECT_EQ(kept.nb_evaluations, 1);
  }
  // The end of the block destroyed the simulator, and its attribute went with it.
  EXPECT_FALSE(manager.attribute_exists(dropped_id));
  EXPECT_TRUE(manager.attribute_exists(kept.metric_attribute_id()));
  EXPECT_EQ(count_cache_attributes(mesh->solid), 1);
  EXPECT_DOUBLE_EQ(kept.metric(1), 2.0);
  EXPECT_EQ(kept.nb_evaluations, 1);
}

TEST(ImprovementSimulator, MovedFromSimulatorLeavesTheSolidAlone) {
  auto mesh = test::two_tetrahedra();
  const AttributeManager& manager = mesh->solid.polyhedron_attribute_manager();
  // The optional lets the test destroy the moved-from simulator at a chosen moment, while the
  // target is still alive.
  std::optional<RecordingSimulator> source{std::in_place, mesh->solid};
  EXPECT_DOUBLE_EQ(source->metric(0), 1.0);
  const uuid id = source->metric_attribute_id();

  RecordingSimulator target{std::move(*source)};
  // Runs the moved-from destructor, which must not delete the attribute that the target now owns.
  source.reset();

  EXPECT_TRUE(manager.attribute_exists(id));
  EXPECT_EQ(count_cache_attributes(mesh->solid), 1);
  EXPECT_EQ(target.metric_attribute_id(), id);
  // The entry computed before the move is still there, so the target took over the cache itself
  // rather than starting an empty one.
  EXPECT_EQ(cache_entry(target, 0), std::optional<double>{1.0});
  EXPECT_EQ(&target.solid(), &mesh->solid);
}

TEST(ImprovementSimulator, MoveAssignmentReleasesTheCacheHeldBefore) {
  // Two separate solids show both effects apart: the release on the first, the takeover on the
  // second. They are declared before the simulators so that they are destroyed after them, as a
  // simulator's destructor deletes its attribute from the solid.
  auto first_mesh = test::two_tetrahedra();
  auto second_mesh = test::lone_tetrahedron();
  RecordingSimulator target{first_mesh->solid};
  const uuid replaced_id = target.metric_attribute_id();
  RecordingSimulator source{second_mesh->solid};
  const uuid taken_id = source.metric_attribute_id();

  // The target must delete its own attribute from the first solid here; once it holds the source's
  // id, nothing else would remove the old one.
  target = std::move(source);

  EXPECT_FALSE(first_mesh->solid.polyhedron_attribute_manager().attribute_exists(replaced_id));
  EXPECT_EQ(count_cache_attributes(first_mesh->solid), 0);
  EXPECT_TRUE(second_mesh->solid.polyhedron_attribute_manager().attribute_exists(taken_id));
  EXPECT_EQ(&target.solid(), &second_mesh->solid);
  EXPECT_EQ(target.metric_attribute_id(), taken_id);
  EXPECT_DOUBLE_EQ(target.metric(0), 1.0);
}

}  // namespace
}  // namespace talvo
