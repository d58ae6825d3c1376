/*
 * Checks that generated ids are unique, well formed and comparable, also when made concurrently,
 * and that exceptions carry their fields unchanged through copying and through a catch by base
 * reference.
 */
#include <any>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "talvo/basic/exception.h"
#include "talvo/basic/uuid.h"

namespace talvo {
namespace {

TEST(Uuid, FreshCanonicalAndCopyable) {
  const uuid first;
  const uuid second;
  EXPECT_NE(first, second);
  const uuid copy = first;
  EXPECT_EQ(copy, first);
  EXPECT_EQ(copy.string(), first.string());
  // The fixed 4 and the [89ab] digit are the version and variant marks of a random UUID; letters
  // must be lower case.
  EXPECT_TRUE(std::regex_match(
      first.string(), std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")))
      << first.string();
  EXPECT_TRUE(first < second || second < first);
}

TEST(Uuid, DistinctAcrossThreads) {
  // Sized before the threads start, so nothing reallocates and no lock is needed: thread t writes
  // only slots t * 200 to t * 200 + 199, for example 600 to 799 for t = 3.
  std::vector<std::string> ids(8 * 200);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&ids, t] {
      for (int i = 0; i < 200; ++i) {
        ids[t * 200 + i] = uuid{}.string();
      }
    });
  }
  for (auto& thread : threads) {
    thread.join();
  }
  // A single repeated id would leave the set smaller than the 1600 strings.
  EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), ids.size());
}

TEST(KesmarException, KeepsEveryFieldAndCopies) {
  const KesmarException error{std::any{2.5}, ExceptionType::internal, "Project", "Library",
                              "[Operation] went wrong"};
  const KesmarException copy = error;
  EXPECT_STREQ(copy.what(), "[Operation] went wrong");
  EXPECT_EQ(copy.type(), ExceptionType::internal);
  EXPECT_EQ(static_cast<int>(copy.type()), 1);
  EXPECT_EQ(copy.project(), "Project");
  EXPECT_EQ(copy.library(), "Library");
  EXPECT_EQ(std::any_cast<double>(copy.data()), 2.5);
  EXPECT_EQ(copy.extra(), 0u);
}

TEST(KesmarBasicException, NamesThePlatformAndHoldsNullptrWithoutData) {
  try {
    throw KesmarBasicException({}, "[Thing] missing");
  } catch (const KesmarException& error) {
    EXPECT_STREQ(error.what(), "[Thing] missing");
    EXPECT_EQ(error.type(), ExceptionType::data);
    EXPECT_EQ(error.project(), "Kesmar");
    EXPECT_EQ(error.library(), "Basic");
    // The cast throws on an empty std::any, so omitted data must be stored as a real nullptr.
    EXPECT_EQ(std::any_cast<std::nullptr_t>(error.data()), nullptr);
  }
}

}  // namespace
}  // namespace talvo
