// The two loops of a patch cut that decide when to give up, kept apart so their stopping rules
// can be exercised on their own: the retry queue of the splits and collapses, and the step
// budget of the process stage.
#pragma once

#include <cstddef>
#include <deque>
#include <utility>

namespace talvo::internal {

enum class Attempt {
  progress,  // the item was handled and changed the mesh
  dropped,   // the item needs nothing (any more)
  refused    // the item cannot be handled now; it may be later
};

// Takes the items first in, first out; a refused item goes back to the end. Stops when every item
// left has been refused since the last progress (a whole round without a change, so retrying
// cannot help) and returns those items, in queue order.
template <typename Item, typename Try>
std::deque<Item> retry_until_no_progress(std::deque<Item> queue, Try&& try_item) {
  std::size_t refusals = 0;
  while (!queue.empty() && refusals < queue.size()) {
    Item item = std::move(queue.front());
    queue.pop_front();
    switch (try_item(item)) {
      case Attempt::progress:
        refusals = 0;
        break;
      case Attempt::dropped:
        break;
      case Attempt::refused:
        ++refusals;
        queue.push_back(std::move(item));
        break;
    }
  }
  return queue;
}

// Runs `step` until `done()`, at most `limit` times. True when done: being done is tested
// before the budget, so a run that finishes on its last allowed step succeeds.
template <typename Done, typename Step>
bool run_within_steps(std::size_t limit, Done&& done, Step&& step) {
  for (std::size_t steps = 0;; ++steps) {
    if (done()) {
      return true;
    }
    if (steps == limit) {
      return false;
    }
    step();
  }
}

}  // namespace talvo::internal
