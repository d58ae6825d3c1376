// A vertex list compared and hashed as an unoriented cycle: two cycles are equal when one is a
// rotation of the other or of its reverse. Used as a hash-map key for small vertex lists.
#pragma once

#include <algorithm>
#include <cstddef>
#include <utility>

#include <absl/container/inlined_vector.h>

namespace talvo::detail {

template <typename Container>
class VertexCycle {
 public:
  explicit VertexCycle(Container vertices) : vertices_(std::move(vertices)) {}

  const Container& vertices() const { return vertices_; }

  friend bool operator==(const VertexCycle& a, const VertexCycle& b) {
    return a.is_rotation_of(b, false) || a.is_rotation_of(b, true);
  }
  friend bool operator!=(const VertexCycle& a, const VertexCycle& b) { return !(a == b); }

  // Order-free: the hash of the sorted vertices, so rotations and reversals collide on purpose.
  template <typename H>
  friend H AbslHashValue(H h, const VertexCycle& cycle) {
    absl::InlinedVector<typename Container::value_type, 8> sorted(cycle.vertices_.begin(),
                                                                  cycle.vertices_.end());
    std::sort(sorted.begin(), sorted.end());
    for (const auto& vertex : sorted) {
      h = H::combine(std::move(h), vertex);
    }
    return H::combine(std::move(h), sorted.size());
  }

 private:
  bool is_rotation_of(const VertexCycle& other, bool reversed) const {
    const std::size_t n = vertices_.size();
    if (n != other.vertices_.size()) {
      return false;
    }
    if (n == 0) {
      return true;
    }
    for (std::size_t shift = 0; shift < n; ++shift) {
      bool same = true;
      for (std::size_t i = 0; i < n && same; ++i) {
        const std::size_t j = reversed ? (shift + n - i) % n : (shift + i) % n;
        same = vertices_[i] == other.vertices_[j];
      }
      if (same) {
        return true;
      }
    }
    return false;
  }

  Container vertices_;
};

}  // namespace talvo::detail
