// The modifier's virtual operations whose work lives in internal classes of their own files
// (collapse, swaps, adjacency removals, split-collapses, point moves). Derived modifiers
// override these slots; the compound operations call them back through the modifier.
#include "adjacency_removal_operations.h"
#include "collapse_edge.h"
#include "move_point_and_replace_vertex.h"
#include "split_collapse_operations.h"
#include "swap_edge.h"
#include "swap_facet.h"
#include "talvo/modifier_solid/tetrahedral_solid_modifier.h"

namespace talvo {

// The `internal::` qualifier is required in these forwarders: inside the class, the unqualified
// name finds the member functions and hides the free function of the same name.
TetrahedralSolidModifier::CollapseEdgeInfo TetrahedralSolidModifier::collapse_edge(
    const PolyhedronFacetEdge& edge, const Point<3>& point) {
  return internal::collapse_edge(*this, edge, point);
}

// The edge index is handed over as it is, without being turned into a facet edge first; overload
// resolution on the edge type picks the matching internal function.
TetrahedralSolidModifier::CollapseEdgeInfo TetrahedralSolidModifier::collapse_edge(
    index_t edge, const Point<3>& point) {
  return internal::collapse_edge(*this, edge, point);
}

TetrahedralSolidModifier::SwapFacetInfo TetrahedralSolidModifier::swap_facet(
    const PolyhedronFacet& facet) {
  return internal::swap_facet(*this, facet);
}

// Nothing is checked in this body, so `swap_edge` in `internal` receives `edge` and `apex` exactly
// as the caller gave them.
TetrahedralSolidModifier::SwapEdgeInfo TetrahedralSolidModifier::swap_edge(
    const PolyhedronFacetEdge& edge, index_t apex) {
  return internal::swap_edge(*this, edge, apex);
}

std::array<index_t, 2> TetrahedralSolidModifier::remove_double_adjacency(
    const PolyhedronFacetEdge& edge) {
  return internal::remove_double_adjacency(*this, edge);
}

std::array<index_t, 2> TetrahedralSolidModifier::remove_triple_adjacency(
    const PolyhedronVertex& vertex) {
  return internal::remove_triple_adjacency(*this, vertex);
}

// No point is passed on here, so any position the operation needs is settled inside `internal`;
// the next overload lets the caller supply it.
TetrahedralSolidModifier::SplitCollapseInfo TetrahedralSolidModifier::split_collapse_edge(
    const PolyhedronFacetEdge& edge, index_t apex) {
  return internal::split_collapse_edge(*this, edge, apex);
}

TetrahedralSolidModifier::SplitCollapseInfo TetrahedralSolidModifier::split_collapse_edge(
    const PolyhedronFacetEdge& edge, index_t apex, const Point<3>& point) {
  return internal::split_collapse_edge(*this, edge, apex, point);
}

TetrahedralSolidModifier::SplitCollapseInfo TetrahedralSolidModifier::split_collapse_facet(
    const PolyhedronFacet& facet) {
  return internal::split_collapse_facet(*this, facet);
}

TetrahedralSolidModifier::SplitCollapseInfo TetrahedralSolidModifier::split_collapse_facet(
    const PolyhedronFacet& facet, const Point<3>& point) {
  return internal::split_collapse_facet(*this, facet, point);
}

// The two edges have the same type, so exchanging them compiles silently; their order is kept as
// given.
TetrahedralSolidModifier::SplitCollapseInfo TetrahedralSolidModifier::split_split_collapse(
    const PolyhedronFacetEdge& edge0, const PolyhedronFacetEdge& edge1, const Point<3>& point) {
  return internal::split_split_collapse(*this, edge0, edge1, point);
}

// Unlike the other operations here, this one returns nothing, so a caller that needs the former
// position has to read it before the call.
void TetrahedralSolidModifier::move_point(index_t vertex, const Point<3>& point) {
  internal::move_point(*this, vertex, point);
}

// Both vertices are plain indices and the compiler cannot catch a swap: the vertex being replaced
// comes first, its replacement second.
ReplaceVertexInfo TetrahedralSolidModifier::replace_vertex(index_t old_vertex,
                                                           index_t new_vertex) {
  return internal::replace_vertex(*this, old_vertex, new_vertex);
}

}  // namespace talvo
