#include "operations/move_point_and_replace_vertex.h"

#include <array>
#include <limits>
#include <optional>

#include "core/modifier_state.h"
#include "talvo/geometry/barycentric.h"
#include "talvo/geometry/distances.h"

namespace talvo::internal {
namespace {

// Within this distance the target counts as inside a tetrahedron: the scan stops there.
constexpr double INSIDE_DISTANCE = 1e-6;

// The first tetrahedron around `vertex` (walk order) within INSIDE_DISTANCE of `point`, or else
// the closest one; NO_ID when the walk finds none.
index_t closest_tetrahedron_around(const TetrahedralSolid<3>& solid, index_t vertex,
                                   const Point<3>& point) {
  index_t best = NO_ID;
  double best_distance = std::numeric_limits<double>::max();
  for (const PolyhedronVertex& entry : solid.polyhedra_around_vertex(vertex)) {
    const double distance =
        point_tetrahedron_distance(point, solid.tetrahedron(entry.polyhedron_id));
    if (distance < best_distance) {
      best = entry.polyhedron_id;
      best_distance = distance;
      if (best_distance <= INSIDE_DISTANCE) {
        break;
      }
    }
  }
  return best;
}

void interpolate_from_tetrahedron(const TetrahedralSolid<3>& solid, index_t tetrahedron,
                                  index_t vertex, const Point<3>& point) {
  const std::array<double, 4> weights =
      safe_tetrahedron_barycentric_coordinates(point, solid.tetrahedron(tetrahedron));
  AttributeLinearInterpolation interpolation;
  const PolyhedronVertices vertices = solid.polyhedron_vertices(tetrahedron);
  for (std::size_t k = 0; k < 4; ++k) {
    interpolation.indices.push_back(vertices[k]);
    interpolation.lambdas.push_back(weights[k]);
  }
  solid.vertex_attribute_manager().interpolate_attribute_value(interpolation, vertex);
}

}  // namespace

void move_point(TetrahedralSolidModifier& modifier, index_t vertex, const Point<3>& point) {
  const TetrahedralSolid<3>& solid = modifier.solid();
  // The target is copied: it may be a reference to a stored point, even this vertex's own.
  const Point<3> target = point;
  if (!solid.is_vertex_isolated(vertex) &&
      solid.vertex_attribute_manager().has_interpolable_attributes()) {
    // An association whose walk finds nothing would leave no tetrahedron to interpolate from:
    // the attributes then keep their values.
    const index_t tetrahedron = closest_tetrahedron_around(solid, vertex, target);
    if (tetrahedron != NO_ID) {
      interpolate_from_tetrahedron(solid, tetrahedron, vertex, target);
    }
  }
  modifier.builder().set_point(vertex, target);
}

ReplaceVertexInfo replace_vertex(TetrahedralSolidModifier& modifier, index_t old_vertex,
                                 index_t new_vertex) {
  const TetrahedralSolid<3>& solid = modifier.solid();
  ReplaceVertexInfo replaced = modifier.builder().replace_vertex(old_vertex, new_vertex);
  if (solid.are_edges_enabled()) {
    AttributeManager& attributes = solid.edges().edge_attribute_manager();
    const bool assign = attributes.has_assignable_attributes();
    for (const auto& [old_edge, new_edge] : replaced.edges) {
      if (assign) {
        attributes.assign_attribute_value(old_edge, new_edge);
      }
      modifier.set_updated_edge({new_edge, old_edge});
    }
  }
  if (solid.are_facets_enabled()) {
    AttributeManager& attributes = solid.facets().facet_attribute_manager();
    const bool assign = attributes.has_assignable_attributes();
    ModifierState& state = ModifierStateAccess::state(modifier);
    for (const auto& [old_facet, new_facet] : replaced.facets) {
      if (assign) {
        attributes.assign_attribute_value(old_facet, new_facet);
      }
      modifier.set_updated_facet({new_facet, old_facet});
      // No active tetrahedron holds the old facet any more; the new one may be a store facet
      // left inactive by an earlier operation, now in use again.
      state.set_facet_active(old_facet, false);
      state.set_facet_active(new_facet, true);
    }
  }
  return replaced;
}

}  // namespace talvo::internal
