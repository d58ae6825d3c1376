// MetricFold: the running combination of metrics that every does_*_improve_metric predicate
// builds for its old and its new side.
//
// The first value starts the fold; each further value v sets it to combine_metrics(v, value),
// the running value second. A fold that saw nothing is 0.0.
#pragma once

#include "talvo/basic/common.h"
#include "talvo/geometry/basic_objects.h"
#include "talvo/modifier_solid/tetrahedral_solid_improvement_simulator.h"

namespace talvo::internal {

class MetricFold {
 public:
  explicit MetricFold(const TetrahedralSolidImprovementSimulator3D& simulator)
      : simulator_(simulator) {}

  // An existing tetrahedron, through the simulator's cache.
  void add_existing(index_t tetrahedron) { add(simulator_.metric(tetrahedron)); }
  // A predicted tetrahedron, measured afresh: predictions are never cached.
  void add_predicted(const Tetrahedron& tetrahedron) {
    add(simulator_.tetrahedron_metric(tetrahedron));
  }
  // An already folded value, e.g. another fold's result.
  void add(double metric) {
    value_ = empty_ ? metric : simulator_.combine_metrics(metric, value_);
    empty_ = false;
  }

  double value() const { return value_; }

 private:
  const TetrahedralSolidImprovementSimulator3D& simulator_;
  double value_{0.0};
  bool empty_{true};
};

}  // namespace talvo::internal
