#include "operations/split_collapse_operations.h"

#include <array>
#include <cstddef>
#include <utility>
#include <vector>

#include "talvo/mesh/tetrahedral_solid.h"

namespace talvo::internal {

namespace {

// The facet edge with these vertices in the current mesh. Looked up afresh after every split: a
// facet edge known before it may belong to a tetrahedron the split replaced.
PolyhedronFacetEdge current_facet_edge(const TetrahedralSolidModifier& modifier,
                                       const std::array<index_t, 2>& vertices) {
  return modifier.solid().polyhedron_facet_edge_from_vertices(vertices).value();
}

void append_replaced(std::vector<index_t>& removed,
                     const SplitEdgeInfo::Mappings& split_tetrahedra) {
  for (const Mapping<index_t>& mapping : split_tetrahedra) {
    removed.push_back(mapping.old_element);
  }
}

void append_replaced(std::vector<index_t>& removed, const SplitFacetInfo& split) {
  for (const Mapping<index_t>& mapping : split.tetrahedra) {
    removed.push_back(mapping.old_element);
  }
}

// The collapse's part of the result, with room for the `nb_split_entries` replaced tetrahedra
// the caller appends: grown by appending, the list would be reallocated on every operation.
SplitCollapseInfo from_collapse(CollapseEdgeInfo&& collapse, index_t apex,
                                std::size_t nb_split_entries) {
  SplitCollapseInfo info;
  info.vertex = collapse.vertex.new_element;
  info.apex = apex;
  info.removed_tetrahedra = std::move(collapse.removed_tetrahedra);
  info.removed_tetrahedra.reserve(info.removed_tetrahedra.size() + nb_split_entries);
  info.modified_tetrahedra = std::move(collapse.modified_tetrahedra);
  return info;
}

std::size_t nb_entries(const SplitEdgeInfo& split) {
  return split.first_tetrahedra.size() + split.second_tetrahedra.size();
}

}  // namespace

SplitCollapseInfo split_collapse_edge(TetrahedralSolidModifier& modifier,
                                      const PolyhedronFacetEdge& edge, index_t apex,
                                      const Point<3>& point) {
  const SplitEdgeInfo split = modifier.split_edge(edge, point);
  SplitCollapseInfo info = from_collapse(
      modifier.collapse_edge(current_facet_edge(modifier, {apex, split.vertex}), point), apex,
      nb_entries(split));
  append_replaced(info.removed_tetrahedra, split.first_tetrahedra);
  append_replaced(info.removed_tetrahedra, split.second_tetrahedra);
  return info;
}

SplitCollapseInfo split_collapse_edge(TetrahedralSolidModifier& modifier,
                                      const PolyhedronFacetEdge& edge, index_t apex) {
  // A copy, not the solid's reference: the operations below create vertices and rewrite
  // tetrahedra while they read the point.
  const Point<3> apex_point = modifier.solid().point(apex);
  return split_collapse_edge(modifier, edge, apex, apex_point);
}

SplitCollapseInfo split_collapse_facet(TetrahedralSolidModifier& modifier,
                                       const PolyhedronFacet& facet, const Point<3>& point) {
  // Read before the split replaces the facet's tetrahedron.
  const index_t apex = modifier.solid().polyhedron_vertex({facet.polyhedron_id, facet.facet_id});
  const SplitFacetInfo split = modifier.split_facet(facet, point);
  SplitCollapseInfo info = from_collapse(
      modifier.collapse_edge(current_facet_edge(modifier, {apex, split.vertex}), point), apex,
      split.tetrahedra.size());
  append_replaced(info.removed_tetrahedra, split);
  return info;
}

SplitCollapseInfo split_collapse_facet(TetrahedralSolidModifier& modifier,
                                       const PolyhedronFacet& facet) {
  const index_t apex = modifier.solid().polyhedron_vertex({facet.polyhedron_id, facet.facet_id});
  const Point<3> apex_point = modifier.solid().point(apex);
  return split_collapse_facet(modifier, facet, apex_point);
}

SplitCollapseInfo split_split_collapse(TetrahedralSolidModifier& modifier,
                                       const PolyhedronFacetEdge& edge0,
                                       const PolyhedronFacetEdge& edge1, const Point<3>& point) {
  // The first split keeps edge1's vertices but may replace its tetrahedron: keep the vertices and
  // find the edge again afterwards.
  const std::array<index_t, 2> edge1_vertices =
      modifier.solid().polyhedron_facet_edge_vertices(edge1);
  const SplitEdgeInfo first = modifier.split_edge(edge0, point);
  const SplitEdgeInfo second =
      modifier.split_edge(current_facet_edge(modifier, edge1_vertices), point);
  SplitCollapseInfo info = from_collapse(
      modifier.collapse_edge(current_facet_edge(modifier, {first.vertex, second.vertex}), point),
      NO_ID, nb_entries(first) + nb_entries(second));
  append_replaced(info.removed_tetrahedra, first.first_tetrahedra);
  append_replaced(info.removed_tetrahedra, first.second_tetrahedra);
  append_replaced(info.removed_tetrahedra, second.first_tetrahedra);
  append_replaced(info.removed_tetrahedra, second.second_tetrahedra);
  return info;
}

}  // namespace talvo::internal
