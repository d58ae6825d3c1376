#include "talvo/modifier_common/constraint_modifier.h"

namespace talvo {
namespace {

// Higher is stricter; every value without a rule of its own ranks lowest.
int strictness(BorderConstraint rule) {
  switch (rule) {
    case BorderConstraint::fixed:
      return 2;
    case BorderConstraint::planar:
      return 1;
    default:
      return 0;
  }
}

}  // namespace

ConstraintModifier::~ConstraintModifier() = default;

void ConstraintModifier::CommonConstraints::add_constraints(const CommonConstraints& other) {
  if (strictness(other.border_constraint) > strictness(border_constraint)) {
    border_constraint = other.border_constraint;
  }
  immuable_vertices.add(other.immuable_vertices);
  immuable_edges.add(other.immuable_edges);
  forbidden_edges.add(other.forbidden_edges);
}

}  // namespace talvo
