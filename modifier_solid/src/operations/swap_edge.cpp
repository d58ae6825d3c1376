/*
 * Replaces an interior or border edge (e0, e1) by a fan of tetrahedra that all hold a chosen apex
 * from the ring of vertices around the edge. The constructor only reads: it walks the shell of
 * tetrahedra around the edge, checks the ring and the apex, and keeps one record per shell
 * tetrahedron with its outer neighbours. The swap then builds two tetrahedra per ring pair that
 * does not touch the apex, glues them to each other and to those neighbours, and retires the shell
 * last. Records are looked up by ring pair throughout, and a missing one marks the gap between the
 * two ends of an open ring.
 */
#include "operations/swap_edge.h"

#include <algorithm>

#include <absl/strings/str_cat.h>

#include "core/modifier_state.h"
#include "talvo/modifier_solid/modifier_solid_exception.h"
#include "talvo/modifier_solid/one_ring.h"

namespace talvo::internal {

namespace {

// The first index fills the high 32 bits, so keys sort by first index and then by second. Order
// matters: (2, 5) gives 8589934597 and (5, 2) gives 21474836482, which is why the constructor
// inserts each pair both ways.
std::uint64_t pack(const std::array<index_t, 2>& pair) {
  return static_cast<std::uint64_t>(pair[0]) << 32 | pair[1];
}

}  // namespace

// Appends without sorting, so lookups are valid only after freeze().
void DoSwapEdge::VertexPairIndex::insert(const std::array<index_t, 2>& pair, index_t record) {
  entries_.emplace_back(pack(pair), record);
}

void DoSwapEdge::VertexPairIndex::freeze() {
  // Records are inserted in increasing order, so among equal pairs the first inserted sorts
  // first and wins the lookup.
  std::sort(entries_.begin(), entries_.end());
}

// Binary search, which relies on freeze() having run after the last insert. The lower bound is the
// first entry not below the key, so a pair inserted several times answers with its smallest record
// position.
std::optional<index_t> DoSwapEdge::VertexPairIndex::find(const std::array<index_t, 2>& pair) const {
  const std::uint64_t key = pack(pair);
  const auto found = std::lower_bound(entries_.begin(), entries_.end(), key,
                                      [](const std::pair<std::uint64_t, index_t>& entry,
                                         std::uint64_t k) { return entry.first < k; });
  if (found == entries_.end() || found->first != key) {
    return std::nullopt;
  }
  return found->second;
}

DoSwapEdge::DoSwapEdge(ModifierState& state, const PolyhedronFacetEdge& edge, index_t apex)
    : state_(state),
      solid_(state.solid()),
      builder_(state.builder()),
      apex_(apex),
      edge_vertices_(solid_.polyhedron_facet_edge_vertices(edge)),
      around_(solid_.polyhedra_around_edge(edge)),
      ring_(one_ring_vertices(solid_, edge_vertices_, around_).vertices) {
  // A closed shell of n tetrahedra has n ring vertices and an open one n + 1, so two tetrahedra on
  // a border edge are enough. With fewer than three vertices every ring pair would touch the apex
  // and the fan would be empty.
  if (ring_.size() < 3) {
    throw TalvoCommonModifierSolidException(
        solid_.edge_barycenter(edge_vertices_), ExceptionType::data,
        "[DoSwapEdge] The number of vertices in the one ring should be at least 3.");
  }
  if (std::find(ring_.begin(), ring_.end(), apex_) == ring_.end()) {
    throw TalvoCommonModifierSolidException(
        solid_.edge_barycenter(edge_vertices_), ExceptionType::data,
        "[DoSwapEdge] Given apex is not in the one ring vertices");
  }
  // find_record chooses between scan and index with the same threshold on records_.size(), which
  // equals around_.size() once this loop is done. The two tests must stay in agreement, or lookups
  // would search an index that was never filled.
  const bool indexed = around_.size() > MAX_SCANNED_SHELL;
  for (const index_t tetrahedron : around_) {
    const ShellTetrahedron record = read_shell_tetrahedron(tetrahedron);
    if (indexed) {
      // The slot the record takes at the push_back below. Positions therefore grow with each
      // insert, as the tie-break in freeze() requires.
      const index_t position = static_cast<index_t>(records_.size());
      vertex_pair_to_tetrahedron_info_.insert({{record.a, record.b}}, position);
      vertex_pair_to_tetrahedron_info_.insert({{record.b, record.a}}, position);
    }
    records_.push_back(record);
  }
  if (indexed) {
    vertex_pair_to_tetrahedron_info_.freeze();
  }
}

// Sorts the four local vertices into e0, e1 and the ring pair (a, b), a being the one met first.
// With edge (3, 4) and vertices (7, 3, 9, 4), local_e0 is 1, local_e1 is 3, a is 7 at local 0 and
// b is 9 at local 2.
DoSwapEdge::ShellTetrahedron DoSwapEdge::read_shell_tetrahedron(index_t tetrahedron) const {
  ShellTetrahedron record;
  record.tetrahedron = tetrahedron;
  const auto throw_repeated = [this](index_t vertex) {
    throw TalvoCommonModifierSolidException(
        solid_.point(vertex), ExceptionType::internal,
        absl::StrCat("[DoSwapEdge] Vertex ", vertex,
                     " is at least two times in around tetrahedron"));
  };
  for (local_index_t local = 0; local < 4; ++local) {
    const index_t vertex = solid_.polyhedron_vertex({tetrahedron, local});
    if (vertex == edge_vertices_[0]) {
      if (record.local_e0 != NO_LID) {
        throw_repeated(vertex);
      }
      record.local_e0 = local;
      // A facet carries the local number of the vertex opposite it, so this is the neighbour
      // across the facet (e1, a, b). It stays empty when that facet is on the border.
      record.across_opposite_e0 = solid_.polyhedron_adjacent_facet({tetrahedron, local});
    } else if (vertex == edge_vertices_[1]) {
      if (record.local_e1 != NO_LID) {
        throw_repeated(vertex);
      }
      record.local_e1 = local;
      record.across_opposite_e1 = solid_.polyhedron_adjacent_facet({tetrahedron, local});
    } else if (record.a == NO_ID) {
      record.a = vertex;
      record.local_a = local;
    } else {
      record.b = vertex;
      record.local_b = local;
    }
  }
  return record;
}

// Accepts the pair in either order. Returns null when no shell tetrahedron holds it, as for the
// two ends of an open ring. The pointer refers into records_, which must not grow while it is in
// use.
const DoSwapEdge::ShellTetrahedron* DoSwapEdge::find_record(index_t v, index_t w) const {
  if (records_.size() <= MAX_SCANNED_SHELL) {
    // The first record holding the pair, as the index would answer.
    for (const ShellTetrahedron& record : records_) {
      if ((record.a == v && record.b == w) || (record.a == w && record.b == v)) {
        return &record;
      }
    }
    return nullptr;
  }
  const std::optional<index_t> position = vertex_pair_to_tetrahedron_info_.find({{v, w}});
  return position ? &records_[*position] : nullptr;
}

// Meant to run once per object, since it ends by retiring the shell. For a ring of n vertices
// holding the apex once, n - 2 positions are filled, giving 2(n - 2) tetrahedra: four for a ring
// of four.
SwapEdgeInfo DoSwapEdge::swap() {
  if (ring_.size() == 3) {
    return swap_ring_of_three();
  }
  SwapEdgeInfo info;
  create_fan(info);
  // Needs the complete position table: each gluing reads the states and tetrahedra of the
  // positions before and after.
  glue_fan(info);
  finish(info);
  return info;
}

// The fan of a ring of three has one position, (v, w) after the apex: two tetrahedra, no glue
// between positions, and the two shell tetrahedra through the apex hand their outer facets to
// it. The steps and their order are those of the general fan (the records list the same pairs
// in the same order), without its position table and with every record vector sized once.
SwapEdgeInfo DoSwapEdge::swap_ring_of_three() {
  const std::size_t k =
      static_cast<std::size_t>(std::find(ring_.begin(), ring_.end(), apex_) - ring_.begin());
  const index_t v = ring_[(k + 1) % 3];
  const index_t w = ring_[(k + 2) % 3];
  SwapEdgeInfo info;
  info.new_tetrahedra.reserve(2);
  info.new_facets.reserve(2);
  // Two pairs from the shell tetrahedron on (v, w) and two from each of those through the apex. An
  // open ring lacks one of the three and yields four.
  info.facet_pairs.reserve(6);
  const RingPosition position = create_position(v, w, info);
  // The general fan visits the ring in order: (apex, v) at position k, (w, apex) at k - 1.
  const auto take_over_apex_v = [&] {
    // Null when the apex and v are the two ends of an open ring; the fan's facets there then stay
    // on the border.
    if (const ShellTetrahedron* through_v = find_record(apex_, v)) {
      take_over_outer_facets(*through_v, {position.below_apex, 2}, {position.above_apex, 3}, info);
    }
  };
  const auto take_over_apex_w = [&] {
    if (const ShellTetrahedron* through_w = find_record(apex_, w)) {
      take_over_outer_facets(*through_w, {position.below_apex, 1}, {position.above_apex, 2}, info);
    }
  };
  // Only the order of info.facet_pairs depends on this choice. With k = 0 the general fan meets
  // (apex, v) at position 0 and (w, apex) at position 2; with k = 1 it meets (w, apex) at position
  // 0 first.
  if (k == 0) {
    take_over_apex_v();
    take_over_apex_w();
  } else {
    take_over_apex_w();
    take_over_apex_v();
  }
  finish(info);
  return info;
}

// Runs once the fan is in place: the shell tetrahedra are retired only after their outer facets
// and attributes have been handed over.
void DoSwapEdge::finish(SwapEdgeInfo& info) {
  for (const ShellTetrahedron& record : records_) {
    state_.retire_tetrahedron(record.tetrahedron);
  }
  if (solid_.are_facets_enabled()) {
    update_facet_flags(info);
  }
  info.removed_tetrahedra.reserve(records_.size());
  info.removed_polyhedron_vertices.reserve(2 * records_.size());
  for (const ShellTetrahedron& record : records_) {
    info.removed_tetrahedra.push_back(record.tetrahedron);
    // The facets opposite b and a are the two that contain the swapped edge, so these local
    // numbers also designate the facets that vanish with it.
    info.removed_polyhedron_vertices.emplace_back(record.tetrahedron, record.local_b);
    info.removed_polyhedron_vertices.emplace_back(record.tetrahedron, record.local_a);
  }
  info.edge_vertices = edge_vertices_;
}

void DoSwapEdge::create_fan(SwapEdgeInfo& info) {
  positions_.resize(ring_.size());
  info.new_tetrahedra.reserve(2 * ring_.size());
  // An upper bound: n - 2 positions give two facets each and their n - 3 junctions four each, 6n -
  // 16 in total.
  info.new_facets.reserve(6 * ring_.size());
  info.facet_pairs.reserve(2 * ring_.size() + 4);
  for (std::size_t i = 0; i < ring_.size(); ++i) {
    const index_t v = ring_vertex(i);
    const index_t w = ring_vertex(i + 1);
    RingPosition& position = positions_[i];
    // A pair containing the apex would give a tetrahedron with a repeated vertex. Such positions
    // only record on which side the apex lies, for glue_fan.
    if (v == apex_) {
      position.state = RingState::apex_first;
      continue;
    }
    if (w == apex_) {
      position.state = RingState::apex_second;
      continue;
    }
    position = create_position(v, w, info);
  }
}

// Creates the two tetrahedra of the ring pair (v, w), joined along the facet (apex, v, w), and
// hands them the outer facets of the shell tetrahedron on that pair.
DoSwapEdge::RingPosition DoSwapEdge::create_position(index_t v, index_t w, SwapEdgeInfo& info) {
  RingPosition position;
  position.state = RingState::created;
  // Each is the shell tetrahedron (e0, e1, v, w) with one edge vertex replaced by the apex, up to
  // an even permutation, so orientation is kept. Every facet number used for the fan depends on
  // this order: below_apex has the apex at 0, v at 1, w at 2 and e1 at 3; above_apex has e0 at 0,
  // the apex at 1, v at 2 and w at 3.
  position.below_apex = builder_.create_tetrahedron({apex_, v, w, edge_vertices_[1]});
  position.above_apex = builder_.create_tetrahedron({edge_vertices_[0], apex_, v, w});
  builder_.set_polyhedron_adjacent({position.below_apex, 3}, position.above_apex);
  builder_.set_polyhedron_adjacent({position.above_apex, 0}, position.below_apex);
  // In an open ring r0, r1, r2, r3 with apex r1, the pair (r3, r0) has no shell tetrahedron: its
  // outer facets stay on the border.
  const ShellTetrahedron* record = find_record(v, w);
  if (record != nullptr) {
    take_over_outer_facets(*record, {position.below_apex, 0}, {position.above_apex, 1}, info);
  }
  // Both new tetrahedra take over the outer facets of the shell tetrahedron (e0, e1, v, w)
  // where it exists, and its attributes (a region, say); otherwise they inherit those of the
  // shell's first tetrahedron.
  inherit_attributes(record != nullptr ? *record : records_.front(), position);
  info.new_tetrahedra.push_back(position.below_apex);
  info.new_tetrahedra.push_back(position.above_apex);
  info.new_facets.emplace_back(position.below_apex, 3);
  info.new_facets.emplace_back(position.above_apex, 0);
  return position;
}

// Joins consecutive positions and attaches the fan's two end positions to the shell tetrahedra
// through the apex. Junctions are handled from the later position only, so each is glued and
// recorded once.
void DoSwapEdge::glue_fan(SwapEdgeInfo& info) {
  for (std::size_t i = 0; i < ring_.size(); ++i) {
    const RingPosition& position = positions_[i];
    const RingPosition& before = positions_[previous(i)];
    const RingPosition& after = positions_[next(i)];
    switch (position.state) {
      case RingState::created:
        if (before.state == RingState::created) {
          // With before on (u, v) and position on (v, w), the shared facets are (apex, v, e1) and
          // (e0, apex, v). Each is opposite u in the earlier tetrahedron and opposite w in the
          // later one. An adjacency is written from both sides, hence two calls per facet.
          builder_.set_polyhedron_adjacent({before.below_apex, 1}, position.below_apex);
          builder_.set_polyhedron_adjacent({position.below_apex, 2}, before.below_apex);
          builder_.set_polyhedron_adjacent({before.above_apex, 2}, position.above_apex);
          builder_.set_polyhedron_adjacent({position.above_apex, 3}, before.above_apex);
          info.new_facets.emplace_back(before.below_apex, 1);
          info.new_facets.emplace_back(position.below_apex, 2);
          info.new_facets.emplace_back(before.above_apex, 2);
          info.new_facets.emplace_back(position.above_apex, 3);
        }
        break;
      // Next to the apex, the shell tetrahedron (e0, e1, apex, r) gives its outer facets to the
      // fan's tetrahedra of the neighbouring position. An open ring has no shell tetrahedron
      // between its two ends: when the apex is one of them, the fan's facets there lie on the
      // border and take nothing over.
      case RingState::apex_first: {
        const index_t ring_next = ring_vertex(i + 1);
        if (after.state == RingState::created) {
          if (const ShellTetrahedron* record = find_record(apex_, ring_next)) {
            // For after on (r, s), these facets are opposite s: (apex, r, e1) and (e0, apex, r),
            // the outer facets of the shell tetrahedron on (apex, r).
            take_over_outer_facets(*record, {after.below_apex, 2}, {after.above_apex, 3}, info);
          }
        } else {
          disconnect_external_facets(ring_next);
        }
        break;
      }
      case RingState::apex_second: {
        const index_t ring_here = ring_vertex(i);
        if (before.state == RingState::created) {
          if (const ShellTetrahedron* record = find_record(apex_, ring_here)) {
            take_over_outer_facets(*record, {before.below_apex, 1}, {before.above_apex, 2}, info);
          }
        } else {
          disconnect_external_facets(ring_here);
        }
        break;
      }
    }
  }
}

void DoSwapEdge::inherit_attributes(const ShellTetrahedron& record,
                                    const RingPosition& position) {
  AttributeManager& attributes = solid_.polyhedron_attribute_manager();
  if (attributes.has_assignable_attributes()) {
    attributes.assign_attribute_value(record.tetrahedron, position.below_apex);
    attributes.assign_attribute_value(record.tetrahedron, position.above_apex);
  }
}

// The facet opposite e0 holds e1 and so goes to a below_apex tetrahedron; the one opposite e1 goes
// to an above_apex tetrahedron. The pairs, new facet first and replaced facet second, are recorded
// even where there is no neighbour.
void DoSwapEdge::take_over_outer_facets(const ShellTetrahedron& record,
                                        const PolyhedronFacet& opposite_e0,
                                        const PolyhedronFacet& opposite_e1, SwapEdgeInfo& info) {
  connect(record.across_opposite_e0, opposite_e0);
  connect(record.across_opposite_e1, opposite_e1);
  info.facet_pairs.emplace_back(opposite_e0, PolyhedronFacet{record.tetrahedron, record.local_e0});
  info.facet_pairs.emplace_back(opposite_e1, PolyhedronFacet{record.tetrahedron, record.local_e1});
}

void DoSwapEdge::connect(const std::optional<PolyhedronFacet>& neighbour,
                         const PolyhedronFacet& created) {
  if (!neighbour) {
    return;
  }
  builder_.set_polyhedron_adjacent(created, neighbour->polyhedron_id);
  // Until this call the neighbour still refers to the shell tetrahedron about to be retired.
  builder_.set_polyhedron_adjacent(*neighbour, created.polyhedron_id);
}

void DoSwapEdge::disconnect_external_facets(index_t ring_vertex) {
  const ShellTetrahedron* record = find_record(apex_, ring_vertex);
  if (record == nullptr) {
    throw TalvoCommonModifierSolidException(
        solid_.point(ring_vertex), ExceptionType::internal,
        absl::StrCat("[DoSwapEdge::disconnect_external_facets] Edge apex-", ring_vertex,
                     " is not in vertex_pair_to_tetrahedron_info_"));
  }
  if (record->across_opposite_e0) {
    builder_.unset_polyhedron_adjacent(*record->across_opposite_e0);
  }
  if (record->across_opposite_e1) {
    builder_.unset_polyhedron_adjacent(*record->across_opposite_e1);
  }
}

// Requires the facet store to be enabled. No fan tetrahedron holds both e0 and e1, so the facets
// switched off by the second loop are never among those switched on by the first. The outer facets
// of the shell remain active because the fan reuses them.
void DoSwapEdge::update_facet_flags(const SwapEdgeInfo& info) {
  const SolidFacets<3>& facets = solid_.facets();
  // Facets of the fan may be stored already (an earlier swap removed them): all are current.
  for (const index_t tetrahedron : info.new_tetrahedra) {
    for (const PolyhedronFacetVertices& vertices : solid_.polyhedron_facets_vertices(tetrahedron)) {
      state_.set_facet_active(facets.facet_from_vertices(vertices).value(), true);
    }
  }
  // Covers the facets through the edge, including the two border ones at the ends of an open ring.
  for (const index_t ring_vertex : ring_) {
    const std::array<index_t, 3> through_edge{{edge_vertices_[0], edge_vertices_[1], ring_vertex}};
    state_.set_facet_active(facets.facet_from_vertices(through_edge).value(), false);
  }
}

SwapEdgeInfo swap_edge(TetrahedralSolidModifier& modifier, const PolyhedronFacetEdge& edge,
                       index_t apex) {
  // The constructor's checks throw before any tetrahedron is created or retired.
  return DoSwapEdge{ModifierStateAccess::state(modifier), edge, apex}.swap();
}

}  // namespace talvo::internal
