#include "talvo/modifier_solid/find_containing_tetrahedron.h"

#include <absl/container/flat_hash_set.h>
#include <absl/container/inlined_vector.h>

#include <algorithm>
#include <any>
#include <array>
#include <limits>

#include "core/argument_checks.h"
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

// A search near its start examines a handful of tetrahedra and queues a few dozen: both fit in
// inline storage, so such a search does not allocate.
constexpr std::size_t INLINE_NB_VISITED = 32;
constexpr std::size_t INLINE_NB_QUEUED = 128;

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

  absl::InlinedVector<QueuedTetrahedron, INLINE_NB_QUEUED> entries_;
  index_t next_order_{0};
};

// The examined tetrahedra. A local search holds a few: a linear scan of an inline array beats
// hashing them. Past the inline capacity (a point far from its start, or outside the solid,
// whose walk may cover the whole solid) they move to a hash set once, so a long walk stays
// linear.
class VisitedTetrahedra {
 public:
  bool contains(index_t tetrahedron) const {
    if (!spilled_.empty()) return spilled_.contains(tetrahedron);
    return std::find(recent_.begin(), recent_.end(), tetrahedron) != recent_.end();
  }

  void insert(index_t tetrahedron) {
    if (spilled_.empty() && recent_.size() < INLINE_NB_VISITED) {
      recent_.push_back(tetrahedron);
      return;
    }
    if (spilled_.empty()) {
      spilled_.reserve(4 * INLINE_NB_VISITED);
      spilled_.insert(recent_.begin(), recent_.end());
    }
    spilled_.insert(tetrahedron);
  }

 private:
  absl::InlinedVector<index_t, INLINE_NB_VISITED> recent_;
  absl::flat_hash_set<index_t> spilled_;
};

// The corners of a tetrahedron as references into the solid's points, read without going
// through the out-of-line `tetrahedron()` accessor.
Tetrahedron tetrahedron_geometry(const TetrahedralSolid<3>& solid, index_t tetrahedron) {
  const PolyhedronVertices vertices = solid.polyhedron_vertices(tetrahedron);
  return Tetrahedron{solid.point(vertices[0]), solid.point(vertices[1]), solid.point(vertices[2]),
                     solid.point(vertices[3])};
}

double facet_distance(const Point<3>& point, const Tetrahedron& geometry, local_index_t facet) {
  const auto& corners = TETRAHEDRON_FACET_VERTICES[facet];
  return point_triangle_distance(
      point, Triangle<3>{geometry.vertex(corners[0]), geometry.vertex(corners[1]),
                         geometry.vertex(corners[2])});
}

int sign_of(SIDE side) {
  return side == SIDE::positive ? 1 : (side == SIDE::negative ? -1 : 0);
}

// A tetrahedron around the current replacement of a start vertex. The distance from the point
// to that vertex orders the seed in the best-first walk; it is computed only when needed.
struct Seed {
  index_t tetrahedron;
  index_t vertex;
};
using Seeds = std::array<Seed, 4>;

// One seed per vertex of the start tetrahedron, in its local order.
Seeds collect_seeds(const TetrahedralSolid<3>& solid, const TetrahedralSolidModifier& modifier,
                    index_t start_tetrahedron) {
  Seeds seeds{};
  const PolyhedronVertices vertices = solid.polyhedron_vertices(start_tetrahedron);
  for (local_index_t v = 0; v < 4; ++v) {
    const index_t current = modifier.updated_vertex(vertices[v]).value();
    const std::optional<PolyhedronVertex> around = solid.polyhedron_around_vertex(current);
    if (!around) {
      throw TalvoCommonModifierSolidException(
          solid.point(vertices[v]), ExceptionType::internal,
          "[BackgroundSolidInserter::find_containing_tetrahedron] No tetrahedron around this "
          "vertex");
    }
    seeds[v] = {around->polyhedron_id, current};
  }
  return seeds;
}

double seed_distance(const Point<3>& point, const TetrahedralSolid<3>& solid, const Seed& seed) {
  return point_point_distance(point, solid.point(seed.vertex));
}

// Looks for a tetrahedron that contains the point strictly inside, by orientation tests only:
// from a tetrahedron, cross a facet the point lies beyond, until none is left. The facet just
// crossed is not tested again on the way (the point is beyond it seen from the tetrahedron left
// behind), but the tetrahedron found has all four of its facets tested.
//
// In a solid whose tetrahedra do not overlap, a point strictly inside one tetrahedron is
// outside every other one, so that tetrahedron is what the best-first walk returns, whatever its
// visiting order. Everything else gives up and leaves the answer to the best-first walk: a point
// on a facet, edge or vertex (the visiting order picks among the tetrahedra sharing it), a
// border crossed (the point may be outside), a flat tetrahedron, or too long a walk.
class StraightWalk {
 public:
  StraightWalk(const Point<3>& point, const TetrahedralSolid<3>& solid)
      : point_(point), solid_(solid) {}

  std::optional<index_t> run(index_t start) {
    index_t tetrahedron = start;
    local_index_t entry_facet = NO_LID;
    // The walk steers by the start's orientation, which every neighbour shares in a valid
    // solid; only the tetrahedron it ends in has its own orientation checked, so a wrong guess
    // on the way costs a detour, never a wrong answer.
    const int orientation = sign_of(tetrahedron_volume_sign(geometry_of(start)));
    if (orientation == 0) return std::nullopt;
    while (nb_tetrahedra_ < MAX_NB_STEPS) {
      ++nb_tetrahedra_;
      const PolyhedronVertices vertices = solid_.polyhedron_vertices(tetrahedron);
      const Tetrahedron geometry{solid_.point(vertices[0]), solid_.point(vertices[1]),
                                 solid_.point(vertices[2]), solid_.point(vertices[3])};
      const std::optional<local_index_t> exit =
          facet_beyond(geometry, orientation, entry_facet);
      if (!exit) {
        if (on_a_facet_) return std::nullopt;
        if (tetrahedron != start && sign_of(tetrahedron_volume_sign(geometry)) != orientation) {
          return std::nullopt;
        }
        if (entry_facet != NO_LID && side(geometry, orientation, entry_facet) <= 0) {
          return std::nullopt;
        }
        return tetrahedron;
      }
      const std::optional<index_t> next = solid_.polyhedron_adjacent({tetrahedron, *exit});
      if (!next) return std::nullopt;
      entry_facet = glued_facet(*next, vertices, *exit);
      tetrahedron = *next;
    }
    return std::nullopt;
  }

  index_t nb_tetrahedra() const { return nb_tetrahedra_; }

 private:
  // Far more than crossing a solid of millions of tetrahedra takes (a few hundred steps); a walk
  // that goes round in circles gives up after it and leaves the answer to the best-first walk.
  static constexpr index_t MAX_NB_STEPS = 1u << 14;

  Tetrahedron geometry_of(index_t tetrahedron) const {
    return tetrahedron_geometry(solid_, tetrahedron);
  }

  // 1 when the point is on the tetrahedron's side of the facet, -1 beyond it, 0 on its plane.
  int side(const Tetrahedron& geometry, int orientation, local_index_t facet) const {
    const auto& corners = TETRAHEDRON_FACET_VERTICES[facet];
    return orientation * sign_of(orientation_sign(geometry.vertex(corners[0]),
                                                  geometry.vertex(corners[1]),
                                                  geometry.vertex(corners[2]), point_));
  }

  // A facet the point lies beyond, skipping the entry facet, or no value; notes whether the
  // point lies on the plane of a tested facet. The first facet tested turns from one
  // tetrahedron to the next: always testing in the same order can go round in circles.
  std::optional<local_index_t> facet_beyond(const Tetrahedron& geometry, int orientation,
                                            local_index_t entry_facet) {
    on_a_facet_ = false;
    const auto first = static_cast<local_index_t>(nb_tetrahedra_ % 4);
    for (local_index_t k = 0; k < 4; ++k) {
      const auto facet = static_cast<local_index_t>((first + k) % 4);
      if (facet == entry_facet) continue;
      const int facet_side = side(geometry, orientation, facet);
      if (facet_side < 0) return facet;
      on_a_facet_ = on_a_facet_ || facet_side == 0;
    }
    return std::nullopt;
  }

  // The local facet of `next` glued to facet `crossed` of the tetrahedron left behind: the one
  // opposite the vertex of `next` that the crossed facet does not hold (facet f does not hold
  // vertex f). NO_LID when there is no such vertex: then every facet is tested.
  local_index_t glued_facet(index_t next, const PolyhedronVertices& left_behind,
                            local_index_t crossed) const {
    const PolyhedronVertices vertices = solid_.polyhedron_vertices(next);
    for (local_index_t v = 0; v < 4; ++v) {
      if (vertices[v] != left_behind[(crossed + 1) % 4] &&
          vertices[v] != left_behind[(crossed + 2) % 4] &&
          vertices[v] != left_behind[(crossed + 3) % 4]) {
        return v;
      }
    }
    return NO_LID;
  }

  const Point<3>& point_;
  const TetrahedralSolid<3>& solid_;
  index_t nb_tetrahedra_{0};
  bool on_a_facet_{false};
};

// The walk that defines the answer: tetrahedra taken in the order of the distance through which
// they were reached, the first one not outside returned, else the nearest candidate.
class BestFirstWalk {
 public:
  BestFirstWalk(const Point<3>& point, const TetrahedralSolid<3>& solid)
      : point_(point), solid_(solid) {}

  // The seeds in the start tetrahedron's vertex order.
  void seed(const Seeds& seeds) {
    for (const Seed& seed : seeds) {
      queue_.push(seed.tetrahedron, seed_distance(point_, solid_, seed));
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
  // True when the tetrahedron contains the point; otherwise marks it visited, notes it as a
  // possible candidate when the point is near it and queues its unvisited neighbours.
  bool examine(index_t tetrahedron) {
    const Tetrahedron geometry = tetrahedron_geometry(solid_, tetrahedron);
    // Testing the exact position first gives the same answer as comparing the distance first:
    // the distance to a tetrahedron is 0 exactly when the point is not outside it.
    if (point_tetrahedron_position(point_, geometry) != POSITION::outside) {
      return true;
    }
    visited_.insert(tetrahedron);
    // Candidates only matter when no tetrahedron contains the point, which the walk knows only
    // at its end: their distances wait until then.
    if (is_near_bounding_box(geometry)) near_tetrahedra_.push_back(tetrahedron);
    for (local_index_t facet = 0; facet < 4; ++facet) {
      const std::optional<index_t> adjacent = solid_.polyhedron_adjacent({tetrahedron, facet});
      if (!adjacent || visited_.contains(*adjacent)) continue;
      queue_.push(*adjacent, facet_distance(point_, geometry, facet));
    }
    return false;
  }

  // False when the point is clearly farther than the candidate distance from the tetrahedron's
  // bounding box, hence from the tetrahedron: it cannot be a candidate.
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

  // The nearest examined tetrahedron within the candidate distance, the first examined among
  // equally near ones: a point just outside the solid then goes to the tetrahedron it is
  // closest to. The point is outside each of them, so the distance to a tetrahedron is the
  // smallest distance to its facets.
  std::optional<index_t> nearest_candidate() const {
    std::optional<index_t> nearest;
    double nearest_distance = std::numeric_limits<double>::infinity();
    for (const index_t tetrahedron : near_tetrahedra_) {
      const Tetrahedron geometry = tetrahedron_geometry(solid_, tetrahedron);
      double distance = std::numeric_limits<double>::infinity();
      for (local_index_t facet = 0; facet < 4; ++facet) {
        distance = std::min(distance, facet_distance(point_, geometry, facet));
      }
      if (distance <= CANDIDATE_DISTANCE && distance < nearest_distance) {
        nearest = tetrahedron;
        nearest_distance = distance;
      }
    }
    return nearest;
  }

  const Point<3>& point_;
  const TetrahedralSolid<3>& solid_;
  TetrahedronQueue queue_;
  VisitedTetrahedra visited_;
  absl::InlinedVector<index_t, 8> near_tetrahedra_;
};

// Where the straight walk starts: the start tetrahedron itself while it is active (usually the
// point is in it or next to it), else the nearest seed, the first one on ties. An active start
// is glued to the seeds through the stars of its vertices, so whatever the straight walk finds
// from it, the best-first walk reaches too.
index_t straight_walk_start(const Point<3>& point, const TetrahedralSolid<3>& solid,
                            const TetrahedralSolidModifier& modifier, const Seeds& seeds,
                            index_t start_tetrahedron) {
  if (modifier.is_tetrahedron_active(start_tetrahedron)) return start_tetrahedron;
  index_t nearest = seeds[0].tetrahedron;
  double nearest_distance = seed_distance(point, solid, seeds[0]);
  for (local_index_t v = 1; v < 4; ++v) {
    const double distance = seed_distance(point, solid, seeds[v]);
    if (distance < nearest_distance) {
      nearest = seeds[v].tetrahedron;
      nearest_distance = distance;
    }
  }
  return nearest;
}

}  // namespace

ContainingTetrahedronSearch search_containing_tetrahedron(const Point<3>& point,
                                                          const TetrahedralSolid<3>& solid,
                                                          const TetrahedralSolidModifier& modifier,
                                                          index_t start_tetrahedron) {
  internal::check_tetrahedron(solid, start_tetrahedron, "[find_containing_tetrahedron]");
  // A NaN point compares false everywhere: the walk would name some tetrahedron as its host.
  internal::check_point(point, "[find_containing_tetrahedron]");
  const Seeds seeds = collect_seeds(solid, modifier, start_tetrahedron);
  StraightWalk straight{point, solid};
  if (const std::optional<index_t> inside =
          straight.run(straight_walk_start(point, solid, modifier, seeds, start_tetrahedron))) {
    return {inside, 0, straight.nb_tetrahedra()};
  }
  BestFirstWalk best_first{point, solid};
  best_first.seed(seeds);
  ContainingTetrahedronSearch search = best_first.run();
  search.nb_crossed_tetrahedra = straight.nb_tetrahedra();
  return search;
}

std::optional<index_t> find_containing_tetrahedron(const Point<3>& point,
                                                   const TetrahedralSolid<3>& solid,
                                                   const TetrahedralSolidModifier& modifier,
                                                   index_t start_tetrahedron) {
  return search_containing_tetrahedron(point, solid, modifier, start_tetrahedron).tetrahedron;
}

}  // namespace detail
}  // namespace talvo
