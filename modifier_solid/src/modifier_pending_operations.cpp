// Operations whose implementation has not landed yet. Each throws an internal error naming
// itself; an operation moves out of this file into its own when it is written.
#include <any>
#include <string>
#include <string_view>

#include "talvo/modifier_solid/modifier_solid_exception.h"
#include "talvo/modifier_solid/tetrahedral_solid_modifier.h"

namespace talvo {
namespace {

// Builds the one message format the operations below share. `[[noreturn]]` tells the compiler that
// control does not come back, so callers with a return type need no return statement after the
// call.
[[noreturn]] void throw_not_available(std::string_view operation) {
  // For "swap_edge" the message reads "[TetrahedralSolidModifier::swap_edge] Not available yet".
  // The attached std::any is not empty: it holds a std::nullptr_t, so has_value() is true and a
  // cast to another type fails.
  throw TalvoCommonModifierSolidException(
      std::any{nullptr}, ExceptionType::internal,
      std::string{"[TetrahedralSolidModifier::"}.append(operation).append("] Not available yet"));
}

}  // namespace

// The parameters stay unnamed because the body ignores them: even an invalid edge or point gets
// this internal error rather than an argument error.
TetrahedralSolidModifier::CollapseEdgeInfo TetrahedralSolidModifier::collapse_edge(
    const PolyhedronFacetEdge&, const Point<3>&) {
  throw_not_available("collapse_edge");
}

// Passes the same name as the overload above, so the message alone does not tell which of the two
// was called.
TetrahedralSolidModifier::CollapseEdgeInfo TetrahedralSolidModifier::collapse_edge(
    index_t, const Point<3>&) {
  throw_not_available("collapse_edge");
}

TetrahedralSolidModifier::SwapFacetInfo TetrahedralSolidModifier::swap_facet(
    const PolyhedronFacet&) {
  throw_not_available("swap_facet");
}

TetrahedralSolidModifier::SwapEdgeInfo TetrahedralSolidModifier::swap_edge(
    const PolyhedronFacetEdge&, index_t) {
  throw_not_available("swap_edge");
}

std::array<index_t, 2> TetrahedralSolidModifier::remove_double_adjacency(
    const PolyhedronFacetEdge&) {
  throw_not_available("remove_double_adjacency");
}

std::array<index_t, 2> TetrahedralSolidModifier::remove_triple_adjacency(
    const PolyhedronVertex&) {
  throw_not_available("remove_triple_adjacency");
}

TetrahedralSolidModifier::SplitCollapseInfo TetrahedralSolidModifier::split_collapse_edge(
    const PolyhedronFacetEdge&, index_t) {
  throw_not_available("split_collapse_edge");
}

TetrahedralSolidModifier::SplitCollapseInfo TetrahedralSolidModifier::split_collapse_edge(
    const PolyhedronFacetEdge&, index_t, const Point<3>&) {
  throw_not_available("split_collapse_edge");
}

TetrahedralSolidModifier::SplitCollapseInfo TetrahedralSolidModifier::split_collapse_facet(
    const PolyhedronFacet&) {
  throw_not_available("split_collapse_facet");
}

TetrahedralSolidModifier::SplitCollapseInfo TetrahedralSolidModifier::split_collapse_facet(
    const PolyhedronFacet&, const Point<3>&) {
  throw_not_available("split_collapse_facet");
}

TetrahedralSolidModifier::SplitCollapseInfo TetrahedralSolidModifier::split_split_collapse(
    const PolyhedronFacetEdge&, const PolyhedronFacetEdge&, const Point<3>&) {
  throw_not_available("split_split_collapse");
}

// With no result to return, the exception is the caller's only sign that the point has not moved.
void TetrahedralSolidModifier::move_point(index_t, const Point<3>&) {
  throw_not_available("move_point");
}

ReplaceVertexInfo TetrahedralSolidModifier::replace_vertex(index_t, index_t) {
  throw_not_available("replace_vertex");
}

}  // namespace talvo
