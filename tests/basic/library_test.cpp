#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "talvo/basic/library.h"

namespace talvo {
namespace {

std::atomic<int> inner_runs{0};
std::atomic<int> outer_runs{0};

class InnerLibrary : public Library {
  void do_initialize() override { ++inner_runs; }
};

// Initialising the outer library registers and initialises the inner one from inside its own
// initialisation: the registry lock must not be held then.
class OuterLibrary : public Library {
  void do_initialize() override {
    ++outer_runs;
    Library::initialize<InnerLibrary>("Inner");
  }
};

TEST(Library, NestedInitialisationRunsEachLibraryOnceAcrossThreads) {
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([] { Library::initialize<OuterLibrary>("Outer"); });
  }
  for (auto& thread : threads) {
    thread.join();
  }
  Library::initialize<InnerLibrary>("Inner");
  EXPECT_EQ(outer_runs, 1);
  EXPECT_EQ(inner_runs, 1);

  std::lock_guard<std::mutex> guard{Singleton::lock()};
  auto* inner = dynamic_cast<Library*>(Singleton::instance(typeid(InnerLibrary)));
  ASSERT_NE(inner, nullptr);
  EXPECT_TRUE(inner->is_initialized());
  EXPECT_EQ(Singleton::instance(typeid(int)), nullptr);
}

}  // namespace
}  // namespace talvo
