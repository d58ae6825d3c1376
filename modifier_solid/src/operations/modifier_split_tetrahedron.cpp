// The 1-to-4 split of a tetrahedron at a new vertex.
#include <array>
#include <optional>

#include "core/argument_checks.h"
#include "core/modifier_state.h"
#include "talvo/basic/tetrahedron_conventions.h"
#include "talvo/geometry/barycentric.h"
#include "talvo/modifier_solid/modifier_solid_exception.h"
#include "talvo/modifier_solid/tetrahedral_solid_modifier.h"

namespace talvo {
namespace {

// The twelve inner gluings of the four children T0..T3: {T_i, f} faces T_j. Child T_f holds
// old facet f as its facet 3, so its facets 0 to 2 are shared with the other children.
struct InnerAdjacency {
  local_index_t tetrahedron;
  local_index_t facet;
  local_index_t adjacent;
};
constexpr std::array<InnerAdjacency, 12> INNER_ADJACENCIES{{{0, 0, 1},
                                                            {0, 1, 3},
                                                            {0, 2, 2},
                                                            {1, 0, 0},
                                                            {1, 1, 2},
                                                            {1, 2, 3},
                                                            {2, 0, 3},
                                                            {2, 1, 1},
                                                            {2, 2, 0},
                                                            {3, 0, 0},
                                                            {3, 1, 1},
                                                            {3, 2, 2}}};

}  // namespace

TetrahedralSolidModifier::SplitInfo TetrahedralSolidModifier::split_tetrahedron(
    index_t tetrahedron, const Point<3>& point) {
  internal::ModifierState& state = *state_;
  const TetrahedralSolid<3>& solid = state.solid();
  TetrahedralSolidBuilder<3>& builder = state.builder();

  internal::check_tetrahedron(solid, tetrahedron, "[TetrahedralSolidModifier::split_tetrahedron]");
  internal::check_point(point, "[TetrahedralSolidModifier::split_tetrahedron]");
  if (!state.is_tetrahedron_active(tetrahedron)) {
    // Splitting a replaced tetrahedron would glue its children to neighbours that already face
    // its replacements, and the mesh would overlap itself without any error.
    throw TalvoCommonModifierSolidException(
        solid.polyhedron_barycenter(tetrahedron), ExceptionType::data,
        "[TetrahedralSolidModifier::split_tetrahedron] Tetrahedron is inactive (already split)");
  }
  const index_t new_vertex = builder.create_point(point);
  // Read everything before the first write: creating the children moves the vertex
  // associations away from the split tetrahedron.
  const std::array<std::optional<PolyhedronFacet>, 4> adjacents =
      solid.polyhedron_adjacent_facets(tetrahedron);
  const auto vertices = solid.polyhedron_vertices(tetrahedron);

  SplitInfo result;
  result.vertex = new_vertex;
  std::array<std::array<index_t, 4>, 4> child_vertices;
  for (local_index_t f = 0; f < 4; ++f) {
    // The facet's vertices in the facet table's order, as polyhedron_facets_vertices lists them.
    const auto& facet = TETRAHEDRON_FACET_VERTICES[f];
    child_vertices[f] = {vertices[facet[0]], vertices[facet[1]], vertices[facet[2]], new_vertex};
  }
  const index_t first_child = builder.create_tetrahedra_around_vertex(child_vertices, new_vertex);
  std::array<index_t, 4> children{};
  for (local_index_t f = 0; f < 4; ++f) {
    children[f] = first_child + f;
    result.tetrahedra.emplace_back(children[f], tetrahedron);
  }

  if (solid.are_facets_enabled()) {
    for (const auto& edge : TETRAHEDRON_EDGE_VERTICES) {
      const std::array<index_t, 3> facet{vertices[edge[0]], vertices[edge[1]], new_vertex};
      result.facets.emplace_back(solid.facets().facet_from_vertices(facet).value(), NO_ID);
    }
  }
  if (solid.are_edges_enabled()) {
    for (const index_t vertex : vertices) {
      result.edges.emplace_back(solid.edges().edge_from_vertices({vertex, new_vertex}).value(),
                                NO_ID);
    }
  }

  for (local_index_t f = 0; f < 4; ++f) {
    if (adjacents[f]) {
      builder.set_polyhedron_adjacent(*adjacents[f], children[f]);
      builder.set_polyhedron_adjacent({children[f], 3}, adjacents[f]->polyhedron_id);
    }
  }
  for (const InnerAdjacency& inner : INNER_ADJACENCIES) {
    builder.set_polyhedron_adjacent({children[inner.tetrahedron], inner.facet},
                                    children[inner.adjacent]);
  }
  // The split tetrahedron keeps its vertices and its own adjacency records.
  state.retire_tetrahedron(tetrahedron);

  AttributeManager& vertex_attributes = solid.vertex_attribute_manager();
  if (vertex_attributes.has_interpolable_attributes()) {
    const std::array<double, 4> weights = safe_tetrahedron_barycentric_coordinates(
        solid.point(new_vertex), solid.tetrahedron(tetrahedron));
    AttributeLinearInterpolation interpolation;
    for (local_index_t v = 0; v < 4; ++v) {
      interpolation.indices.push_back(vertices[v]);
      interpolation.lambdas.push_back(weights[v]);
    }
    vertex_attributes.interpolate_attribute_value(interpolation, new_vertex);
  }
  AttributeManager& polyhedron_attributes = solid.polyhedron_attribute_manager();
  if (polyhedron_attributes.has_assignable_attributes()) {
    for (const Mapping<index_t>& child : result.tetrahedra) {
      polyhedron_attributes.assign_attribute_value(child.old_element, child.new_element);
    }
  }
  set_updated_tetrahedra(tetrahedron, children);
  return result;
}

}  // namespace talvo
