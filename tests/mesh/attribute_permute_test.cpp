// Moving attribute values with their elements (permute), making room ahead of growth (reserve),
// and the cached answers to "is any attribute assignable / interpolable?".
#include <absl/strings/str_cat.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <numeric>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "talvo/basic/exception.h"
#include "talvo/basic/uuid.h"
#include "talvo/mesh/attribute_manager.h"

namespace talvo {
namespace {

// Values that tell which element they were written for; default values are never among them.
double real_of(index_t element) { return 0.5 + element; }
index_t index_of(index_t element) { return 2 * element + 7; }
// A bool can carry no more than the parity of its element, so exchanging two even elements goes
// unnoticed here. The other value types catch such a swap.
bool flag_of(index_t element) { return element % 2 == 1; }
std::string text_of(index_t element) { return absl::StrCat("element ", element); }
// Elements 0, 3, 6 and so on hold an empty optional, the others a quarter of their index, such as
// 1.0 for element 4. The attribute's default is an engaged -2, so a written nullopt can still be
// told from a slot that was never written.
std::optional<double> maybe_of(index_t element) {
  return element % 3 == 0 ? std::nullopt : std::optional<double>{element * 0.25};
}

// One attribute per value type, some with properties, all filled from the element indices.
struct ValuedManager {
  // The manager is sized before the attributes are created, so each attribute must start with
  // nb_elements slots for the loop to write into. The ids are declared after the manager but are
  // already built when this body runs.
  explicit ValuedManager(index_t nb_elements) {
    manager.resize(nb_elements);
    manager.create_attribute<double>(real, "real", -1., {true, true});
    manager.create_attribute<index_t>(index, "index", NO_ID, {true, false});
    manager.create_attribute<bool>(flag, "flag", false);
    manager.create_attribute<std::string>(text, "text", "none", {false, true});
    manager.create_attribute<std::optional<double>>(maybe, "maybe", std::optional<double>{-2.});
    for (index_t element = 0; element < nb_elements; ++element) {
      manager.find_attribute<double>(real)->set_value(element, real_of(element));
      manager.find_attribute<index_t>(index)->set_value(element, index_of(element));
      manager.find_attribute<bool>(flag)->set_value(element, flag_of(element));
      manager.find_attribute<std::string>(text)->set_value(element, text_of(element));
      manager.find_attribute<std::optional<double>>(maybe)->set_value(element, maybe_of(element));
    }
  }

  // The value written for element `old` sits at old_to_new[old], for every attribute.
  void expect_moved(const std::vector<index_t>& old_to_new) const {
    // A map shorter than the manager is allowed, and then just the leading elements are checked;
    // the reserve test uses this with identity(4) on ten elements. A failed ASSERT leaves this
    // function but not the calling test.
    ASSERT_LE(old_to_new.size(), manager.nb_elements());
    for (index_t old = 0; old < old_to_new.size(); ++old) {
      SCOPED_TRACE(absl::StrCat("old element ", old));
      const index_t now = old_to_new[old];
      EXPECT_EQ(manager.find_attribute<double>(real)->value(now), real_of(old));
      EXPECT_EQ(manager.find_attribute<index_t>(index)->value(now), index_of(old));
      EXPECT_EQ(manager.find_attribute<bool>(flag)->value(now), flag_of(old));
      EXPECT_EQ(manager.find_attribute<std::string>(text)->value(now), text_of(old));
      EXPECT_EQ(manager.find_attribute<std::optional<double>>(maybe)->value(now), maybe_of(old));
    }
  }
  // Elements from `first` on hold the default values.
  void expect_defaults_from(index_t first) const {
    // If first equals or exceeds the element count, the loop has nothing to check and the call
    // passes, so callers must grow the manager beforehand.
    for (index_t element = first; element < manager.nb_elements(); ++element) {
      SCOPED_TRACE(absl::StrCat("element ", element));
      EXPECT_EQ(manager.find_attribute<double>(real)->value(element), -1.);
      EXPECT_EQ(manager.find_attribute<index_t>(index)->value(element), NO_ID);
      EXPECT_FALSE(manager.find_attribute<bool>(flag)->value(element));
      EXPECT_EQ(manager.find_attribute<std::string>(text)->value(element), "none");
      EXPECT_EQ(manager.find_attribute<std::optional<double>>(maybe)->value(element),
                std::optional<double>{-2.});
    }
  }

  AttributeManager manager;
  // Each id is default constructed and must be distinct from the others, since creating an
  // attribute under an id already in use throws.
  uuid real;
  uuid index;
  uuid flag;
  uuid text;
  uuid maybe;
};

std::vector<index_t> identity(index_t size) {
  std::vector<index_t> order(size);
  std::iota(order.begin(), order.end(), index_t{0});
  return order;
}

std::vector<index_t> reversed(index_t size) {
  std::vector<index_t> order = identity(size);
  std::reverse(order.begin(), order.end());
  return order;
}

// The engine is seeded with a constant, so a failing order can be reproduced by running again.
// std::shuffle may give another order with another standard library, so expectations are computed
// from the returned vector and not written out.
std::vector<index_t> shuffled(index_t size) {
  std::vector<index_t> order = identity(size);
  std::shuffle(order.begin(), order.end(), std::mt19937{5});
  return order;
}

// 0 -> 1 -> 2 -> ... -> size - 1 -> 0: every value moves, none by much.
std::vector<index_t> rotated(index_t size) {
  std::vector<index_t> order(size);
  for (index_t element = 0; element < size; ++element) {
    // The modulo closes the cycle: with 5 elements, 3 goes to 4 and 4 goes to 0. With a single
    // element the result is {0}, the same as the identity.
    order[element] = (element + 1) % size;
  }
  return order;
}

// A plain function pointer is enough because the permutation makers are free functions that take
// the size alone. The description ends up in the failure trace.
struct PermutationCase {
  const char* description;
  std::vector<index_t> (*make)(index_t);
};

// 5 elements leave most of the first growth room unused; 300 fill past it.
TEST(AttributePermuteTest, MovesEveryValueOfEveryTypeAndKeepsTheGrowthRoomDefault) {
  const std::vector<PermutationCase> permutations{
      {"identity", identity}, {"reversed", reversed}, {"shuffled", shuffled}, {"rotated", rotated}};
  for (const index_t nb_elements : {index_t{1}, index_t{5}, index_t{300}}) {
    for (const PermutationCase& permutation : permutations) {
      SCOPED_TRACE(absl::StrCat(permutation.description, " over ", nb_elements, " elements"));
      // A new manager is built for each combination, because permute and the later resize change
      // it and expect_moved assumes values still in their original places before the single
      // permutation.
      ValuedManager valued{nb_elements};
      const std::vector<index_t> old_to_new = permutation.make(nb_elements);
      valued.manager.permute(old_to_new);
      EXPECT_EQ(valued.manager.nb_elements(), nb_elements);
      valued.expect_moved(old_to_new);
      // Growing afterwards exposes the default values, never a moved one.
      valued.manager.resize(nb_elements + 70);
      valued.expect_defaults_from(nb_elements);
    }
  }
}

TEST(AttributePermuteTest, TwoPermutationsComposeAndADeletedAttributeIsLeftAlone) {
  const index_t nb_elements = 40;
  ValuedManager valued{nb_elements};
  // This shared pointer keeps the first real attribute alive after its deletion. The id is then
  // reused for a new attribute, so lookups by valued.real reach the new one while detached is the
  // sole way to the old one.
  const std::shared_ptr<VariableAttribute<double>> detached =
      valued.manager.find_attribute<double>(valued.real);
  valued.manager.delete_attribute(valued.real);
  valued.manager.create_attribute<double>(valued.real, "real again", -1.);
  // The new attribute starts out at -1 everywhere. It is filled with the same values as the old
  // one so that expect_moved, which looks it up by id, still applies.
  for (index_t element = 0; element < nb_elements; ++element) {
    valued.manager.find_attribute<double>(valued.real)->set_value(element, real_of(element));
  }

  const std::vector<index_t> first = shuffled(nb_elements);
  const std::vector<index_t> second = rotated(nb_elements);
  valued.manager.permute(first);
  valued.manager.permute(second);
  std::vector<index_t> both(nb_elements);
  for (index_t element = 0; element < nb_elements; ++element) {
    // After the first permutation the value of an element sits at first[element], and the second
    // moves it on from there. If first sends 4 to 39, the rotation over 40 elements sends 39 to 0,
    // so both[4] is 0. Swapping the two lookups would describe the opposite order of calls.
    both[element] = second[first[element]];
  }
  valued.expect_moved(both);
  for (index_t element = 0; element < nb_elements; ++element) {
    EXPECT_EQ(detached->value(element), real_of(element)) << "the detached attribute moved";
  }
}

TEST(AttributeReserveTest, KeepsValuesAndReferencesAndLaterGrowthShowsDefaults) {
  const index_t nb_elements = 10;
  ValuedManager valued{nb_elements};
  // The address of a string inside the storage is kept across all the reserve calls. A reserve
  // that moved its strings into new memory would fail the comparison below, even with equal text.
  const std::string& reference = valued.manager.find_attribute<std::string>(valued.text)->value(3);
  // The four requests are zero, below the current size, equal to it and far above it. None may
  // change nb_elements or a value; in particular a request of 5 must not shrink the ten elements.
  for (const index_t room : {index_t{0}, index_t{5}, index_t{10}, index_t{1000}}) {
    SCOPED_TRACE(absl::StrCat("reserve(", room, ")"));
    valued.manager.reserve(room);
    EXPECT_EQ(valued.manager.nb_elements(), nb_elements);
    valued.expect_moved(identity(nb_elements));
  }
  EXPECT_EQ(&reference, &valued.manager.find_attribute<std::string>(valued.text)->value(3));

  // An attribute created after the reservation grows in step with the others.
  const uuid late;
  valued.manager.create_attribute<index_t>(late, "late", 42);
  valued.manager.resize(900);
  valued.expect_defaults_from(nb_elements);
  const auto late_values = valued.manager.find_attribute<index_t>(late);
  // expect_defaults_from knows nothing of the late attribute, so it is checked here. Its whole
  // range is expected to be 42, since nothing was written to it.
  for (index_t element = 0; element < 900; ++element) {
    EXPECT_EQ(late_values->value(element), 42u) << element;
  }
  // Shrinking below the reservation and growing again shows defaults, not the old values.
  valued.manager.resize(4);
  // Values for elements 4 to 9 were written before the shrink to 4. Reserving between the shrink
  // and the regrowth must not let them reappear, so those slots have to be reset somewhere along
  // the way.
  valued.manager.reserve(50);
  valued.manager.resize(nb_elements);
  valued.expect_moved(identity(4));
  valued.expect_defaults_from(4);
}

// ---- Cached property answers ----

// A manager and the attributes a scripted sequence works on; `held` keeps attributes alive after
// their deletion from the manager.
struct PropertyScript {
  AttributeManager manager;
  // The ids exist before the attributes do, so a step can name one by position, and an id can be
  // used again after its attribute is deleted.
  std::vector<uuid> ids{uuid{}, uuid{}, uuid{}};
  std::vector<std::shared_ptr<AttributeBase>> held;

  // The attribute is looked up and held right after creation, while the manager still has it. If
  // creation throws, held is left as it was.
  void create(std::size_t which, AttributeProperties properties) {
    manager.create_attribute<double>(ids[which], "value", 0., properties);
    held.push_back(manager.find_attribute_base(ids[which]));
  }
  // The search runs over held and not over the manager, so it also reaches deleted attributes. An
  // id that was recreated matches both the old and the new attribute; the script below makes no
  // set call after such a recreation.
  void set(std::size_t which, AttributeProperties properties) {
    for (const std::shared_ptr<AttributeBase>& attribute : held) {
      if (attribute->id() == ids[which]) {
        attribute->set_properties(properties);
      }
    }
  }
};

// The two flags are the answers expected after the step has been applied on top of all earlier
// ones, not the effect of the step alone.
struct PropertyStep {
  const char* description;
  std::function<void(PropertyScript&)> apply;
  bool assignable;
  bool interpolable;
};

// The members are in the order assignable, interpolable, as in the braces passed to
// create_attribute elsewhere.
constexpr AttributeProperties NONE{false, false};
constexpr AttributeProperties ASSIGNABLE{true, false};
constexpr AttributeProperties INTERPOLABLE{false, true};
constexpr AttributeProperties BOTH{true, true};

// The steps share one script, so their order matters: inserting or moving one changes the expected
// answers of those after it. Some mistakes show up late. Counting the repeated "set 0
// interpolable" twice would still answer true at that step, and would be noticed at "delete 0",
// where both answers must become false.
TEST(AttributePropertiesTest, CachedAnswersFollowCreationPropertyChangesAndDeletion) {
  const std::vector<PropertyStep> steps{
      {"nothing yet", [](PropertyScript&) {}, false, false},
      {"create 0 plain", [](PropertyScript& s) { s.create(0, NONE); }, false, false},
      {"create 1 assignable", [](PropertyScript& s) { s.create(1, ASSIGNABLE); }, true, false},
      {"set 0 interpolable", [](PropertyScript& s) { s.set(0, INTERPOLABLE); }, true, true},
      {"set 0 interpolable again", [](PropertyScript& s) { s.set(0, INTERPOLABLE); }, true, true},
      {"set 1 plain", [](PropertyScript& s) { s.set(1, NONE); }, false, true},
      {"create 2 with both", [](PropertyScript& s) { s.create(2, BOTH); }, true, true},
      {"a duplicate create throws and counts nothing",
       [](PropertyScript& s) {
         // The manager is called directly because a refused creation has nothing to hold. Both
         // answers are true already at this point, so a wrongly counted attribute would show after
         // "delete 2", where assignable must drop to false.
         EXPECT_THROW(s.manager.create_attribute<double>(s.ids[1], "again", 0., BOTH),
                      KesmarBasicException);
       },
       true, true},
      {"delete 2", [](PropertyScript& s) { s.manager.delete_attribute(s.ids[2]); }, false, true},
      {"the deleted 2 set to both counts for nobody",
       [](PropertyScript& s) { s.set(2, BOTH); }, false, true},
      {"delete 2 again does nothing",
       [](PropertyScript& s) { s.manager.delete_attribute(s.ids[2]); }, false, true},
      {"set 0 both", [](PropertyScript& s) { s.set(0, BOTH); }, true, true},
      {"delete 0", [](PropertyScript& s) { s.manager.delete_attribute(s.ids[0]); }, false, false},
      {"set 1 assignable", [](PropertyScript& s) { s.set(1, ASSIGNABLE); }, true, false},
      {"delete 1", [](PropertyScript& s) { s.manager.delete_attribute(s.ids[1]); }, false, false},
      {"recreate 0 under its old id as interpolable",
       [](PropertyScript& s) { s.create(0, INTERPOLABLE); }, false, true},
  };
  PropertyScript script;
  script.manager.resize(3);
  for (const PropertyStep& step : steps) {
    SCOPED_TRACE(step.description);
    step.apply(script);
    EXPECT_EQ(script.manager.has_assignable_attributes(), step.assignable);
    EXPECT_EQ(script.manager.has_interpolable_attributes(), step.interpolable);
  }
}

// The answers gate the copies: a value is assigned exactly when its attribute is assignable now.
TEST(AttributePropertiesTest, AssignmentFollowsThePropertiesSetAfterCreation) {
  AttributeManager manager;
  manager.resize(2);
  const uuid id;
  manager.create_attribute<double>(id, "value", 0.);
  const auto values = manager.find_attribute<double>(id);
  values->set_value(0, 5.);
  // No properties were passed at creation, so both are off and this assignment must leave element
  // 1 at 0. The same call is repeated after each property change, and its result depends on the
  // current properties alone.
  manager.assign_attribute_value(0, 1);
  EXPECT_EQ(values->value(1), 0.);
  values->set_properties(ASSIGNABLE);
  manager.assign_attribute_value(0, 1);
  EXPECT_EQ(values->value(1), 5.);
  values->set_properties(INTERPOLABLE);
  values->set_value(0, 8.);
  // The source is now 8 but the attribute is no longer assignable, so element 1 keeps the 5 from
  // the previous assignment.
  manager.assign_attribute_value(0, 1);
  EXPECT_EQ(values->value(1), 5.);
  // A single source with weight 0.5 gives 0.5 * 8 = 4. The weights are not normalised to a sum of
  // one, as that would give 8.
  manager.interpolate_attribute_value({{0}, {0.5}}, 1);
  EXPECT_EQ(values->value(1), 4.);
}

// A held attribute outlives its manager: changing its properties then touches nothing else.
TEST(AttributePropertiesTest, PropertiesOfAnAttributeWhoseManagerIsGoneStillChange) {
  // The pointer is declared outside the block so that the attribute survives the manager, which is
  // destroyed at the closing brace.
  std::shared_ptr<VariableAttribute<double>> survivor;
  {
    AttributeManager manager;
    const uuid id;
    manager.create_attribute<double>(id, "value", 0., BOTH);
    survivor = manager.find_attribute<double>(id);
  }
  // Going from BOTH to NONE changes both flags, so any bookkeeping tied to a property change is
  // exercised here and has to cope with the manager being gone.
  survivor->set_properties(NONE);
  EXPECT_FALSE(survivor->properties().assignable);
  EXPECT_FALSE(survivor->properties().interpolable);
}

}  // namespace
}  // namespace talvo
