// ConstraintModifier: base of the modifiers that edit a mesh under protections, and the records
// they share.
//
// `CommonConstraints` gathers what every constraint-aware modifier protects: a rule for border
// vertices, immuable vertices and edges, and forbidden edges. Derived modifiers extend it (the
// solid one adds forbidden facets). `OrientedEdgeVertices` names the two ends of an edge to
// collapse: the vertex that disappears, then the vertex whose position the collapse keeps.
//
// The constraint sets name vertices of one mesh between two cleans (see immuable_elements.h).
#pragma once

#include <cstdint>

#include "talvo/basic/common.h"
#include "talvo/modifier_common/export.h"
#include "talvo/modifier_common/forbidden_elements.h"
#include "talvo/modifier_common/immuable_elements.h"

namespace talvo {

// How border vertices are protected. Stored as the raw 32-bit value: any value other than
// `fixed` and `planar` means no border rule.
enum class BorderConstraint : std::uint32_t {
  none = 0,
  // Border vertices do not move.
  fixed = 1,
  // A border vertex may move only where the border stays planar.
  planar = 2,
};

class TALVOCOMMON_MODIFIER_COMMON_EXPORT ConstraintModifier {
 public:
  struct CommonConstraints;
  struct OrientedEdgeVertices;

  ConstraintModifier() = default;
  ConstraintModifier(const ConstraintModifier&) = default;
  ConstraintModifier(ConstraintModifier&&) noexcept = default;
  ConstraintModifier& operator=(const ConstraintModifier&) = default;
  ConstraintModifier& operator=(ConstraintModifier&&) noexcept = default;
  virtual ~ConstraintModifier();
};

struct TALVOCOMMON_MODIFIER_COMMON_EXPORT ConstraintModifier::CommonConstraints {
  BorderConstraint border_constraint{BorderConstraint::none};
  ImmuableVertices immuable_vertices;
  ImmuableEdges immuable_edges;
  ForbiddenEdges forbidden_edges;

  // Merges `other` into this: the union of the three sets, and the stricter border rule
  // (fixed over planar over none), since merging constraints must never loosen them.
  void add_constraints(const CommonConstraints& other);
};

struct ConstraintModifier::OrientedEdgeVertices {
  // The vertex that disappears.
  index_t from{NO_ID};
  // The vertex whose position the collapse keeps.
  index_t to{NO_ID};
};

}  // namespace talvo
