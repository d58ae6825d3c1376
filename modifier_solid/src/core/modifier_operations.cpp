// The modifier's virtual operations whose work lives in internal classes of their own files
// (collapse, swaps, adjacency removals, split-collapses, point moves). Derived modifiers
// override these slots; the compound operations call them back through the modifier.
#include <absl/strings/str_cat.h>

#include <algorithm>

#include "operations/adjacency_removal_operations.h"
#include "core/argument_checks.h"
#include "operations/collapse_edge.h"
#include "operations/move_point_and_replace_vertex.h"
#include "operations/split_collapse_operations.h"
#include "operations/swap_edge.h"
#include "operations/swap_facet.h"
#include "talvo/modifier_solid/modifier_solid_exception.h"
#include "talvo/modifier_solid/tetrahedral_solid_modifier.h"

namespace talvo {
namespace {

// Call names that are reported from more than one function, either by a check helper and its
// operation or by two overloads, so that the messages agree. The other operations pass their name
// as a literal.
constexpr absl::string_view SPLIT_COLLAPSE_EDGE = "[TetrahedralSolidModifier::split_collapse_edge]";
constexpr absl::string_view SPLIT_COLLAPSE_FACET =
    "[TetrahedralSolidModifier::split_collapse_facet]";
constexpr absl::string_view SPLIT_SPLIT_COLLAPSE =
    "[TetrahedralSolidModifier::split_split_collapse]";

// A compound operation splits before it collapses: what would make the collapse fail is refused
// before the split, so that a refused call changes nothing.

// The apex must share a facet with the edge, or the split's new vertex has no edge to it.
void check_split_collapse_edge(const TetrahedralSolidModifier& modifier,
                               const PolyhedronFacetEdge& edge, index_t apex) {
  // Has to come first: the lookups below index the solid with the edge's tetrahedron and local
  // indices, and a retired tetrahedron still has an index within range.
  internal::check_active_polyhedron_facet_edge(modifier, edge, SPLIT_COLLAPSE_EDGE);
  const TetrahedralSolid<3>& solid = modifier.solid();
  // A range check with its own message, so that a bad index such as NO_ID is not reported as a
  // ring problem.
  internal::check_vertex(solid, apex, SPLIT_COLLAPSE_EDGE);
  const std::array<index_t, 2> vertices = solid.polyhedron_facet_edge_vertices(edge);
  // Every tetrahedron visited holds both ends of the edge, so any other vertex of it forms a facet
  // with the edge. For edge (5, 9) and tetrahedron {5, 9, 12, 20}, apex 12 or 20 is accepted. Apex
  // 5 is in the tetrahedron too, but it is an end of the edge and is refused.
  for (const index_t tetrahedron : solid.polyhedra_around_edge(edge)) {
    if (solid.vertex_in_polyhedron(tetrahedron, apex) && apex != vertices[0] &&
        apex != vertices[1]) {
      return;
    }
  }
  // Reached when no tetrahedron around the edge holds the apex, and also when the apex is an end
  // of the edge. The exception carries the edge's barycenter as its data, to locate the failure.
  throw TalvoCommonModifierSolidException(
      solid.edge_barycenter(vertices), ExceptionType::data,
      absl::StrCat(SPLIT_COLLAPSE_EDGE, " Apex ", apex, " is not in the one ring of edge (",
                   vertices[0], ", ", vertices[1], ")"));
}

// Two different edges of one tetrahedron, or the two new vertices share no edge to collapse.
void check_split_split_collapse(const TetrahedralSolidModifier& modifier,
                                const PolyhedronFacetEdge& edge0,
                                const PolyhedronFacetEdge& edge1) {
  // Both edges are checked before either is read, since they may be given through different
  // tetrahedra.
  internal::check_active_polyhedron_facet_edge(modifier, edge0, SPLIT_SPLIT_COLLAPSE);
  internal::check_active_polyhedron_facet_edge(modifier, edge1, SPLIT_SPLIT_COLLAPSE);
  const TetrahedralSolid<3>& solid = modifier.solid();
  std::array<index_t, 2> vertices0 = solid.polyhedron_facet_edge_vertices(edge0);
  std::array<index_t, 2> vertices1 = solid.polyhedron_facet_edge_vertices(edge1);
  // The same edge can be given through another facet or tetrahedron with its ends in the other
  // order. Sorting makes (9, 5) and (5, 9) compare equal, so that naming one edge twice is
  // refused.
  std::sort(vertices0.begin(), vertices0.end());
  std::sort(vertices1.begin(), vertices1.end());
  if (vertices0 != vertices1) {
    // The search covers all tetrahedra around edge0, not just the one it was given through,
    // because edge1 may be named from a neighbour. Edges that meet at a vertex pass: (5, 9) and
    // (5, 12) are both in {5, 9, 12, 20}.
    for (const index_t tetrahedron : solid.polyhedra_around_edge(edge0)) {
      if (solid.edge_vertices_in_polyhedron(tetrahedron, vertices1)) {
        return;
      }
    }
  }
  // Reached for one edge given twice and for two edges without a common tetrahedron. The message
  // prints the sorted vertices, which may not be in the caller's order.
  throw TalvoCommonModifierSolidException(
      solid.edge_barycenter(vertices0), ExceptionType::data,
      absl::StrCat(SPLIT_SPLIT_COLLAPSE, " Edges (", vertices0[0], ", ", vertices0[1], ") and (",
                   vertices1[0], ", ", vertices1[1], ") are not two edges of one tetrahedron"));
}

}  // namespace

TetrahedralSolidModifier::CollapseEdgeInfo TetrahedralSolidModifier::collapse_edge(
    const PolyhedronFacetEdge& edge, const Point<3>& point) {
  return internal::collapse_edge(*this, edge, point);
}

// Takes an index of the edge store, where the overload above takes an edge by its tetrahedron,
// local facet and local facet edge.
TetrahedralSolidModifier::CollapseEdgeInfo TetrahedralSolidModifier::collapse_edge(
    index_t edge, const Point<3>& point) {
  return internal::collapse_edge(*this, edge, point);
}

TetrahedralSolidModifier::SwapFacetInfo TetrahedralSolidModifier::swap_facet(
    const PolyhedronFacet& facet) {
  // The range check alone would let a replaced tetrahedron through, since it keeps its index until
  // the next clean; the active flag is what refuses it.
  internal::check_active_polyhedron_facet(*this, facet, "[TetrahedralSolidModifier::swap_facet]");
  return internal::swap_facet(*this, facet);
}

TetrahedralSolidModifier::SwapEdgeInfo TetrahedralSolidModifier::swap_edge(
    const PolyhedronFacetEdge& edge, index_t apex) {
  internal::check_active_polyhedron_facet_edge(*this, edge,
                                               "[TetrahedralSolidModifier::swap_edge]");
  // The apex is a vertex index of the whole solid, not a local index from 0 to 3, so it is
  // compared with the number of vertices.
  internal::check_vertex(solid(), apex, "[TetrahedralSolidModifier::swap_edge]");
  return internal::swap_edge(*this, edge, apex);
}

std::array<index_t, 2> TetrahedralSolidModifier::remove_double_adjacency(
    const PolyhedronFacetEdge& edge) {
  internal::check_active_polyhedron_facet_edge(
      *this, edge, "[TetrahedralSolidModifier::remove_double_adjacency]");
  return internal::remove_double_adjacency(*this, edge);
}

std::array<index_t, 2> TetrahedralSolidModifier::remove_triple_adjacency(
    const PolyhedronVertex& vertex) {
  // The vertex is named by its tetrahedron and a local index from 0 to 3, so the check covers both
  // parts and then the tetrahedron's active flag.
  internal::check_active_polyhedron_vertex(*this, vertex,
                                           "[TetrahedralSolidModifier::remove_triple_adjacency]");
  return internal::remove_triple_adjacency(*this, vertex);
}

TetrahedralSolidModifier::SplitCollapseInfo TetrahedralSolidModifier::split_collapse_edge(
    const PolyhedronFacetEdge& edge, index_t apex) {
  // Also checks the edge itself, so no separate check of the edge is needed here.
  check_split_collapse_edge(*this, edge, apex);
  return internal::split_collapse_edge(*this, edge, apex);
}

TetrahedralSolidModifier::SplitCollapseInfo TetrahedralSolidModifier::split_collapse_edge(
    const PolyhedronFacetEdge& edge, index_t apex, const Point<3>& point) {
  check_split_collapse_edge(*this, edge, apex);
  // A NaN or infinite coordinate is refused here, while the mesh is still unchanged; after the
  // split it would be too late to refuse the call.
  internal::check_point(point, SPLIT_COLLAPSE_EDGE);
  return internal::split_collapse_edge(*this, edge, apex, point);
}

TetrahedralSolidModifier::SplitCollapseInfo TetrahedralSolidModifier::split_collapse_facet(
    const PolyhedronFacet& facet) {
  // No helper is needed as for the edge version: the call takes no apex, so there is no relation
  // between two elements to verify.
  internal::check_active_polyhedron_facet(*this, facet, SPLIT_COLLAPSE_FACET);
  return internal::split_collapse_facet(*this, facet);
}

TetrahedralSolidModifier::SplitCollapseInfo TetrahedralSolidModifier::split_collapse_facet(
    const PolyhedronFacet& facet, const Point<3>& point) {
  internal::check_active_polyhedron_facet(*this, facet, SPLIT_COLLAPSE_FACET);
  internal::check_point(point, SPLIT_COLLAPSE_FACET);
  return internal::split_collapse_facet(*this, facet, point);
}

TetrahedralSolidModifier::SplitCollapseInfo TetrahedralSolidModifier::split_split_collapse(
    const PolyhedronFacetEdge& edge0, const PolyhedronFacetEdge& edge1, const Point<3>& point) {
  // Runs before the point check, so a call with both unrelated edges and a bad point reports the
  // edges.
  check_split_split_collapse(*this, edge0, edge1);
  internal::check_point(point, SPLIT_SPLIT_COLLAPSE);
  return internal::split_split_collapse(*this, edge0, edge1, point);
}

void TetrahedralSolidModifier::move_point(index_t vertex, const Point<3>& point) {
  internal::check_vertex(solid(), vertex, "[TetrahedralSolidModifier::move_point]");
  internal::check_point(point, "[TetrahedralSolidModifier::move_point]");
  internal::move_point(*this, vertex, point);
}

ReplaceVertexInfo TetrahedralSolidModifier::replace_vertex(index_t old_vertex,
                                                           index_t new_vertex) {
  // Both indices are checked before the replacement starts. Range is the whole test: the
  // modifier's state keeps active flags for tetrahedra and facets, not for vertices.
  internal::check_vertex(solid(), old_vertex, "[TetrahedralSolidModifier::replace_vertex]");
  internal::check_vertex(solid(), new_vertex, "[TetrahedralSolidModifier::replace_vertex]");
  return internal::replace_vertex(*this, old_vertex, new_vertex);
}

}  // namespace talvo
