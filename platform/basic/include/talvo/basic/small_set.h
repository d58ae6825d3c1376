// An insertion-ordered set without repeats, stored inline up to N elements. Linear search: it is
// meant for the handful of replacements an element gets between two cleans.
#pragma once

#include <algorithm>
#include <cstddef>
#include <initializer_list>

#include <absl/container/inlined_vector.h>

namespace talvo {

template <typename T, std::size_t N>
class SmallSet {
 public:
  using value_type = T;
  using const_iterator = typename absl::InlinedVector<T, N>::const_iterator;
  using iterator = const_iterator;

  SmallSet() = default;
  SmallSet(std::initializer_list<T> values) {
    for (const T& value : values) {
      insert(value);
    }
  }

  // Appends `value` unless it is already present; returns whether it was appended.
  bool insert(const T& value) {
    if (contains(value)) {
      return false;
    }
    values_.push_back(value);
    return true;
  }
  // Removes `value`, keeping the order of the others; returns whether it was present.
  bool erase(const T& value) {
    const auto it = std::find(values_.begin(), values_.end(), value);
    if (it == values_.end()) {
      return false;
    }
    values_.erase(it);
    return true;
  }
  bool contains(const T& value) const {
    return std::find(values_.begin(), values_.end(), value) != values_.end();
  }

  std::size_t size() const { return values_.size(); }
  bool empty() const { return values_.empty(); }
  void clear() { values_.clear(); }
  const_iterator begin() const { return values_.begin(); }
  const_iterator end() const { return values_.end(); }
  const T& operator[](std::size_t i) const { return values_[i]; }
  const T& at(std::size_t i) const { return values_.at(i); }

  friend bool operator==(const SmallSet& a, const SmallSet& b) { return a.values_ == b.values_; }
  friend bool operator!=(const SmallSet& a, const SmallSet& b) { return !(a == b); }

 private:
  absl::InlinedVector<T, N> values_;
};

}  // namespace talvo
