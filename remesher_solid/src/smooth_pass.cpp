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

#include "remesh_pass.h"
#include "talvo/geometry/point.h"
#include "talvo/modifier_solid/constraint_predicates.h"
#include "talvo/modifier_solid/improvement_predicates.h"
#include "talvo/modifier_solid/validity.h"

namespace talvo::internal {
namespace {

using Coordinates = std::array<double, 3>;

constexpr double TOLERANCE = 0.6;

// The move towards the neighbours' centroid, without its part across the border plane.
Coordinates smoothing_move(const TetrahedralSolid<3>& solid, index_t vertex,
                           const std::optional<Vector<3>>& normal) {
  const auto neighbours = solid.vertices_around_vertex(vertex);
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

// The sum of the mean ratios of a vertex's star: a move that raises it raises the mean.
class MeanRatioSum final : public TetrahedralSolidImprovementSimulator3D {
 public:
  using TetrahedralSolidImprovementSimulator3D::TetrahedralSolidImprovementSimulator3D;
  std::string metric_name() const override { return "sum of mean ratios"; }
  double combine_metrics(double first, double second) const override { return first + second; }
  bool is_improvement(const std::array<double, 2>& old_and_new) const override {
    return old_and_new[1] > old_and_new[0] + 1e-9;
  }
  double tetrahedron_metric(const Tetrahedron& tetrahedron) const override {
    return tetrahedron_mean_ratio(tetrahedron);
  }
};

// The worst quality and the sum of the mean ratios of a vertex's star, before and after a move.
struct StarChange {
  double old_worst{std::numeric_limits<double>::infinity()};
  double new_worst{std::numeric_limits<double>::infinity()};
  double old_sum{0};
  double new_sum{0};
};

// One measure of each moved tetrahedron serves both rules (the worst quality and the sum of
// mean ratios); the old values come from the simulators' caches.
template <typename Star>
StarChange evaluate_move(const RemeshPass& pass, const MeanRatioSum& sum, const Star& star,
                         const Point<3>& target) {
  StarChange change;
  for (const PolyhedronVertex& around : star) {
    change.old_worst = std::min(change.old_worst, pass.quality.metric(around.polyhedron_id));
    change.old_sum += sum.metric(around.polyhedron_id);
    Tetrahedron moved = pass.solid.tetrahedron(around.polyhedron_id);
    moved.set_point(around.vertex_id, target);
    const TetrahedronMeasures measures = pass.quality.measure(moved);
    change.new_worst = std::min(change.new_worst, pass.quality.metric_of(measures));
    change.new_sum += measures.mean_ratio;
  }
  return change;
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
  const MeanRatioSum sum{solid};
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
    const Coordinates move = smoothing_move(solid, v, plane.normal);
    // A move changes shapes only: the star stays the star.
    const auto star = solid.polyhedra_around_vertex(v);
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
      const StarChange change = evaluate_move(pass, sum, star, target);
      if (pass.quality.is_improvement({change.old_worst, change.new_worst}) ||
          (sum.is_improvement({change.old_sum, change.new_sum}) &&
           tolerant.is_improvement({change.old_worst, change.new_worst}))) {
        pass.modifier.move_point(v, target);
        for (const PolyhedronVertex& around : star) {
          pass.quality.reset_metric(around.polyhedron_id);
          sum.reset_metric(around.polyhedron_id);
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
