// What the remesher's passes share: the solid and its modifiers for one pass, the quality rule,
// the kept features, the options and the pass's statistics.
#pragma once

#include <algorithm>
#include <array>
#include <optional>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "feature_set.h"
#include "kept_surfaces.h"
#include "tetrahedron_measures.h"
#include "talvo/mesh/attribute.h"
#include "talvo/modifier_common/modifiable_object.h"
#include "talvo/modifier_solid/tetrahedral_solid_constraint_modifier.h"
#include "talvo/modifier_solid/tetrahedral_solid_improvement_simulator.h"
#include "talvo/modifier_solid/tetrahedral_solid_modifier.h"
#include "talvo/remesher_solid/mesh_quality.h"
#include "talvo/remesher_solid/remesh.h"

namespace talvo::internal {

// The quality of a tetrahedron is its mean ratio (or, for the sliver removal, one minus the
// cosine of its smallest dihedral angle), the quality of a region its worst tetrahedron's; a
// tetrahedron with a dihedral angle below the input's smallest (`floor`, degrees) scores -1, which
// no operation may create. Flips, moves and sliver removals must make the region's worst better;
// splits and collapses may make it worse, but not below `sizing_tolerance` when it was better than
// that: otherwise coarsening trades the whole mesh's quality for edge lengths.
class RemeshQualityModel final : public TetrahedralSolidImprovementSimulator3D {
 public:
  enum class Rule { sizing, rises, dihedral_rises };

  // `radius_floor`: when positive, a tetrahedron with a smaller radius ratio scores -1 too.
  RemeshQualityModel(const TetrahedralSolid<3>& solid, double floor, double radius_floor,
                     double sizing_tolerance, Rule rule)
      : TetrahedralSolidImprovementSimulator3D(solid), solid_(solid),
        // Compared as cosines, a hair stricter than the angle so that round-off in the
        // conversion never lets a tetrahedron below the floor through.
        floor_(floor), floor_cosine_(std::cos(floor / 180.0 * 3.14159265358979323846) - 1e-12),
        radius_floor_(radius_floor), sizing_tolerance_(sizing_tolerance), rule_(rule) {}

  // Degrees: the smallest dihedral angle allowed.
  double floor() const { return floor_; }
  double radius_floor() const { return radius_floor_; }

  std::string metric_name() const override {
    return rule_ == Rule::dihedral_rises ? "minimum dihedral angle above a dihedral floor"
                                         : "minimum mean ratio above a dihedral floor";
  }
  double combine_metrics(double first, double second) const override {
    return std::min(first, second);
  }
  bool is_improvement(const std::array<double, 2>& old_and_new) const override {
    if (old_and_new[1] <= 0) {
      return false;
    }
    if (rule_ == Rule::sizing) {
      return old_and_new[1] >= std::min(old_and_new[0], sizing_tolerance_);
    }
    // A tiny margin keeps round-off from flipping a region back and forth.
    return old_and_new[1] > old_and_new[0] + 1e-9;
  }
  double tetrahedron_metric(const Tetrahedron& tetrahedron) const override {
    return metric_of(measure(tetrahedron));
  }
  // The measures the metric needs, and the metric from them.
  TetrahedronMeasures measure(const Tetrahedron& tetrahedron) const {
    return measure_tetrahedron(tetrahedron, radius_floor_ > 0);
  }
  double metric_of(const TetrahedronMeasures& measures) const {
    const double cosine = measures.min_dihedral_cosine;
    if (cosine > floor_cosine_ || (radius_floor_ > 0 && measures.radius_ratio < radius_floor_)) {
      return -1;
    }
    return rule_ == Rule::dihedral_rises ? 1 - cosine : measures.mean_ratio;
  }
  // The metric of an existing tetrahedron, kept with the vertices it was measured on: an index
  // that came to hold other vertices is measured again. A tetrahedron reshaped by a move keeps
  // its vertices: forget() it. (The simulator's own cache serves the modifier's predicates.)
  double cached_metric(index_t tetrahedron) const {
    if (tetrahedron >= cache_.size()) {
      cache_.resize(std::max<std::size_t>(tetrahedron + 1, solid_.nb_polyhedra()));
    }
    CachedMetric& cached = cache_[tetrahedron];
    const auto vertices = solid_.polyhedron_vertices(tetrahedron);
    const std::array<index_t, 4> key{vertices[0], vertices[1], vertices[2], vertices[3]};
    if (!cached.known || cached.vertices != key) {
      cached = {key, tetrahedron_metric(solid_.tetrahedron(tetrahedron)), true};
    }
    return cached.value;
  }
  void forget(index_t tetrahedron) const {
    if (tetrahedron < cache_.size()) {
      cache_[tetrahedron].known = false;
    }
  }

  // Whether one new tetrahedron of metric `metric` makes a change of the region whose worst is
  // `old` fail is_improvement, whatever the others.
  bool refuses(double old, double metric) const {
    if (metric <= 0) {
      return true;
    }
    return rule_ == Rule::sizing ? metric < std::min(old, sizing_tolerance_)
                                 : metric <= old + 1e-9;
  }
  // refuses(old, metric of the tetrahedron), deciding from the mean ratio alone where it
  // suffices: under the mean-ratio rules the metric is the mean ratio or -1, so a mean ratio that
  // fails the bar fails the metric too. Otherwise the tetrahedron is measured.
  bool refuses_tetrahedron(double old, const Tetrahedron& tetrahedron) const {
    if (rule_ != Rule::dihedral_rises) {
      const double bar = rule_ == Rule::sizing ? std::min(old, sizing_tolerance_) : old + 1e-9;
      if (bar > 0 && mean_ratio_surely_at_most(tetrahedron, bar)) {
        return true;
      }
    }
    return refuses(old, tetrahedron_metric(tetrahedron));
  }
  bool is_strict() const { return rule_ != Rule::sizing; }

 private:
  struct CachedMetric {
    std::array<index_t, 4> vertices{};
    double value{0};
    bool known{false};
  };
  const TetrahedralSolid<3>& solid_;
  mutable std::vector<CachedMetric> cache_;
  double floor_;
  double floor_cosine_;
  double radius_floor_;
  double sizing_tolerance_;
  Rule rule_;
};

// The target edge length: uniform, or read per vertex from a sizing attribute, an edge's target
// being the mean of its ends'.
class Sizing {
 public:
  explicit Sizing(double uniform) : uniform_(uniform) {}
  explicit Sizing(std::shared_ptr<const ReadOnlyAttribute<double>> per_vertex)
      : per_vertex_(std::move(per_vertex)) {}

  double at(index_t vertex) const { return per_vertex_ ? per_vertex_->value(vertex) : uniform_; }
  bool is_uniform() const { return !per_vertex_; }
  double edge_target(index_t first, index_t second) const {
    return per_vertex_ ? 0.5 * (at(first) + at(second)) : uniform_;
  }
  double edge_target(const std::array<index_t, 2>& edge) const {
    return edge_target(edge[0], edge[1]);
  }

 private:
  double uniform_{0};
  std::shared_ptr<const ReadOnlyAttribute<double>> per_vertex_;
};

// Calls the progress callback at each further hundredth of the candidates, and at the end.
class ProgressReporter {
 public:
  ProgressReporter(const RemeshOptions& options, index_t iteration, RemeshPassKind pass,
                   index_t total)
      : callback_(options.progress), progress_{iteration, pass, 0, total},
        step_(std::max<index_t>(1, total / 100)) {}

  void advance(index_t done) {
    if (callback_ && done >= next_) {
      progress_.done = done;
      callback_(progress_);
      next_ = done + step_;
    }
  }
  void finish() {
    if (callback_) {
      progress_.done = progress_.total;
      callback_(progress_);
    }
  }

 private:
  const std::function<void(const RemeshProgress&)>& callback_;
  RemeshProgress progress_;
  index_t step_;
  index_t next_{0};
};

struct RemeshPass {
  const TetrahedralSolid<3>& solid;
  TetrahedralSolidModifier& modifier;
  TetrahedralSolidConstraintModifier& constrained;
  RemeshQualityModel& quality;
  FeatureSet& features;
  const KeptSurfaces& surfaces;
  const Sizing& sizing;
  const RemeshOptions& options;
  RemeshPassStatistics& statistics;

  const ModifiableObject<TetrahedralSolid<3>>& modifiable() const {
    return constrained.modifiable_solid();
  }
  const TetrahedralSolidConstraintModifier::Constraints& constraints() const {
    return constrained.constraints();
  }
  // After a tetrahedron kept its index but changed shape.
  template <typename Tetrahedra>
  void forget_quality(const Tetrahedra& tetrahedra) const {
    for (const index_t t : tetrahedra) {
      quality.reset_metric(t);
      quality.forget(t);
    }
  }
};

// Where a border vertex may move: `movable` when every border facet around it lies in one
// plane, of unit normal `normal`. An inner vertex is movable and has no normal.
struct BorderPlane {
  bool movable{true};
  std::optional<Vector<3>> normal;
};

// The border plane of a vertex known to lie on the border.
BorderPlane border_plane(const TetrahedralSolid<3>& solid, index_t vertex);

// Per vertex: whether it lies on a border facet (one sweep over the tetrahedra).
std::vector<bool> border_vertices(const TetrahedralSolid<3>& solid);

// Why an operation was refused, in the order the tests run (none: it was applied).
enum class Refusal { none, constraints, long_edge, validity, quality };

// Counts an operation tried once: applied, or refused by the first test that stopped it.
inline void count(RemeshPassStatistics& statistics, Refusal refusal) {
  switch (refusal) {
    case Refusal::none:
      ++statistics.applied;
      break;
    case Refusal::constraints:
      ++statistics.refused_by_constraints;
      break;
    case Refusal::validity:
      ++statistics.refused_by_validity;
      break;
    case Refusal::long_edge:
    case Refusal::quality:
      ++statistics.refused_by_quality;
      break;
  }
}

// Whether the pass's constraints forbid edges or facets (the remesher records none itself).
bool has_forbidden_elements(const RemeshPass& pass);

// Single operations shared by the passes; each applies itself when every test passes. The
// counting is the caller's.
Refusal try_flip_facet(RemeshPass& pass, const PolyhedronFacet& facet);
Refusal try_swap_edge(RemeshPass& pass, const PolyhedronFacetEdge& edge);
// The same, given the tetrahedra around the edge.
Refusal try_swap_edge(RemeshPass& pass, const PolyhedronFacetEdge& edge,
                      const PolyhedraAroundEdge& around);

void run_split_pass(RemeshPass& pass);
void run_collapse_pass(RemeshPass& pass);
void run_flip_pass(RemeshPass& pass);
void run_smooth_pass(RemeshPass& pass);
void run_sliver_pass(RemeshPass& pass);

}  // namespace talvo::internal
