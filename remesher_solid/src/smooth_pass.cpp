// Smoothing: each free vertex moves towards the centroid of its neighbours, a border vertex only
// within the plane of its border facets, where the worst tetrahedron around it gets better or
// where its star's mean ratio rises without spoiling its worst.
#include <array>
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <absl/container/inlined_vector.h>

#include "remesh_pass.h"
#include "talvo/geometry/point.h"
#include "talvo/modifier_solid/constraint_predicates.h"
#include "talvo/modifier_solid/improvement_predicates.h"
#include "talvo/modifier_solid/validity.h"

namespace talvo::internal {
namespace {

using Coordinates = std::array<double, 3>;

constexpr double TOLERANCE = 0.6;

// The move towards the centroid of the vertex's neighbours (the other vertices of its star),
// without its part across the border plane.
template <typename Star>
Coordinates smoothing_move(const TetrahedralSolid<3>& solid, index_t vertex, const Star& star,
                           const std::optional<Vector<3>>& normal) {
  absl::InlinedVector<index_t, 32> neighbours;
  for (const PolyhedronVertex& around : star) {
    const auto corners = solid.polyhedron_vertices(around.polyhedron_id);
    for (const index_t corner : corners) {
      if (corner != vertex &&
          std::find(neighbours.begin(), neighbours.end(), corner) == neighbours.end()) {
        neighbours.push_back(corner);
      }
    }
  }
  Coordinates move{0, 0, 0};
  const Point<3>& position = solid.point(vertex);
  for (const index_t neighbour : neighbours) {
    for (local_index_t i = 0; i < 3; ++i) {
      move[i] += solid.point(neighbour).value(i) - position.value(i);
    }
  }
  for (double& value : move) {
    value /= static_cast<double>(neighbours.size());
  }
  if (normal) {
    // An axis-aligned normal leaves the normal coordinate exactly unchanged.
    const double across = move[0] * normal->value(0) + move[1] * normal->value(1) +
                          move[2] * normal->value(2);
    for (local_index_t i = 0; i < 3; ++i) {
      move[i] -= across * normal->value(i);
    }
  }
  return move;
}

// Per tetrahedron, its quality (the pass's metric) and mean ratio as last measured: each vertex
// star reads its old values here, and a move forgets those of the star it reshaped.
class StarValues {
 public:
  StarValues(const RemeshPass& pass, index_t nb_tetrahedra)
      : pass_(pass), values_(nb_tetrahedra, Values{UNKNOWN, UNKNOWN}) {}

  using Values = std::array<double, 2>;
  const Values& of(index_t tetrahedron) {
    Values& values = values_[tetrahedron];
    if (std::isnan(values[0])) {
      const TetrahedronMeasures measures =
          pass_.quality.measure(pass_.solid.tetrahedron(tetrahedron));
      values = {pass_.quality.metric_of(measures), measures.mean_ratio};
    }
    return values;
  }
  void forget(index_t tetrahedron) { values_[tetrahedron][0] = UNKNOWN; }

 private:
  static constexpr double UNKNOWN = std::numeric_limits<double>::quiet_NaN();
  const RemeshPass& pass_;
  std::vector<Values> values_;
};

// The worst quality and the sum of the mean ratios of a vertex's star, before and after a move.
struct StarChange {
  double old_worst{std::numeric_limits<double>::infinity()};
  double new_worst{std::numeric_limits<double>::infinity()};
  double old_sum{0};
  double new_sum{0};
};

template <typename Star>
StarChange star_before(StarValues& values, const Star& star) {
  StarChange change;
  for (const PolyhedronVertex& around : star) {
    const StarValues::Values& old = values.of(around.polyhedron_id);
    change.old_worst = std::min(change.old_worst, old[0]);
    change.old_sum += old[1];
  }
  return change;
}

// One measure of each moved tetrahedron serves both rules. Both refuse a move that leaves a
// tetrahedron at or below 0 or below the lower of TOLERANCE and the old worst: the first such
// tetrahedron ends the measuring, and the result then reads as refused.
template <typename Star>
void star_after(const RemeshPass& pass, const Star& star, const Point<3>& target,
                StarChange& change) {
  change.new_worst = std::numeric_limits<double>::infinity();
  change.new_sum = 0;
  const double refused_below = std::min(change.old_worst, TOLERANCE);
  for (const PolyhedronVertex& around : star) {
    Tetrahedron moved = pass.solid.tetrahedron(around.polyhedron_id);
    moved.set_point(around.vertex_id, target);
    const TetrahedronMeasures measures = pass.quality.measure(moved);
    const double metric = pass.quality.metric_of(measures);
    change.new_worst = std::min(change.new_worst, metric);
    change.new_sum += measures.mean_ratio;
    if (metric <= 0 || metric < refused_below) {
      change.new_sum = -std::numeric_limits<double>::infinity();
      return;
    }
  }
}

}  // namespace

void run_smooth_pass(RemeshPass& pass) {
  const TetrahedralSolid<3>& solid = pass.solid;
  RemeshPassStatistics& statistics = pass.statistics;
  const index_t nb_vertices = solid.nb_vertices();
  // Moves change no connectivity: the border vertices of the pass start stay the border ones.
  const std::vector<bool> on_border = border_vertices(solid);
  // A move that does not raise the star's worst element is still taken when it raises the
  // star's mean and keeps its worst at TOLERANCE or at its old value, whichever is lower. Its
  // metric is the pass's: only its rule serves, on the pass's values.
  const RemeshQualityModel tolerant{solid, pass.quality.floor(), pass.quality.radius_floor(),
                                    TOLERANCE, RemeshQualityModel::Rule::sizing};
  StarValues values{pass, solid.nb_polyhedra()};
  ProgressReporter progress{pass.options, statistics.iteration, statistics.pass, nb_vertices};
  for (index_t v = 0; v < nb_vertices; ++v) {
    progress.advance(v);
    if (solid.is_vertex_isolated(v)) {
      continue;
    }
    ++statistics.candidates;
    if (pass.features.is_feature_vertex(v) ||
        !is_move_point_allowed_by_constraints(pass.modifiable(), v, pass.constraints())) {
      ++statistics.refused_by_constraints;
      continue;
    }
    const BorderPlane plane = on_border[v] ? border_plane(solid, v) : BorderPlane{};
    if (!plane.movable) {
      ++statistics.refused_by_constraints;
      continue;
    }
    // A move changes shapes only: the star stays the star.
    const auto star = solid.polyhedra_around_vertex(v);
    const Coordinates move = smoothing_move(solid, v, star, plane.normal);
    StarChange change = star_before(values, star);
    const Point<3> start = solid.point(v);
    bool valid = false;
    bool moved = false;
    // The full move first, then shorter ones where it folds or does not help.
    for (const double step : {1.0, 0.5, 0.25}) {
      const Point<3> target{{start.value(0) + step * move[0], start.value(1) + step * move[1],
                             start.value(2) + step * move[2]}};
      if (!is_move_point_valid(solid, v, target)) {
        continue;
      }
      valid = true;
      star_after(pass, star, target, change);
      // The mean rises by more than round-off.
      const bool mean_rises = change.new_sum > change.old_sum + 1e-9;
      if (pass.quality.is_improvement({change.old_worst, change.new_worst}) ||
          (mean_rises && tolerant.is_improvement({change.old_worst, change.new_worst}))) {
        pass.modifier.move_point(v, target);
        for (const PolyhedronVertex& around : star) {
          values.forget(around.polyhedron_id);
          pass.quality.reset_metric(around.polyhedron_id);
          pass.quality.forget(around.polyhedron_id);
        }
        moved = true;
        break;
      }
    }
    ++(moved ? statistics.applied
             : valid ? statistics.refused_by_quality : statistics.refused_by_validity);
  }
  progress.finish();
}

}  // namespace talvo::internal
