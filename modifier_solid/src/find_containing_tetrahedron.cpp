#include "talvo/modifier_solid/find_containing_tetrahedron.h"

#include <absl/container/flat_hash_set.h>
#include <absl/container/inlined_vector.h>

#include <algorithm>
#include <any>
#include <array>
#include <limits>

#include "talvo/basic/polyhedron_elements.h"
#include "talvo/basic/tetrahedron_conventions.h"
#include "talvo/geometry/basic_objects.h"
#include "talvo/geometry/distances.h"
#include "talvo/geometry/predicates.h"
#include "talvo/modifier_solid/modifier_solid_exception.h"

namespace talvo {
namespace detail {
namespace {

// A tetrahedron is worth examining as a candidate when the point lies within this distance
// of it. Written as the product so that it is exactly the double 100 x 1e-6 evaluates to.
constexpr double CANDIDATE_DISTANCE = 100 * GLOBAL_EPSILON;
static_assert(CANDIDATE_DISTANCE == 9.999999999999999e-05);

// A search near its start examines a handful of tetrahedra.
constexpr std::size_t EXPECTED_NB_VISITED = 30;

struct QueuedTetrahedron {
  double distance;
  // Push order: equal distances are popped first in, first out, so results do not depend on
  // the heap's internals.
  index_t order;
  index_t tetrahedron;
};

// Min-heap on (distance, order).
class TetrahedronQueue {
 public:
  bool empty() const { return entries_.empty(); }

  void push(index_t tetrahedron, double distance) {
    entries_.push_back({distance, next_order_++, tetrahedron});
    std::push_heap(entries_.begin(), entries_.end(), ComesLater{});
  }

  QueuedTetrahedron pop() {
    std::pop_heap(entries_.begin(), entries_.end(), ComesLater{});
    const QueuedTetrahedron nearest = entries_.back();
    entries_.pop_back();
    return nearest;
  }

 private:
  struct ComesLater {
    bool operator()(const QueuedTetrahedron& a, const QueuedTetrahedron& b) const {
      if (a.distance != b.distance) return a.distance > b.distance;
      return a.order > b.order;
    }
  };

  absl::InlinedVector<QueuedTetrahedron, 64> entries_;
  index_t next_order_{0};
};

struct Candidate {
  index_t tetrahedron;
  double distance;
};

class ContainingTetrahedronWalk {
 public:
  ContainingTetrahedronWalk(const Point<3>& point, const TetrahedralSolid<3>& solid)
      : point_(point), solid_(solid) {
    visited_.reserve(EXPECTED_NB_VISITED);
  }

  // One seed per vertex of the start tetrahedron: a tetrahedron around its current vertex,
  // queued at the distance from the point to that vertex.
  void seed(const TetrahedralSolidModifier& modifier, index_t start_tetrahedron) {
    for (const index_t vertex : solid_.polyhedron_vertices(start_tetrahedron)) {
      const index_t current = modifier.updated_vertex(vertex).value();
      const std::optional<PolyhedronVertex> around = solid_.polyhedron_around_vertex(current);
      if (!around) {
        throw TalvoCommonModifierSolidException(
            solid_.point(vertex), ExceptionType::internal,
            "[BackgroundSolidInserter::find_containing_tetrahedron] No tetrahedron around this "
            "vertex");
      }
      queue_.push(around->polyhedron_id, point_point_distance(point_, solid_.point(current)));
    }
  }

  ContainingTetrahedronSearch run() {
    ContainingTetrahedronSearch search;
    while (!queue_.empty()) {
      const index_t tetrahedron = queue_.pop().tetrahedron;
      if (visited_.contains(tetrahedron)) continue;
      ++search.nb_examined_tetrahedra;
      if (examine(tetrahedron)) {
        search.tetrahedron = tetrahedron;
        return search;
      }
    }
    search.tetrahedron = nearest_candidate();
    return search;
  }

 private:
  // True when the tetrahedron contains the point; otherwise records it as a candidate when it
  // is near enough, marks it visited and queues its unvisited neighbours.
  bool examine(index_t tetrahedron) {
    const Tetrahedron geometry = solid_.tetrahedron(tetrahedron);
    // Testing the exact position first gives the same answer as comparing the distance first:
    // the distance to a tetrahedron is 0 exactly when the point is not outside it.
    if (point_tetrahedron_position(point_, geometry) != POSITION::outside) {
      return true;
    }
    visited_.insert(tetrahedron);
    // Outside, the distance to the tetrahedron is the smallest distance to its facet triangles,
    // and the same distances order the neighbours across the facets. Each is computed only when
    // needed: for an unvisited neighbour, or for the candidate test when the point is near.
    const bool may_be_candidate = is_near_bounding_box(geometry);
    double distance = std::numeric_limits<double>::infinity();
    for (local_index_t facet = 0; facet < 4; ++facet) {
      const std::optional<index_t> adjacent = solid_.polyhedron_adjacent({tetrahedron, facet});
      const bool to_queue = adjacent && !visited_.contains(*adjacent);
      if (!to_queue && !may_be_candidate) continue;
      const auto& corners = TETRAHEDRON_FACET_VERTICES[facet];
      const double facet_distance = point_triangle_distance(
          point_, Triangle<3>{geometry.vertex(corners[0]), geometry.vertex(corners[1]),
                              geometry.vertex(corners[2])});
      distance = std::min(distance, facet_distance);
      if (to_queue) queue_.push(*adjacent, facet_distance);
    }
    if (may_be_candidate && distance <= CANDIDATE_DISTANCE) {
      candidates_.push_back({tetrahedron, distance});
    }
    return false;
  }

  // False when the point is clearly farther than the candidate distance from the tetrahedron's
  // bounding box, hence from the tetrahedron: its facet distances are then not all needed.
  bool is_near_bounding_box(const Tetrahedron& geometry) const {
    double squared_distance = 0;
    for (local_index_t axis = 0; axis < 3; ++axis) {
      double low = geometry.vertex(0).value(axis);
      double high = low;
      for (local_index_t corner = 1; corner < 4; ++corner) {
        low = std::min(low, geometry.vertex(corner).value(axis));
        high = std::max(high, geometry.vertex(corner).value(axis));
      }
      const double coordinate = point_.value(axis);
      const double gap = std::max({low - coordinate, coordinate - high, 0.0});
      squared_distance += gap * gap;
    }
    // Twice the distance: rounding must never exclude a tetrahedron the exact test would keep.
    return squared_distance <= 4 * CANDIDATE_DISTANCE * CANDIDATE_DISTANCE;
  }

  // The nearest candidate, the first examined among equally near ones: a point just outside the
  // solid then goes to the tetrahedron it is closest to.
  std::optional<index_t> nearest_candidate() const {
    if (candidates_.empty()) return std::nullopt;
    const auto nearest = std::min_element(
        candidates_.begin(), candidates_.end(),
        [](const Candidate& a, const Candidate& b) { return a.distance < b.distance; });
    return nearest->tetrahedron;
  }

  const Point<3>& point_;
  const TetrahedralSolid<3>& solid_;
  TetrahedronQueue queue_;
  absl::flat_hash_set<index_t> visited_;
  absl::InlinedVector<Candidate, 8> candidates_;
};

}  // namespace

ContainingTetrahedronSearch search_containing_tetrahedron(const Point<3>& point,
                                                          const TetrahedralSolid<3>& solid,
                                                          const TetrahedralSolidModifier& modifier,
                                                          index_t start_tetrahedron) {
  ContainingTetrahedronWalk walk{point, solid};
  walk.seed(modifier, start_tetrahedron);
  return walk.run();
}

std::optional<index_t> find_containing_tetrahedron(const Point<3>& point,
                                                   const TetrahedralSolid<3>& solid,
                                                   const TetrahedralSolidModifier& modifier,
                                                   index_t start_tetrahedron) {
  return search_containing_tetrahedron(point, solid, modifier, start_tetrahedron).tetrahedron;
}

}  // namespace detail
}  // namespace talvo
