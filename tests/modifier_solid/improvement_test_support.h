// A simulator for the tests of the improvement cache and predicates: the metric of a tetrahedron
// is six times its signed volume (whole numbers on the drawn solids), metrics add up, and every
// metric evaluation and every (old, new) decision is recorded.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "talvo/geometry/measures.h"
#include "talvo/modifier_solid/tetrahedral_solid_improvement_simulator.h"

namespace talvo::test {

class RecordingSimulator : public TetrahedralSolidImprovementSimulator3D {
 public:
  using TetrahedralSolidImprovementSimulator3D::TetrahedralSolidImprovementSimulator3D;

  std::string metric_name() const override { return "six volumes"; }
  double combine_metrics(double first, double second) const override { return first + second; }
  bool is_improvement(const std::array<double, 2>& old_and_new) const override {
    decisions.push_back(old_and_new);
    return old_and_new[1] > old_and_new[0];
  }
  double tetrahedron_metric(const Tetrahedron& tetrahedron) const override {
    ++nb_evaluations;
    return 6 * tetrahedron_volume(tetrahedron);
  }

  mutable int nb_evaluations{0};
  mutable std::vector<std::array<double, 2>> decisions;
};

}  // namespace talvo::test
