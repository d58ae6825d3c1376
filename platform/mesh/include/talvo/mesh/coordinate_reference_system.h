// Vertex coordinates, shared by point sets and solids.
//
// Points live in a std::deque: appending a point keeps every earlier `const Point<D>&` valid.
// Geometric elements (Segment, Triangle, Tetrahedron) and predictions hold such references, so
// only a vertex deletion or a renumbering may invalidate them.
#pragma once

#include <cstddef>
#include <deque>
#include <utility>
#include <vector>

#include "talvo/basic/checks.h"
#include "talvo/basic/common.h"
#include "talvo/geometry/point.h"

namespace talvo {

template <index_t D>
class CoordinateReferenceSystemManagersBuilder;

template <index_t D>
class CoordinateReferenceSystemManagers {
 public:
  // REQUIRES: vertex < number of vertices (checked only with TALVO_CHECKS). The reference stays
  // valid until a vertex deletion or a renumbering.
  const Point<D>& point(index_t vertex) const {
    if constexpr (HOT_QUERY_CHECKS) {
      if (vertex >= points_.size()) {
        throw_hot_query_out_of_range("point", vertex, static_cast<index_t>(points_.size()));
      }
    }
    return points_[vertex];
  }

 protected:
  CoordinateReferenceSystemManagers() = default;
  ~CoordinateReferenceSystemManagers() = default;

 private:
  friend class CoordinateReferenceSystemManagersBuilder<D>;
  std::deque<Point<D>> points_;
};

template <index_t D>
class CoordinateReferenceSystemManagersBuilder {
 public:
  // Writes the coordinates only: no attribute, adjacency or store changes.
  // REQUIRES: vertex < number of vertices.
  void set_point(index_t vertex, Point<D> point) { points_.points_[vertex] = std::move(point); }

 protected:
  explicit CoordinateReferenceSystemManagersBuilder(CoordinateReferenceSystemManagers<D>& points)
      : points_(points) {}
  ~CoordinateReferenceSystemManagersBuilder() = default;

  void append_point(Point<D> point) { points_.points_.push_back(std::move(point)); }

  void compact_points(const std::vector<index_t>& old_to_new) {
    std::deque<Point<D>>& points = points_.points_;
    std::size_t nb_kept = 0;
    for (std::size_t old = 0; old < old_to_new.size(); ++old) {
      if (old_to_new[old] != NO_ID) {
        points[old_to_new[old]] = points[old];
        ++nb_kept;
      }
    }
    points.resize(nb_kept);
  }

  // REQUIRES: old_to_new is a permutation of the vertices.
  void permute_points(const std::vector<index_t>& old_to_new) {
    std::deque<Point<D>>& points = points_.points_;
    std::deque<Point<D>> permuted(points.size());
    for (std::size_t old = 0; old < old_to_new.size(); ++old) {
      permuted[old_to_new[old]] = std::move(points[old]);
    }
    points.swap(permuted);
  }

 private:
  CoordinateReferenceSystemManagers<D>& points_;
};

}  // namespace talvo
