/*
 * Exercises FrontCycle, a list of vertex indices read as closed, with an id and a cursor that
 * steps round it. Reads relative to the cursor wrap past either end, while explicit positions and
 * ranges are checked against the size and throw. Insertions and removals put the cursor back to 0
 * and keep the id, whereas a part extracted or split off gets a new one. A vertex met twice is a
 * tie: split_cycle cuts one loop there, and generate_simple_cycles goes on until the cycles are
 * free of repeats.
 */
#include "talvo/cutter_solid/front_cycle.h"

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "talvo/cutter_solid/cutter_solid_exception.h"

namespace talvo {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Vertex names of the pictured cycles: a b c d e.
constexpr index_t a = 10;
constexpr index_t b = 11;
constexpr index_t c = 12;
constexpr index_t d = 13;
constexpr index_t e = 14;

// Copies the vertices so that ElementsAre can match them; both vertices() calls must range over
// the same storage for the iterator pair to be valid.
std::vector<index_t> elements(const FrontCycle& cycle) {
  return {cycle.vertices().begin(), cycle.vertices().end()};
}

// Runs `call` and checks it throws the family exception with `message` and `type`.
template <typename Call>
void expect_cutter_error(Call call, const std::string& message, ExceptionType type) {
  try {
    // A call that returns normally is recorded as a non-fatal failure, so the checks after it
    // still run. An exception outside the family type isn't caught here and leaves the helper.
    call();
    ADD_FAILURE() << "no exception, expected: " << message;
  } catch (const TalvoCommonCutterSolidException& error) {
    EXPECT_EQ(error.what(), message);
    EXPECT_EQ(error.type(), type);
  }
}

// Reaches the position by calling increment() `cursor` times, so a cursor equal to the size would
// wrap to 0, and an empty list with a non-zero cursor would throw.
FrontCycle cycle_at(std::vector<index_t> vertices, index_t cursor) {
  FrontCycle cycle{std::move(vertices)};
  for (index_t i = 0; i < cursor; ++i) {
    cycle.increment();
  }
  return cycle;
}

TEST(FrontCycle, CursorNeighboursWrapAround) {
  struct Case {
    index_t cursor;
    index_t vertex0, vertex1, next, previous;
  };
  // next() is the vertex after vertex1(), two steps past the cursor. From cursor 3 of 5, vertex1
  // is position 4 (e) and next wraps to position 0 (a); from cursor 4, vertex1 already wraps.
  for (const Case& test : {Case{0, a, b, c, e}, Case{3, d, e, a, c}, Case{4, e, a, b, d}}) {
    SCOPED_TRACE(test.cursor);
    const FrontCycle cycle = cycle_at({a, b, c, d, e}, test.cursor);
    EXPECT_EQ(cycle.current(), test.cursor);
    EXPECT_EQ(cycle.vertex0(), test.vertex0);
    EXPECT_EQ(cycle.vertex1(), test.vertex1);
    EXPECT_EQ(cycle.next(), test.next);
    EXPECT_EQ(cycle.previous(), test.previous);
  }
  FrontCycle cycle = cycle_at({a, b, c}, 2);
  cycle.increment();
  EXPECT_EQ(cycle.current(), 0u);
  // With a single vertex, each neighbour wraps back onto that vertex instead of failing.
  const FrontCycle single{{a}};
  EXPECT_EQ(single.vertex1(), a);
  EXPECT_EQ(single.previous(), a);
}

TEST(FrontCycle, OutOfRangePositionsThrow) {
  const FrontCycle cycle{{a, b, c, d, e}};
  expect_cutter_error([&] { cycle.vertex_at_position(5); },
                      "[FrontCycle::vertex_at_position] Requesting position 5: out of range (5)",
                      ExceptionType::data);
  // An empty cycle has no size to wrap by, so the relative reads and increment() all report
  // position 0 as out of range.
  const std::string empty_error =
      "[FrontCycle::vertex_at_position] Requesting position 0: out of range (0)";
  FrontCycle empty{{}};
  expect_cutter_error([&] { empty.vertex0(); }, empty_error, ExceptionType::data);
  expect_cutter_error([&] { empty.vertex1(); }, empty_error, ExceptionType::data);
  expect_cutter_error([&] { empty.next(); }, empty_error, ExceptionType::data);
  expect_cutter_error([&] { empty.previous(); }, empty_error, ExceptionType::data);
  expect_cutter_error([&] { empty.increment(); }, empty_error, ExceptionType::data);
  // The failed increment leaves the cursor where it was.
  EXPECT_EQ(empty.current(), 0u);

  FrontCycle erased{{a, b}};
  erased.erase_range(0, 2);
  expect_cutter_error([&] { erased.increment(); }, empty_error, ExceptionType::data);
  expect_cutter_error([&] { erased.erase_range(0, 1); },
                      "[FrontCycle::erase_range] Range [0, 1) out of range (0)",
                      ExceptionType::data);
  // Both bounds lie within the 5 vertices; the range is refused because its begin is past its end.
  expect_cutter_error([&] { cycle.extract_range(3, 2); },
                      "[FrontCycle::extract_range] Range [3, 2) out of range (5)",
                      ExceptionType::data);
}

TEST(FrontCycle, InsertionsFollowFirstOccurrenceOrFallBackToTheEnds) {
  FrontCycle cycle{{a, b, a}};
  cycle.insert_before(a, c);
  EXPECT_THAT(elements(cycle), ElementsAre(c, a, b, a));
  cycle.insert_after(a, d);
  EXPECT_THAT(elements(cycle), ElementsAre(c, a, d, b, a));
  // 99 is absent, so insert_before appends at the end, and insert_after below puts its vertex at
  // the front.
  cycle.insert_before(99, e);
  EXPECT_THAT(elements(cycle), ElementsAre(c, a, d, b, a, e));
  cycle.insert_after(99, b);
  EXPECT_THAT(elements(cycle), ElementsAre(b, c, a, d, b, a, e));
  EXPECT_EQ(cycle.position_in_cycle(a), 2u);
  EXPECT_EQ(cycle.position_in_cycle(99), std::nullopt);
  EXPECT_TRUE(cycle.is_in_cycle(e));
  EXPECT_FALSE(cycle.is_in_cycle(99));
}

TEST(FrontCycle, EveryChangeResetsTheCursor) {
  struct Change {
    const char* name;
    void (*apply)(FrontCycle&);
  };
  // Edits that change nothing, such as the empty range and the absent vertex, must reset the
  // cursor too.
  const Change changes[] = {
      {"insert_before", [](FrontCycle& cycle) { cycle.insert_before(b, e); }},
      {"insert_after", [](FrontCycle& cycle) { cycle.insert_after(b, e); }},
      {"erase_range(0, 0)", [](FrontCycle& cycle) { cycle.erase_range(0, 0); }},
      {"remove_vertex", [](FrontCycle& cycle) { cycle.remove_vertex(c); }},
      {"remove_vertex absent", [](FrontCycle& cycle) { cycle.remove_vertex(99); }},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.name);
    // Starting from cursor 2 makes the reset visible.
    FrontCycle cycle = cycle_at({a, b, c, d}, 2);
    change.apply(cycle);
    EXPECT_EQ(cycle.current(), 0u);
  }
}

TEST(FrontCycle, RangesAndRemoval) {
  FrontCycle cycle{{a, b, c, b, d}};
  // The end is exclusive: [1, 4) takes positions 1 to 3. The source keeps its vertices, as
  // extraction only copies.
  const FrontCycle middle = cycle.extract_range(1, 4);
  EXPECT_THAT(elements(middle), ElementsAre(b, c, b));
  EXPECT_NE(middle.id(), cycle.id());
  EXPECT_THAT(elements(cycle), ElementsAre(a, b, c, b, d));
  EXPECT_THAT(elements(cycle.extract_range(2, 2)), IsEmpty());

  // Unlike an extracted range, a plain copy shares the id, which later edits of the original leave
  // unchanged.
  const FrontCycle copy = cycle;
  EXPECT_EQ(copy.id(), cycle.id());

  cycle.remove_vertex(b);
  EXPECT_THAT(elements(cycle), ElementsAre(a, c, d));
  cycle.erase_range(1, 3);
  EXPECT_THAT(elements(cycle), ElementsAre(a));
  EXPECT_EQ(cycle.id(), copy.id());
}

TEST(FrontCycle, TieVertexIsTheFirstRepeatMet) {
  // a comes first in the list, but the scan meets the second b at position 3 before the second a
  // at position 4.
  EXPECT_EQ(FrontCycle({a, b, c, b, a}).tie_vertex(), b);
  EXPECT_EQ(FrontCycle({a, b, c}).tie_vertex(), std::nullopt);
  EXPECT_EQ(FrontCycle({}).tie_vertex(), std::nullopt);
}

TEST(FrontCycle, SplitCycleCutsTheFirstLoop) {
  FrontCycle cycle{{a, b, c, a, d, e}};
  const uuid id = cycle.id();
  // The loop runs from the first a up to, but not including, the second: positions 0 to 2 move
  // out, and the second a stays to open the remainder.
  const FrontCycle loop = cycle.split_cycle(a);
  EXPECT_THAT(elements(loop), ElementsAre(a, b, c));
  EXPECT_THAT(elements(cycle), ElementsAre(a, d, e));
  EXPECT_EQ(cycle.id(), id);
  EXPECT_NE(loop.id(), id);
  EXPECT_EQ(loop.current(), 0u);

  FrontCycle triple{{a, b, a, c, a}};
  // Just one loop is cut per call, so with three occurrences the remainder still has a tie at a.
  EXPECT_THAT(elements(triple.split_cycle(a)), ElementsAre(a, b));
  EXPECT_THAT(elements(triple), ElementsAre(a, c, a));

  FrontCycle once = cycle_at({a, b, c}, 1);
  // The occurrences are checked before anything is touched, so both the vertices and the cursor
  // survive the throw.
  expect_cutter_error([&] { once.split_cycle(a); },
                      "[split_cycle] Tie vertex not present in at least two occcurrences",
                      ExceptionType::internal);
  EXPECT_THAT(elements(once), ElementsAre(a, b, c));
  EXPECT_EQ(once.current(), 1u);
}

TEST(FrontCycle, SimpleCyclesRemainderFirstShortLoopsDropped) {
  const FrontCycle cycle{{a, b, c, a, d, e}};
  const std::vector<FrontCycle> simple = cycle.generate_simple_cycles();
  // The remainder keeps the source's id and comes first; the loop split off follows with its own
  // id.
  ASSERT_EQ(simple.size(), 2u);
  EXPECT_THAT(elements(simple[0]), ElementsAre(a, d, e));
  EXPECT_EQ(simple[0].id(), cycle.id());
  EXPECT_THAT(elements(simple[1]), ElementsAre(a, b, c));
  EXPECT_NE(simple[1].id(), cycle.id());

  const std::vector<FrontCycle> short_loop = FrontCycle({a, b, a, c, d}).generate_simple_cycles();
  // The loop (a b) has two vertices, too few for a cycle, and is dropped. The same limit empties
  // the result for {a, b} below.
  ASSERT_EQ(short_loop.size(), 1u);
  EXPECT_THAT(elements(short_loop[0]), ElementsAre(a, c, d));

  const FrontCycle plain{{a, b, c, d}};
  const std::vector<FrontCycle> same = plain.generate_simple_cycles();
  ASSERT_EQ(same.size(), 1u);
  EXPECT_THAT(elements(same[0]), ElementsAre(a, b, c, d));
  EXPECT_EQ(same[0].id(), plain.id());
  EXPECT_THAT(FrontCycle({a, b}).generate_simple_cycles(), IsEmpty());

  // Nested ties: (a b c b d a e d) loses the loop (b c), then splits into (a e d) and (a b d).
  const std::vector<FrontCycle> nested =
      FrontCycle({a, b, c, b, d, a, e, d}).generate_simple_cycles();
  // Once (b c) is gone, a b d a e d remains, where a repeats at position 3, before d at position
  // 5, so the second cut is made at a.
  ASSERT_EQ(nested.size(), 2u);
  EXPECT_THAT(elements(nested[0]), ElementsAre(a, e, d));
  EXPECT_THAT(elements(nested[1]), ElementsAre(a, b, d));
}

}  // namespace
}  // namespace talvo
