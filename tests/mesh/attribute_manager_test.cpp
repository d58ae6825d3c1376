/*
 * Checks that an AttributeManager keeps one value per element for each typed attribute registered
 * under a uuid. Most tests follow the same path: size the manager, create an attribute with a
 * default, fetch a typed handle, write through it, then change the manager and read the handle
 * again. The handle and the manager share storage, so resizing, assignment, interpolation and
 * compaction must show up in handles fetched earlier. Compaction gets a second, larger check
 * against a plain vector built by the same renumbering.
 */
#include "talvo/mesh/attribute_manager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "talvo/basic/exception.h"
#include "talvo/geometry/point.h"

namespace talvo {
namespace {

using testing::ElementsAre;
using testing::StrEq;
using testing::ThrowsMessage;

TEST(AttributeManagerTest, NewAttributeHoldsDefaultForEveryElementAndGrowsWithThem) {
  AttributeManager manager;
  manager.resize(3);
  const uuid id;
  manager.create_attribute<bool>(id, "talvo_active", true);
  const auto attribute = manager.find_attribute<bool>(id);
  EXPECT_EQ(attribute->name(), "talvo_active");
  EXPECT_FALSE(attribute->properties().assignable);
  EXPECT_FALSE(attribute->properties().interpolable);
  attribute->set_value(1, false);
  // Taken before the growth to 1000 elements, so that comparing addresses afterwards shows whether
  // the stored value moved. Storage that reallocates as one block would fail here even if its
  // values were right.
  const bool& reference = attribute->value(0);
  manager.resize(1000);
  EXPECT_TRUE(attribute->value(0));
  EXPECT_FALSE(attribute->value(1));
  EXPECT_TRUE(attribute->value(999));
  EXPECT_EQ(&reference, &attribute->value(0)) << "growth must keep value references";
}

TEST(AttributeManagerTest, NamesMayRepeatUnderDistinctIds) {
  AttributeManager manager;
  const uuid first;
  const uuid second;
  manager.create_attribute<bool>(first, "talvo_active", true);
  manager.create_attribute<bool>(second, "talvo_active", false);
  // Each default-constructed uuid is a new identifier, so this third attribute cannot collide with
  // the first two.
  manager.create_attribute<std::optional<double>>(uuid{}, "improvement simulator metric",
                                                  std::nullopt);
  // ElementsAre also checks the order, so names must come back in creation order with repeats
  // kept.
  EXPECT_THAT(manager.attribute_names(),
              ElementsAre("talvo_active", "talvo_active", "improvement simulator metric"));
  manager.delete_attribute(first);
  EXPECT_FALSE(manager.attribute_exists(first));
  EXPECT_TRUE(manager.attribute_exists(second));
  EXPECT_EQ(manager.find_attribute_base(first), nullptr);
}

TEST(AttributeManagerTest, MissingOrMistypedAttributeThrowsTheExactMessage) {
  AttributeManager manager;
  const uuid id;
  // The text is compared in full, including the two spaces before the quoted id, so any rewording
  // in the manager has to be made here too.
  const std::string expected =
      "[AttributeManager::find_attribute] Could not find attribute with id :  '" + id.string() +
      "'. You have to create an attribute before using it. See create_attribute method and "
      "derived classes of ReadOnlyAttribute.";
  EXPECT_THAT([&] { manager.find_attribute<bool>(id); },
              ThrowsMessage<KesmarBasicException>(StrEq(expected)));
  // The id now exists but holds doubles. Asking for it as bool must give the same message as an
  // absent id.
  manager.create_attribute<double>(id, "values", 0.);
  EXPECT_THAT([&] { manager.find_attribute<bool>(id); },
              ThrowsMessage<KesmarBasicException>(StrEq(expected)));
  // ThrowsMessage looks at the text alone, so the type and payload need a catch. The check just
  // above already fails if nothing is thrown, which this block would not notice.
  try {
    manager.find_attribute<bool>(id);
  } catch (const KesmarBasicException& exception) {
    EXPECT_EQ(exception.type(), ExceptionType::data);
    EXPECT_EQ(std::any_cast<std::nullptr_t>(exception.data()), nullptr);
  }
}

TEST(AttributeManagerTest, DuplicateIdIsRefused) {
  AttributeManager manager;
  const uuid id;
  manager.create_attribute<int>(id, "a", 1);
  EXPECT_THAT([&] { manager.create_attribute<int>(id, "b", 2); },
              ThrowsMessage<KesmarBasicException>(
                  StrEq("[AttributeManager::create_attribute] Attribute with id '" + id.string() +
                        "' already exists")));
  // The failed creation must leave the first attribute as the sole entry.
  EXPECT_EQ(manager.nb_attributes(), 1u);
}

TEST(AttributeManagerTest, DeletedAttributeStaysAliveForItsHolders) {
  AttributeManager manager;
  manager.resize(2);
  const uuid id;
  manager.create_attribute<int>(id, "kept", 7);
  const auto holder = manager.find_attribute<int>(id);
  // The manager drops its share while the holder keeps the attribute alive. The later resize must
  // not disturb the two values it had at that point.
  manager.delete_attribute(id);
  manager.resize(5);
  holder->set_value(1, 3);
  EXPECT_EQ(holder->value(0), 7);
  EXPECT_EQ(holder->value(1), 3);
}

// Four attributes, one per combination of the two properties: assignment and interpolation
// must touch exactly those that ask for them.
TEST(AttributeManagerTest, AssignmentAndInterpolationFollowTheProperties) {
  AttributeManager manager;
  manager.resize(4);
  struct Case {
    uuid id;
    AttributeProperties properties;
  };
  // The first flag is assignable and the second interpolable.
  const Case cases[] = {{uuid{}, {false, false}},
                        {uuid{}, {true, false}},
                        {uuid{}, {false, true}},
                        {uuid{}, {true, true}}};
  EXPECT_FALSE(manager.has_assignable_attributes());
  EXPECT_FALSE(manager.has_interpolable_attributes());
  for (const Case& c : cases) {
    manager.create_attribute<double>(c.id, "value", -1., c.properties);
    const auto attribute = manager.find_attribute<double>(c.id);
    attribute->set_value(0, 10.);
    attribute->set_value(1, 20.);
  }
  EXPECT_TRUE(manager.has_assignable_attributes());
  EXPECT_TRUE(manager.has_interpolable_attributes());

  // Elements 2 and 3 still hold the default -1, so an attribute that should be left alone is
  // recognised by it. Copying element 0 gives 10, and interpolation gives 0.25 * 10 + 0.75 * 20 =
  // 17.5, which doubles hold exactly.
  manager.assign_attribute_value(0, 2);
  manager.interpolate_attribute_value({{0, 1}, {0.25, 0.75}}, 3);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "assignable " << c.properties.assignable << " interpolable "
                                    << c.properties.interpolable);
    const auto attribute = manager.find_attribute<double>(c.id);
    EXPECT_EQ(attribute->value(2), c.properties.assignable ? 10. : -1.);
    EXPECT_EQ(attribute->value(3), c.properties.interpolable ? 17.5 : -1.);
  }
}

TEST(AttributeManagerTest, InterpolationOfNonNumericTypesTakesTheHeaviestValue) {
  AttributeManager manager;
  manager.resize(4);
  const uuid flag;
  const uuid integer;
  const uuid point;
  manager.create_attribute<bool>(flag, "flag", false, {false, true});
  manager.create_attribute<int>(integer, "integer", 0, {false, true});
  manager.create_attribute<Point<3>>(point, "point", Point<3>{}, {false, true});
  manager.find_attribute<bool>(flag)->set_value(1, true);
  manager.find_attribute<int>(integer)->set_value(0, 1);
  manager.find_attribute<int>(integer)->set_value(1, 2);
  manager.find_attribute<Point<3>>(point)->set_value(1, Point<3>{{4, 8, 0}});
  // The flag follows element 1, which weighs 0.8. The integer is 0.2 * 1 + 0.8 * 2 = 1.8, and the
  // point is blended per coordinate: 0.8 * (4, 8, 0) plus 0.2 of the default point.
  manager.interpolate_attribute_value({{0, 1}, {0.2, 0.8}}, 3);
  EXPECT_TRUE(manager.find_attribute<bool>(flag)->value(3));
  EXPECT_EQ(manager.find_attribute<int>(integer)->value(3), 2);  // 1.8 rounded
  EXPECT_EQ(manager.find_attribute<Point<3>>(point)->value(3), (Point<3>{{3.2, 6.4, 0}}));
}

TEST(AttributeManagerTest, CompactionMovesKeptValuesToTheirNewIndices) {
  AttributeManager manager;
  manager.resize(5);
  const uuid id;
  manager.create_attribute<int>(id, "index", -1);
  const auto attribute = manager.find_attribute<int>(id);
  for (index_t element = 0; element < 5; ++element) {
    attribute->set_value(element, static_cast<int>(element));
  }
  // Entry i is the new index of old element i, and NO_ID drops it. Old elements 1, 3 and 4 become
  // 0, 1 and 2.
  manager.compact({NO_ID, 0, NO_ID, 1, 2});
  EXPECT_EQ(manager.nb_elements(), 3u);
  EXPECT_EQ(attribute->value(0), 1);
  EXPECT_EQ(attribute->value(1), 3);
  EXPECT_EQ(attribute->value(2), 4);
  // Index 3 held a value before the compaction, so growing again must reset it rather than expose
  // what was left there.
  manager.resize(4);
  EXPECT_EQ(attribute->value(3), -1) << "elements created after a compaction start at default";
}

// Kept values move in runs of consecutive indices, block by block across the chunks of the
// storage: long runs, single values and gaps at every chunk boundary, for a value type that
// owns memory (whose moved-from values must not be read) and for flags.
template <typename T>
void expect_compaction_matches_a_plain_copy(T (*value_of)(index_t)) {
  constexpr index_t nb = 3000;
  AttributeManager manager;
  manager.resize(nb);
  const uuid id;
  manager.create_attribute<T>(id, "value", T{});
  const auto attribute = manager.find_attribute<T>(id);
  for (index_t element = 0; element < nb; ++element) {
    attribute->set_value(element, value_of(element));
  }
  std::vector<index_t> old_to_new(nb, NO_ID);
  std::vector<T> expected;
  for (index_t element = 0; element < nb; ++element) {
    // A kept prefix, then gaps of one, runs of every length up to 600, single kept values.
    const bool deleted = element >= 40 && (element % 601 == 0 || element % 613 == 1 ||
                                           (element > 2500 && element % 2 == 0));
    // The new index is the number of elements kept so far, which keeps the order. Element 601 is
    // the first one dropped, so 602 becomes 601.
    if (!deleted) {
      old_to_new[element] = static_cast<index_t>(expected.size());
      expected.push_back(value_of(element));
    }
  }
  manager.compact(old_to_new);
  // An assertion, because the loop below reads as many attribute values as the expected vector
  // has.
  ASSERT_EQ(manager.nb_elements(), expected.size());
  for (index_t element = 0; element < expected.size(); ++element) {
    ASSERT_EQ(attribute->value(element), expected[element]) << element;
  }
}

TEST(AttributeManagerTest, CompactionMovesRunsAcrossStorageChunks) {
  expect_compaction_matches_a_plain_copy<std::string>([](index_t element) {
    // Lengths cycle from 20 to 26 and letters from a to z, so neighbours differ in both and a
    // value shifted by one element shows up.
    return std::string(20 + element % 7, static_cast<char>('a' + element % 26));
  });
  expect_compaction_matches_a_plain_copy<bool>([](index_t element) { return element % 3 == 0; });
}

}  // namespace
}  // namespace talvo
