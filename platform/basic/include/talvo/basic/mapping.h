// Replacement records: which new element replaced which old one. A `Mapping` pairs one new
// element with one old element (NO_ID: the new element has no predecessor); a `MultiMapping`
// pairs one new element with the old elements merged into it.
#pragma once

#include <initializer_list>
#include <tuple>
#include <utility>

#include <absl/container/inlined_vector.h>

namespace talvo {

template <typename T>
struct Mapping {
  Mapping() = default;
  Mapping(T new_elem, T old_elem) : new_element(std::move(new_elem)), old_element(std::move(old_elem)) {}

  friend bool operator==(const Mapping& a, const Mapping& b) {
    return a.new_element == b.new_element && a.old_element == b.old_element;
  }
  friend bool operator!=(const Mapping& a, const Mapping& b) { return !(a == b); }
  // Lexicographic on (new, old).
  friend bool operator<(const Mapping& a, const Mapping& b) {
    return std::tie(a.new_element, a.old_element) < std::tie(b.new_element, b.old_element);
  }
  template <typename H>
  friend H AbslHashValue(H h, const Mapping& m) {
    return H::combine(std::move(h), m.new_element, m.old_element);
  }

  T new_element{};
  T old_element{};
};

template <typename T>
struct MultiMapping {
  MultiMapping() = default;
  MultiMapping(T new_elem, absl::InlinedVector<T, 1> old_elems)
      : new_element(std::move(new_elem)), old_elements(std::move(old_elems)) {}
  MultiMapping(T new_elem, std::initializer_list<T> old_elems)
      : new_element(std::move(new_elem)), old_elements(old_elems) {}

  friend bool operator==(const MultiMapping& a, const MultiMapping& b) {
    return a.new_element == b.new_element && a.old_elements == b.old_elements;
  }
  friend bool operator!=(const MultiMapping& a, const MultiMapping& b) { return !(a == b); }
  template <typename H>
  friend H AbslHashValue(H h, const MultiMapping& m) {
    return H::combine(std::move(h), m.new_element, m.old_elements);
  }

  T new_element{};
  absl::InlinedVector<T, 1> old_elements;
};

}  // namespace talvo
