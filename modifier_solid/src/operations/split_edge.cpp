/*
 * Replaces each tetrahedron around an edge by two new ones and brings adjacencies, the edge and
 * facet stores, attributes and the modifier's update records in line. A driver checks its input,
 * build_infos copies the vertices and neighbours of the tetrahedra, and only then is the new
 * vertex created and split run. Inside split, all halves exist before any is connected, because
 * tetrahedra around the edge look up each other's halves in infos_ through positions_. The result
 * lists are filled next, and attribute copies and update records come last because they are driven
 * by those lists.
 */
#include "operations/split_edge.h"

#include <absl/strings/str_cat.h>

#include <algorithm>
#include <any>
#include <initializer_list>

#include "core/argument_checks.h"
#include "core/modifier_state.h"
#include "operations/vertex_interpolation.h"
#include "talvo/geometry/barycentric.h"
#include "talvo/modifier_solid/modifier_solid_exception.h"

namespace talvo {
namespace {

constexpr std::size_t HALF_A = 0;  // keeps w0
constexpr std::size_t HALF_B = 1;  // keeps w1

// Neighbours around the edge report the same edge or facet once each, with identical mappings.
// Sorting puts equal mappings side by side, which std::unique needs to drop the repeats. The order
// of insertion is lost, so a list treated this way can no longer be indexed by tetrahedron.
void sort_unique(SplitEdgeInfo::Mappings& mappings) {
  std::sort(mappings.begin(), mappings.end());
  mappings.erase(std::unique(mappings.begin(), mappings.end()), mappings.end());
}

// Goes through the vertices to get from a tetrahedron's local facet to its index in the facet
// store. Needs facets enabled and the facet already stored: value() throws
// std::bad_optional_access otherwise.
index_t store_facet_of(const TetrahedralSolid<3>& solid, const PolyhedronFacet& facet) {
  return solid.facets().facet_from_vertices(solid.polyhedron_facet_vertices(facet)).value();
}

// Over the lists in order: first the assignable attributes of every known old element are
// copied to its new element, then every such replacement is recorded.
template <typename Record>
void transfer_and_record(AttributeManager& attributes,
                         std::initializer_list<const SplitEdgeInfo::Mappings*> lists,
                         Record&& record) {
  // Two separate passes: when the first record call runs, every new element in all the lists
  // already carries its attribute values. Entries with NO_ID as old element have nothing to copy
  // from and replace nothing, so both passes skip them.
  if (attributes.has_assignable_attributes()) {
    for (const SplitEdgeInfo::Mappings* list : lists) {
      for (const Mapping<index_t>& m : *list) {
        if (m.old_element != NO_ID) {
          attributes.assign_attribute_value(m.old_element, m.new_element);
        }
      }
    }
  }
  for (const SplitEdgeInfo::Mappings* list : lists) {
    for (const Mapping<index_t>& m : *list) {
      if (m.old_element != NO_ID) {
        record(m);
      }
    }
  }
}

}  // namespace

void SplitEdge::TetrahedronPositions::insert(index_t tetrahedron, std::size_t position) {
  if (find(tetrahedron) == NOT_FOUND) {
    entries_.emplace_back(tetrahedron, position);
  }
}

std::size_t SplitEdge::TetrahedronPositions::find(index_t tetrahedron) const {
  for (const auto& [listed, position] : entries_) {
    if (listed == tetrahedron) {
      return position;
    }
  }
  return NOT_FOUND;
}

// The order of edge_vertices matters: its first vertex is w0, so it decides which halves, edges
// and facets end up in the first_ lists of the result and which in the second_ lists.
SplitEdge::SplitEdge(TetrahedralSolidModifier& modifier, internal::ModifierState& state,
                     const std::array<index_t, 2>& edge_vertices, index_t edge)
    : modifier_(modifier), state_(state), edge_vertices_(edge_vertices), edge_(edge) {}

void SplitEdge::build_infos(const PolyhedraAroundEdge& around) {
  const TetrahedralSolid<3>& solid = state_.solid();
  if (around.empty()) {
    throw TalvoCommonModifierSolidException(solid.edge_barycenter(edge_vertices_),
                                            ExceptionType::data,
                                            "[SplitEdge] Given edge corresponds to no tetrahedron");
  }
  // Everything read from here on is a copy, so that split can still consult the mesh as it was
  // before the split once adjacencies have been overwritten.
  infos_.reserve(around.size());
  for (const index_t tetrahedron : around) {
    if (!state_.is_tetrahedron_active(tetrahedron)) {
      throw TalvoCommonModifierSolidException(solid.polyhedron_barycenter(tetrahedron),
                                              ExceptionType::internal,
                                              "[SplitEdge] Tetrahedron should be active");
    }
    TetrahedronInfo info;
    info.tetrahedron = tetrahedron;
    info.vertices = solid.polyhedron_vertices(tetrahedron);
    // Both edge vertices must belong to the tetrahedron: std::find returns the end for a missing
    // one, which would give position 4, outside the valid 0 to 3.
    for (std::size_t k = 0; k < 2; ++k) {
      info.edge_positions[k] = static_cast<std::uint32_t>(
          std::find(info.vertices.begin(), info.vertices.end(), edge_vertices_[k]) -
          info.vertices.begin());
    }
    const std::uint32_t e0 = info.edge_positions[0];
    const std::uint32_t e1 = info.edge_positions[1];
    // The pairs are looked up with the smaller position first. For e0 = 0 and e1 = 1 the odd order
    // is (0, 1, 3, 2), so o0 = 3 and o1 = 2; for e0 = 1 and e1 = 0 the same entry is read and
    // swapped to o0 = 2 and o1 = 3, and (1, 0, 2, 3) is odd again.
    if (e0 < e1) {
      const auto& others = state_.opposite_pairs().at({e0, e1});
      info.opposite_positions = {others.first, others.second};
    } else {
      // Swapping the edge's ends swaps the other two as well, so the permutation stays odd.
      const auto& others = state_.opposite_pairs().at({e1, e0});
      info.opposite_positions = {others.second, others.first};
    }
    info.adjacents = solid.polyhedron_adjacent_facets(tetrahedron);
    // Must precede the push_back: the current size of infos_ is the index this info is about to
    // get.
    positions_.insert(tetrahedron, infos_.size());
    infos_.push_back(std::move(info));
  }
}

SplitEdgeInfo SplitEdge::split(index_t new_vertex) {
  // Connecting one tetrahedron reads the halves of its neighbours around the edge, so this loop
  // over infos_ has to finish before the connecting loop starts. It also puts the new edges and
  // facets in place for the store lookups of add_edges and add_facets.
  create_halves(new_vertex);
  for (const TetrahedronInfo& info : infos_) {
    connect_halves(info);
  }
  const TetrahedralSolid<3>& solid = state_.solid();
  SplitEdgeInfo result{static_cast<index_t>(infos_.size()), solid.are_edges_enabled(),
                       solid.are_facets_enabled()};
  result.vertex = new_vertex;
  result.edge_vertices = edge_vertices_;
  // A mapping is written new element first, old element second. Entry i of both lists belongs to
  // infos_[i], so the same old tetrahedron appears once in each list.
  for (std::size_t i = 0; i < infos_.size(); ++i) {
    result.first_tetrahedra[i] = {infos_[i].halves[HALF_A], infos_[i].tetrahedron};
    result.second_tetrahedra[i] = {infos_[i].halves[HALF_B], infos_[i].tetrahedron};
  }
  add_edges(result);
  add_facets(result);
  record_replacements(result);
  return result;
}

void SplitEdge::create_halves(index_t new_vertex) {
  const TetrahedralSolid<3>& solid = state_.solid();
  TetrahedralSolidBuilder<3>& builder = state_.builder();
  for (TetrahedronInfo& info : infos_) {
    if (!state_.is_tetrahedron_active(info.tetrahedron)) {
      // Only a tetrahedron listed twice around the edge gets here.
      throw TalvoCommonModifierSolidException(
          solid.polyhedron_barycenter(info.tetrahedron), ExceptionType::internal,
          "[SplitEdge::split] Tetrahedron is inactive (already split)");
    }
    const auto x = [&info](std::uint32_t position) { return info.vertices[position]; };
    const std::uint32_t o0 = info.opposite_positions[0];
    const std::uint32_t o1 = info.opposite_positions[1];
    // Each half is the old tetrahedron with one end of the edge replaced by the new vertex,
    // reordered by an even permutation so that the orientation is kept. With vertices {10, 11, 12,
    // 13}, edge (10, 11), o0 = 3, o1 = 2 and new vertex 20, the halves are {20, 13, 12, 10} and
    // {20, 12, 13, 11}. connect_halves and add_facets depend on this exact vertex order through
    // their local facet numbers.
    const std::array<std::array<index_t, 4>, 2> halves{
        {{new_vertex, x(o0), x(o1), x(info.edge_positions[0])},
         {new_vertex, x(o1), x(o0), x(info.edge_positions[1])}}};
    // Both halves come from one call and have consecutive indices; the call returns the first of
    // them.
    const index_t first = builder.create_tetrahedra_around_vertex(halves, new_vertex);
    info.halves[HALF_A] = first;
    info.halves[HALF_B] = first + 1;
    // Retiring inside the loop is what lets the activity check above catch a second entry for the
    // same tetrahedron.
    state_.retire_tetrahedron(info.tetrahedron);
  }
}

std::array<index_t, 2> SplitEdge::halves_of(index_t tetrahedron) const {
  const std::size_t position = positions_.find(tetrahedron);
  if (position == TetrahedronPositions::NOT_FOUND) {
    return {NO_ID, NO_ID};
  }
  return infos_[position].halves;
}

// Local facet i lies opposite local vertex i. In both halves facet 0 is therefore the old outer
// facet, facets 1 and 2 are halves of the two old facets through the edge, and facet 3 is the new
// facet between the halves. The old neighbours come from info.adjacents, not from the solid, whose
// adjacencies change as the loop in split advances.
void SplitEdge::connect_halves(const TetrahedronInfo& info) {
  TetrahedralSolidBuilder<3>& builder = state_.builder();
  const index_t a = info.halves[HALF_A];
  const index_t b = info.halves[HALF_B];
  // Facet 0 of each half (opposite p) is the old outer facet opposite the other edge vertex.
  for (std::size_t k = 0; k < 2; ++k) {
    const index_t half = info.halves[k];
    // The index is 1 - k because half A, with k = 0, keeps w0 and so lies on the facet opposite
    // w1. Without a neighbour the facet is on the border and there is nothing to link.
    const std::optional<PolyhedronFacet>& outer = info.adjacents[info.edge_positions[1 - k]];
    if (!outer) {
      continue;
    }
    const std::size_t position = positions_.find(outer->polyhedron_id);
    // A neighbour across this facet that is also around the edge has the same four vertices and is
    // itself replaced. The link then goes to its half on the same side, and the way back is set
    // when that neighbour is connected. Otherwise the neighbour stays in the mesh, and its own
    // facet has to be redirected to the new half here.
    if (position != TetrahedronPositions::NOT_FOUND) {
      builder.set_polyhedron_adjacent({half, 0}, infos_[position].halves[k]);
    } else {
      builder.set_polyhedron_adjacent({half, 0}, outer->polyhedron_id);
      builder.set_polyhedron_adjacent(*outer, half);
    }
  }
  // The two old facets through the edge are shared with the neighbours around it, whose halves
  // on the same side face these halves.
  const auto glue = [&builder](const PolyhedronFacet& facet, index_t adjacent) {
    if (adjacent == NO_ID) {
      builder.unset_polyhedron_adjacent(facet);
    } else {
      builder.set_polyhedron_adjacent(facet, adjacent);
    }
  };
  // The old facet opposite o0 is cut into facet 1 of A, where o0 comes second, and facet 2 of B,
  // where o0 comes third. For the facet opposite o1 the two numbers swap. Only this tetrahedron's
  // side is written; the neighbour writes its own side on its turn. If the neighbour is not in the
  // list, halves_of gives NO_ID and the link is cleared.
  if (const std::optional<PolyhedronFacet>& across = info.adjacents[info.opposite_positions[0]]) {
    const std::array<index_t, 2> q = halves_of(across->polyhedron_id);
    glue({a, 1}, q[HALF_A]);
    glue({b, 2}, q[HALF_B]);
  }
  if (const std::optional<PolyhedronFacet>& across = info.adjacents[info.opposite_positions[1]]) {
    const std::array<index_t, 2> q = halves_of(across->polyhedron_id);
    glue({a, 2}, q[HALF_A]);
    glue({b, 1}, q[HALF_B]);
  }
  builder.set_polyhedron_adjacent({a, 3}, b);
  builder.set_polyhedron_adjacent({b, 3}, a);
}

void SplitEdge::add_edges(SplitEdgeInfo& result) const {
  const TetrahedralSolid<3>& solid = state_.solid();
  if (!solid.are_edges_enabled()) {
    return;
  }
  const SolidEdges<3>& edges = solid.edges();
  const index_t p = result.vertex;
  // Each tetrahedron contributes the edges from the new vertex to its two other vertices, and
  // consecutive tetrahedra share one. Five tetrahedra closing a ring write 10 entries, of which 5
  // remain after sorting; five in an open fan leave 6. The old element is NO_ID since these edges
  // replace none.
  for (std::size_t i = 0; i < infos_.size(); ++i) {
    const TetrahedronInfo& info = infos_[i];
    for (std::size_t k = 0; k < 2; ++k) {
      const index_t other = info.vertices[info.opposite_positions[k]];
      result.middle_edges[2 * i + k] = {edges.edge_from_vertices({other, p}).value(), NO_ID};
    }
  }
  result.first_edges.emplace_back(edges.edge_from_vertices({edge_vertices_[0], p}).value(),
                                  edge_);
  result.second_edges.emplace_back(edges.edge_from_vertices({edge_vertices_[1], p}).value(),
                                   edge_);
  sort_unique(result.middle_edges);
}

void SplitEdge::add_facets(SplitEdgeInfo& result) {
  const TetrahedralSolid<3>& solid = state_.solid();
  if (!solid.are_facets_enabled()) {
    return;
  }
  const SolidFacets<3>& facets = solid.facets();
  for (std::size_t i = 0; i < infos_.size(); ++i) {
    const TetrahedronInfo& info = infos_[i];
    const index_t w0 = info.vertices[info.edge_positions[0]];
    const index_t w1 = info.vertices[info.edge_positions[1]];
    // F_k: the old facet through the edge and x_ok.
    std::array<index_t, 2> old_facets{};
    for (std::size_t k = 0; k < 2; ++k) {
      const std::array<index_t, 3> vertices{info.vertices[info.opposite_positions[k]], w0, w1};
      // The old facets are still looked up in the store after their tetrahedra were retired: their
      // indices are needed as the old elements of the mappings, and they are only switched to
      // inactive further down.
      old_facets[k] = facets.facet_from_vertices(vertices).value();
    }
    const index_t a = info.halves[HALF_A];
    const index_t b = info.halves[HALF_B];
    // The facet between the two halves belongs to this tetrahedron alone, so middle_facets has no
    // repeats and stays indexed by tetrahedron. The pairing below follows from the vertex order of
    // the halves: facet 1 of A is opposite o0, so it contains o1 and comes from old_facets[1],
    // while facet 1 of B is opposite o1 and comes from old_facets[0].
    result.middle_facets[i] = {store_facet_of(solid, {a, 3}), NO_ID};
    result.first_facets[2 * i] = {store_facet_of(solid, {a, 1}), old_facets[1]};
    result.first_facets[2 * i + 1] = {store_facet_of(solid, {a, 2}), old_facets[0]};
    result.second_facets[2 * i] = {store_facet_of(solid, {b, 1}), old_facets[0]};
    result.second_facets[2 * i + 1] = {store_facet_of(solid, {b, 2}), old_facets[1]};
  }
  // Each old facet is cut in two and appears in both lists, so it is set inactive once per side,
  // with the same outcome.
  for (SplitEdgeInfo::Mappings* side : {&result.first_facets, &result.second_facets}) {
    sort_unique(*side);
    for (const Mapping<index_t>& m : *side) {
      state_.set_facet_active(m.old_element, false);
    }
  }
}

void SplitEdge::record_replacements(const SplitEdgeInfo& result) {
  const TetrahedralSolid<3>& solid = state_.solid();
  // The middle lists are left out of all three calls: their old elements are NO_ID, so there is
  // nothing to copy or record. Both halves get the attribute values of the tetrahedron they came
  // from.
  transfer_and_record(solid.polyhedron_attribute_manager(),
                      {&result.first_tetrahedra, &result.second_tetrahedra},
                      [this](const Mapping<index_t>& m) { modifier_.set_updated_tetrahedron(m); });
  if (solid.are_facets_enabled()) {
    transfer_and_record(solid.facets().facet_attribute_manager(),
                        {&result.first_facets, &result.second_facets},
                        [this](const Mapping<index_t>& m) { modifier_.set_updated_facet(m); });
  }
  if (solid.are_edges_enabled()) {
    transfer_and_record(solid.edges().edge_attribute_manager(),
                        {&result.first_edges, &result.second_edges},
                        [this](const Mapping<index_t>& m) { modifier_.set_updated_edge(m); });
  }
}

SplitEdgeInfo split_polyhedron_facet_edge(TetrahedralSolidModifier& modifier,
                                          internal::ModifierState& state,
                                          const PolyhedronFacetEdge& edge, const Point<3>& point) {
  const TetrahedralSolid<3>& solid = state.solid();
  internal::check_active_polyhedron_facet_edge(modifier, edge,
                                               "[TetrahedralSolidModifier::split_edge]");
  internal::check_point(point, "[TetrahedralSolidModifier::split_edge]");
  const std::array<index_t, 2> vertices = solid.polyhedron_facet_edge_vertices(edge);
  // NO_ID is enough when edges are disabled, because add_edges then returns before it uses the
  // index.
  const index_t edge_index =
      solid.are_edges_enabled() ? solid.edges().edge_from_vertices(vertices).value() : NO_ID;
  SplitEdge split{modifier, state, vertices, edge_index};
  // The shell is read before the new vertex exists: a refused split changes nothing.
  split.build_infos(solid.polyhedra_around_edge(vertices, edge.polyhedron_facet.polyhedron_id));
  const index_t new_vertex = state.builder().create_point(point);
  // Comes after create_point because it needs the index of the new vertex, and before split so
  // that the vertex has its attribute values by the time the modifier's update records are made.
  internal::interpolate_on_edge(solid, vertices, new_vertex);
  return split.split(new_vertex);
}

SplitEdgeInfo split_store_edge(TetrahedralSolidModifier& modifier, internal::ModifierState& state,
                               index_t edge, const Point<3>& point) {
  const TetrahedralSolid<3>& solid = state.solid();
  const index_t nb_edges = solid.edges().nb_edges();
  // Has to come before the vertices of the edge are read. With 12 edges, index 11 is accepted and
  // 12 is refused.
  if (edge >= nb_edges) {
    // Also when edges are not enabled: the store is then empty.
    throw TalvoCommonModifierSolidException(
        std::any{nullptr}, ExceptionType::data,
        absl::StrCat("[SplitEdge] Edge ", edge, " is not in the edge store (", nb_edges,
                     " edges)"));
  }
  internal::check_point(point, "[TetrahedralSolidModifier::split_edge]");
  // A copy: the store may grow while the split creates edges.
  const std::array<index_t, 2> vertices = solid.edges().edge_vertices(edge);
  SplitEdge split{modifier, state, vertices, edge};
  // A store edge of replaced tetrahedra only is refused here, before anything changes.
  split.build_infos(solid.polyhedra_around_edge(vertices));
  const index_t new_vertex = state.builder().create_point(point);
  internal::interpolate_on_edge(solid, vertices, new_vertex);
  return split.split(new_vertex);
}

}  // namespace talvo
