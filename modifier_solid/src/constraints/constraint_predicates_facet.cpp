// Constraint predicates of the operations on a facet (c0, c1, c2) between the apex a of its
// tetrahedron and the apex d across it: the 2-3 swap and the split-collapse into a both create
// the edge a-d and the facets (a, d, c_k).
#include <array>

#include "core/argument_checks.h"
#include "constraints/constraint_predicates_internal.h"
#include "talvo/modifier_solid/constraint_predicates.h"

namespace talvo {
namespace {

using internal::SolidConstraints;

// Shared test behind both predicates below. The status answers two independent questions: whether
// the operation may run, and whether the apex may move. An apex inside the solid that is not
// immuable therefore keeps APEX_FREE even when the operation is refused. The facet must be checked
// beforehand, since the mesh is read with it at once.
AllowedByConstraints facet_test(const ModifiableObject<TetrahedralSolid<3>>& modifiable,
                                const PolyhedronFacet& facet,
                                const std::optional<PolyhedronVertex>& vertex,
                                const SolidConstraints& constraints) {
  const TetrahedralSolid<3>& solid = modifiable.mesh();
  const VerticesModifier& modifier = modifiable.modifier();
  // Facet k of a tetrahedron lies opposite its vertex k, so the facet index also picks the apex.
  // The vertex across the facet is found the same way below.
  const index_t apex = solid.polyhedron_vertex({facet.polyhedron_id, facet.facet_id});
  std::optional<index_t> tshape_vertex;
  if (vertex) {
    // Converted to a mesh-wide index because is_apex_fixed compares it with the apex. Without a
    // vertex the optional stays empty and equals no apex.
    tshape_vertex = solid.polyhedron_vertex(*vertex);
  }
  const bool apex_fixed = internal::is_apex_fixed(modifiable, apex, tshape_vertex, constraints);
  const std::uint32_t apex_bit = apex_fixed ? 0 : AllowedByConstraints::APEX_FREE;

  AllowedByConstraints result;
  const std::optional<PolyhedronFacet> adjacent = solid.polyhedron_adjacent_facet(facet);
  if (!adjacent) {
    // Removing the facet's tetrahedron opens the border there: only a flat tetrahedron may go,
    // and only where the border is not fixed.
    const bool border_may_change =
        constraints.border_constraint != BorderConstraint::fixed &&
        (constraints.border_constraint != BorderConstraint::planar || vertex.has_value());
    // Under the planar rule a border facet passes with a vertex and is refused without one; under
    // the fixed rule it is refused either way.
    result.status = (border_may_change ? AllowedByConstraints::OPERATION_ALLOWED : 0) | apex_bit;
    return result;
  }
  const index_t opposite = solid.polyhedron_vertex({adjacent->polyhedron_id, adjacent->facet_id});
  const bool edge_forbidden = constraints.forbidden_edges.is_forbidden({apex, opposite}, modifier);
  if (edge_forbidden) {
    result.blocking_vertices.push_back(apex);
    result.blocking_vertices.push_back(opposite);
  }
  for (const index_t corner : solid.polyhedron_facet_vertices(facet)) {
    if (constraints.forbidden_facets.is_forbidden(std::array<index_t, 3>{{apex, opposite, corner}},
                                                  modifier)) {
      result.blocking_vertices.push_back(apex);
      result.blocking_vertices.push_back(opposite);
      // One forbidden facet settles the answer, so the loop stops here and only the apex bit is
      // kept.
      result.status = apex_bit;
      return result;
    }
  }
  result.status = (edge_forbidden ? 0 : AllowedByConstraints::OPERATION_ALLOWED) | apex_bit;
  return result;
}

}  // namespace

bool is_swap_facet_allowed_by_constraints(const ModifiableObject<TetrahedralSolid<3>>& modifiable,
                                          const PolyhedronFacet& facet,
                                          const std::optional<PolyhedronVertex>& vertex,
                                          const SolidConstraints& constraints) {
  internal::check_polyhedron_facet(modifiable.mesh(), facet,
                                   "[is_swap_facet_allowed_by_constraints]");
  // The swap needs a tetrahedron on each side of the facet. Without this exit, facet_test would
  // apply its border rule, which can allow the operation.
  if (modifiable.mesh().is_polyhedron_facet_on_border(facet)) {
    return false;
  }
  return facet_test(modifiable, facet, vertex, constraints).is_allowed();
}

// Unlike the swap, this accepts a border facet and lets the border rule decide. The whole result
// is returned, so the caller also learns whether the apex may move.
AllowedByConstraints allowed_split_collapse_facet_by_constraints(
    const ModifiableObject<TetrahedralSolid<3>>& modifiable, const PolyhedronFacet& facet,
    const std::optional<PolyhedronVertex>& vertex, const SolidConstraints& constraints) {
  internal::check_polyhedron_facet(modifiable.mesh(), facet,
                                   "[allowed_split_collapse_facet_by_constraints]");
  return facet_test(modifiable, facet, vertex, constraints);
}

}  // namespace talvo
