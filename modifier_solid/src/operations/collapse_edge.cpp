#include "operations/collapse_edge.h"

#include <absl/strings/str_cat.h>
#include <absl/types/span.h>

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "core/argument_checks.h"
#include "core/modifier_state.h"
#include "operations/vertex_interpolation.h"
#include "talvo/geometry/barycentric.h"
#include "talvo/modifier_solid/modifier_solid_exception.h"

namespace talvo::internal {
namespace {

// (new element, old element) pairs gathered from both vertex stars, grouped by new element. A
// collapse yields a few dozen pairs, many of them twice: sorting them once keeps the cost
// linear-logarithmic and the storage inline. A pair is packed in 64 bits, new element high, so
// that sorting compares plain integers in (new, old) order.
class ReplacementList {
 public:
  void add(index_t new_element, index_t old_element) {
    pairs_.push_back(static_cast<std::uint64_t>(new_element) << 32 | old_element);
  }

  // One mapping per new element, in increasing order, with its old elements sorted and unique.
  std::vector<MultiMapping<index_t>> finish() && {
    std::sort(pairs_.begin(), pairs_.end());
    pairs_.erase(std::unique(pairs_.begin(), pairs_.end()), pairs_.end());
    // Counted first: growing the result one mapping at a time reallocates it a handful of
    // times per collapse.
    std::size_t nb_mappings = 0;
    for (std::size_t i = 0; i < pairs_.size(); ++i) {
      if (i == 0 || new_element(pairs_[i]) != new_element(pairs_[i - 1])) {
        ++nb_mappings;
      }
    }
    std::vector<MultiMapping<index_t>> mappings;
    mappings.reserve(nb_mappings);
    for (const std::uint64_t pair : pairs_) {
      if (mappings.empty() || mappings.back().new_element != new_element(pair)) {
        mappings.emplace_back().new_element = new_element(pair);
      }
      mappings.back().old_elements.push_back(old_element(pair));
    }
    return mappings;
  }

 private:
  static index_t new_element(std::uint64_t pair) { return static_cast<index_t>(pair >> 32); }
  static index_t old_element(std::uint64_t pair) {
    return static_cast<index_t>(pair & 0xffffffffu);
  }

  // Two stars of about 24 tetrahedra give up to ~100 facet pairs.
  absl::InlinedVector<std::uint64_t, 128> pairs_;
};

// The distinct keys among those inserted, in first-insertion order, and a membership test. The
// stars list each neighbour vertex and each facet several times; an open-addressing table sized
// for the star drops the repeats in a few probes each, where sorting the small lists spends its
// time in mispredicted branches. REQUIRES: no key equals ~0 (keys are indices below NO_ID, or two
// of them packed).
class DistinctKeys {
 public:
  // REQUIRES: at most `max_keys` insertions.
  explicit DistinctKeys(std::size_t max_keys) {
    std::size_t capacity = 16;
    while (capacity < 2 * max_keys) {
      capacity *= 2;
    }
    slots_.assign(capacity, EMPTY);
  }

  // True when the key is new.
  bool insert(std::uint64_t key) {
    std::uint64_t& slot = slots_[find_slot(key)];
    if (slot != EMPTY) {
      return false;
    }
    slot = key;
    keys_.push_back(key);
    assert(2 * keys_.size() <= slots_.size() && "more keys than the table was sized for");
    return true;
  }
  bool contains(std::uint64_t key) const { return slots_[find_slot(key)] == key; }
  absl::Span<const std::uint64_t> keys() const { return keys_; }

 private:
  static constexpr std::uint64_t EMPTY = ~std::uint64_t{0};

  std::size_t find_slot(std::uint64_t key) const {
    const std::size_t mask = slots_.size() - 1;
    std::size_t slot = static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 32) & mask;
    while (slots_[slot] != EMPTY && slots_[slot] != key) {
      slot = (slot + 1) & mask;
    }
    return slot;
  }

  // A star of ~24 tetrahedra lists up to 72 keys: 256 slots stay inline.
  absl::InlinedVector<std::uint64_t, 256> slots_;
  absl::InlinedVector<std::uint64_t, 64> keys_;
};

std::uint64_t pack_pair(index_t a, index_t b) {
  return static_cast<std::uint64_t>(std::min(a, b)) << 32 | std::max(a, b);
}

// Sorts and drops repeats.
template <typename List>
void sort_unique(List& list) {
  std::sort(list.begin(), list.end());
  list.erase(std::unique(list.begin(), list.end()), list.end());
}

// Copies the attributes of the old element where a new element replaces exactly one: a merged
// element has no single parent to inherit from.
void copy_single_parent_attributes(AttributeManager& attributes,
                                   const std::vector<MultiMapping<index_t>>& mappings) {
  if (!attributes.has_assignable_attributes()) {
    return;
  }
  for (const MultiMapping<index_t>& mapping : mappings) {
    if (mapping.old_elements.size() == 1) {
      attributes.assign_attribute_value(mapping.old_elements.front(), mapping.new_element);
    }
  }
}

// True when every facet of every listed tetrahedron has a recorded neighbour, another
// tetrahedron that holds the facet: the glue across the shell leaves the usual collapse so,
// and recomputing the adjacencies then changes nothing, while it pays a hash table of all their
// facets. The test is the one the recomputation applies to each facet before matching it.
bool have_consistent_adjacencies(const TetrahedralSolid<3>& solid,
                                 absl::Span<const index_t> tetrahedra) {
  const index_t nb_tetrahedra = solid.nb_polyhedra();
  for (const index_t tetrahedron : tetrahedra) {
    for (local_index_t f = 0; f < 4; ++f) {
      const PolyhedronFacet facet{tetrahedron, f};
      const std::optional<index_t> adjacent = solid.polyhedron_adjacent(facet);
      if (!adjacent || *adjacent >= nb_tetrahedra || *adjacent == tetrahedron ||
          !solid.facet_in_polyhedron(*adjacent, solid.polyhedron_facet_vertices(facet))) {
        return false;
      }
    }
  }
  return true;
}

template <typename List>
void replace_all(List& vertices, index_t from, index_t to) {
  std::replace(vertices.begin(), vertices.end(), from, to);
}

// Shells up to this size are scanned; larger ones, rare, are searched by halving, as a scan
// would make the collapse quadratic in the shell size.
constexpr std::size_t SCANNED_SHELL_SIZE = 16;

}  // namespace

CollapseEdge::CollapseEdge(TetrahedralSolidModifier& modifier,
                           const std::array<index_t, 2>& edge_vertices)
    : modifier_(modifier),
      solid_(modifier.solid()),
      builder_(modifier.builder()),
      edge_vertices_(edge_vertices) {}

void CollapseEdge::build_tetrahedral_info(const PolyhedraAroundEdge& around) {
  for (const index_t tetrahedron : around) {
    // Two distinct local indices: a degenerate edge (p, p), left by an earlier collapse in a
    // tetrahedron that held both of its vertices, names both places of p.
    const std::optional<std::array<local_index_t, 2>> positions =
        solid_.edge_vertices_in_polyhedron(tetrahedron, edge_vertices_);
    if (!positions) {
      throw TalvoCommonModifierSolidException(
          solid_.edge_barycenter(edge_vertices_), ExceptionType::internal,
          "[CollapseEdge::build_tetrahedral_info] Edge not found in around tetrahedron");
    }
    TetrahedronInfo info;
    info.tetrahedron = tetrahedron;
    info.w0_position = (*positions)[0];
    info.w1_position = (*positions)[1];
    info.across_opposite_w0 = solid_.polyhedron_adjacent_facet({tetrahedron, info.w0_position});
    info.across_opposite_w1 = solid_.polyhedron_adjacent_facet({tetrahedron, info.w1_position});
    infos_.push_back(info);
    around_.push_back(tetrahedron);
  }
  std::sort(around_.begin(), around_.end());
}

bool CollapseEdge::in_shell(index_t tetrahedron) const {
  // Asked for every tetrahedron of both stars, nearly always with a no: over a usual shell a
  // scan without early exit runs the same branch-free loop every time, where a binary search
  // mispredicts at each of its steps.
  if (around_.size() <= SCANNED_SHELL_SIZE) {
    bool found = false;
    for (const index_t shell : around_) {
      found |= shell == tetrahedron;
    }
    return found;
  }
  return std::binary_search(around_.begin(), around_.end(), tetrahedron);
}

CollapseEdgeInfo CollapseEdge::collapse(index_t new_vertex) {
  // Copied before any change: the walks from w0 and w1 stop working once they are replaced.
  const PolyhedraAroundVertex around_w0 = solid_.polyhedra_around_vertex(edge_vertices_[0]);
  const PolyhedraAroundVertex around_w1 = solid_.polyhedra_around_vertex(edge_vertices_[1]);
  CollapseEdgeInfo info;
  info.vertex = MultiMapping<index_t>{new_vertex, {edge_vertices_[0], edge_vertices_[1]}};
  info.modified_tetrahedra.reserve(around_w0.size() + around_w1.size());

  glue_coincident_border_facets(around_w0, around_w1);

  // A ring vertex used by the shell only must vanish with it, so every shell vertex loses its
  // association; the rewritten tetrahedra re-associate the others. A vertex associated with a
  // tetrahedron outside both vertex stars (another sheet of a pinched vertex) is not met by the
  // rewrite and gets its association back.
  absl::InlinedVector<std::pair<index_t, PolyhedronVertex>, 8> kept_associations;
  for (const TetrahedronInfo& shell : infos_) {
    for (const index_t vertex : solid_.polyhedron_vertices(shell.tetrahedron)) {
      const std::optional<PolyhedronVertex> association = solid_.polyhedron_around_vertex(vertex);
      if (association && !in_shell(association->polyhedron_id) && vertex != edge_vertices_[0] &&
          vertex != edge_vertices_[1]) {
        kept_associations.emplace_back(vertex, *association);
      }
      builder_.disassociate_polyhedron_vertex_to_vertex(vertex);
    }
  }
  rewrite_vertex(0, around_w0, new_vertex, info);
  rewrite_vertex(1, around_w1, new_vertex, info);
  for (const auto& [vertex, association] : kept_associations) {
    if (solid_.is_vertex_isolated(vertex)) {
      builder_.associate_polyhedron_vertex_to_vertex(association, vertex);
    }
  }

  absl::InlinedVector<index_t, 20> neighbours = glue_across_shell(info);
  if (solid_.are_edges_enabled()) {
    report_edges(around_w0, around_w1, new_vertex, info);
  }
  if (solid_.are_facets_enabled()) {
    replace_facets(around_w0, around_w1, new_vertex, info);
    deactivate_shell_facets();
  }
  // The collapse leaves the attributes of w0 and w1 untouched, so p is interpolated once, here,
  // for every driver.
  interpolate_on_edge(solid_, edge_vertices_, new_vertex);
  sort_unique(neighbours);
  if (!have_consistent_adjacencies(solid_, neighbours)) {
    builder_.compute_polyhedron_adjacencies(neighbours);
  }
  modifier_.set_updated_vertex(info.vertex);
  return info;
}

// Two border facets (c, c', w0) and (c, c', w1) outside the shell become the same facet
// (c, c', p): they are glued now, while each is still found by its own vertices. Only
// tetrahedra with a border facet through their w vertex can take part, which leaves nothing
// to do for the usual inner edge.
void CollapseEdge::glue_coincident_border_facets(const PolyhedraAroundVertex& around_w0,
                                                 const PolyhedraAroundVertex& around_w1) {
  const auto with_border_facet = [this](const PolyhedraAroundVertex& around) {
    absl::InlinedVector<PolyhedronVertex, 8> candidates;
    for (const PolyhedronVertex& entry : around) {
      if (in_shell(entry.polyhedron_id)) {
        continue;
      }
      for (local_index_t f = 0; f < 4; ++f) {
        if (f != entry.vertex_id &&
            solid_.is_polyhedron_facet_on_border({entry.polyhedron_id, f})) {
          candidates.push_back(entry);
          break;
        }
      }
    }
    return candidates;
  };
  const auto candidates_w0 = with_border_facet(around_w0);
  if (candidates_w0.empty()) {
    return;
  }
  const auto candidates_w1 = with_border_facet(around_w1);
  for (const PolyhedronVertex& a : candidates_w0) {
    const PolyhedronVertices vertices_a = solid_.polyhedron_vertices(a.polyhedron_id);
    for (const PolyhedronVertex& b : candidates_w1) {
      // A tetrahedron holding both w0 and w1 outside the shell (or p twice, for a degenerate
      // edge) is in both stars: it is never glued to itself.
      if (b.polyhedron_id == a.polyhedron_id) {
        continue;
      }
      const PolyhedronVertices vertices_b = solid_.polyhedron_vertices(b.polyhedron_id);
      absl::InlinedVector<index_t, 4> common;
      for (const index_t vertex : vertices_a) {
        if (vertex != edge_vertices_[0] && vertex != edge_vertices_[1] &&
            std::find(vertices_b.begin(), vertices_b.end(), vertex) != vertices_b.end()) {
          common.push_back(vertex);
        }
      }
      for (std::size_t i = 0; i < common.size(); ++i) {
        for (std::size_t j = i + 1; j < common.size(); ++j) {
          const std::array<index_t, 3> facet_a{{common[i], common[j], edge_vertices_[0]}};
          const PolyhedronFacet border_a{
              a.polyhedron_id, solid_.facet_in_polyhedron(a.polyhedron_id, facet_a).value()};
          if (!solid_.is_polyhedron_facet_on_border(border_a)) {
            continue;
          }
          const std::array<index_t, 3> facet_b{{common[i], common[j], edge_vertices_[1]}};
          const PolyhedronFacet border_b{
              b.polyhedron_id, solid_.facet_in_polyhedron(b.polyhedron_id, facet_b).value()};
          if (!solid_.is_polyhedron_facet_on_border(border_b)) {
            continue;
          }
          builder_.set_polyhedron_adjacent(border_a, b.polyhedron_id);
          builder_.set_polyhedron_adjacent(border_b, a.polyhedron_id);
        }
      }
    }
  }
}

void CollapseEdge::rewrite_vertex(local_index_t k, const PolyhedraAroundVertex& around,
                                  index_t new_vertex, CollapseEdgeInfo& info) {
  builder_.disassociate_polyhedron_vertex_to_vertex(edge_vertices_[k]);
  for (const PolyhedronVertex& entry : around) {
    if (in_shell(entry.polyhedron_id)) {
      continue;
    }
    const index_t tetrahedron = entry.polyhedron_id;
    builder_.set_polyhedron_vertex(entry, new_vertex);
    info.modified_tetrahedra.push_back(tetrahedron);
    for (local_index_t shift = 1; shift < 4; ++shift) {
      const PolyhedronVertex other{tetrahedron,
                                   static_cast<local_index_t>((entry.vertex_id + shift) % 4)};
      builder_.associate_polyhedron_vertex_to_vertex(other, solid_.polyhedron_vertex(other));
    }
  }
}

absl::InlinedVector<index_t, 20> CollapseEdge::glue_across_shell(CollapseEdgeInfo& info) {
  ModifierState& state = ModifierStateAccess::state(modifier_);
  absl::InlinedVector<index_t, 20> neighbours;
  const auto outside = [this](const std::optional<PolyhedronFacet>& facet) {
    return facet && !in_shell(facet->polyhedron_id);
  };
  info.removed_tetrahedra.reserve(infos_.size());
  for (const TetrahedronInfo& shell : infos_) {
    const std::optional<PolyhedronFacet>& e = shell.across_opposite_w0;
    const std::optional<PolyhedronFacet>& f = shell.across_opposite_w1;
    if (outside(e)) {
      if (outside(f)) {
        builder_.set_polyhedron_adjacent(*e, f->polyhedron_id);
        builder_.set_polyhedron_adjacent(*f, e->polyhedron_id);
      } else {
        builder_.unset_polyhedron_adjacent(*e);
      }
    } else if (f) {
      builder_.unset_polyhedron_adjacent(*f);
    }
    state.retire_tetrahedron(shell.tetrahedron);
    info.removed_tetrahedra.push_back(shell.tetrahedron);
    if (outside(e)) {
      neighbours.push_back(e->polyhedron_id);
    }
    if (outside(f)) {
      neighbours.push_back(f->polyhedron_id);
    }
  }
  return neighbours;
}

// Each edge (p, u) replaces the edges (w0, u) and (w1, u) that existed; u runs over the other
// vertices of the tetrahedra around w0 and w1. An edge (p, u) with u around both, the ring of
// the edge, is looked up once.
void CollapseEdge::report_edges(const PolyhedraAroundVertex& around_w0,
                                const PolyhedraAroundVertex& around_w1, index_t new_vertex,
                                CollapseEdgeInfo& info) {
  const SolidEdges<3>& edges = solid_.edges();
  const auto neighbours_of = [this](const PolyhedraAroundVertex& around) {
    DistinctKeys neighbours{3 * around.size()};
    for (const PolyhedronVertex& entry : around) {
      for (local_index_t m = 0; m < 4; ++m) {
        if (m != entry.vertex_id) {
          neighbours.insert(solid_.polyhedron_vertex({entry.polyhedron_id, m}));
        }
      }
    }
    return neighbours;
  };
  const std::array<DistinctKeys, 2> neighbours{
      {neighbours_of(around_w0), neighbours_of(around_w1)}};
  ReplacementList replacements;
  const auto replace = [&](index_t u, bool around_w0_too, bool around_w1_too) {
    const std::optional<index_t> new_edge = edges.edge_from_vertices({{new_vertex, u}});
    if (!new_edge) {
      return;
    }
    const std::array<bool, 2> around_w{{around_w0_too, around_w1_too}};
    for (std::size_t k = 0; k < 2; ++k) {
      if (!around_w[k]) {
        continue;
      }
      if (const std::optional<index_t> old_edge =
              edges.edge_from_vertices({{edge_vertices_[k], u}})) {
        replacements.add(*new_edge, *old_edge);
      }
    }
  };
  for (const std::uint64_t u : neighbours[0].keys()) {
    replace(static_cast<index_t>(u), true, neighbours[1].contains(u));
  }
  for (const std::uint64_t u : neighbours[1].keys()) {
    if (!neighbours[0].contains(u)) {
      replace(static_cast<index_t>(u), false, true);
    }
  }
  info.edges = std::move(replacements).finish();
  copy_single_parent_attributes(edges.edge_attribute_manager(), info.edges);
  for (const MultiMapping<index_t>& mapping : info.edges) {
    for (const index_t old_edge : mapping.old_elements) {
      modifier_.set_updated_edge({mapping.new_element, old_edge});
    }
  }
}

// Each facet through p replaces the facet through w_k with the same other vertices, read from
// the tetrahedra around w_k whether they were rewritten (they hold p now) or removed (they
// still hold w_k): in a tetrahedron whose vertex at w_k's place is now c, a facet (c, a, b)
// replaces (w_k, a, b), c read as w_k, by (p, a, b), w_k read as p. Facets holding w_(1-k) are
// left to the other star; the facet opposite c, holding neither c nor w_k, replaces nothing.
// The replaced facets, the rewritten tetrahedra's facets through w_k among them, leave the solid:
// they are flagged inactive here, where they are looked up anyway.
void CollapseEdge::replace_facets(const PolyhedraAroundVertex& around_w0,
                                  const PolyhedraAroundVertex& around_w1, index_t new_vertex,
                                  CollapseEdgeInfo& info) {
  ModifierState& state = ModifierStateAccess::state(modifier_);
  const SolidFacets<3>& facets = solid_.facets();
  ReplacementList replacements;
  const std::array<const PolyhedraAroundVertex*, 2> arounds{{&around_w0, &around_w1}};
  for (std::size_t k = 0; k < 2; ++k) {
    const index_t w = edge_vertices_[k];
    const index_t other_w = edge_vertices_[1 - k];
    // The pairs (a, b), a <= b, packed in 64 bits, by kind of c: a facet shared by two
    // tetrahedra of the star is met twice.
    std::array<DistinctKeys, 2> pairs_by_c{
        {DistinctKeys{3 * arounds[k]->size()}, DistinctKeys{3 * arounds[k]->size()}}};
    for (const PolyhedronVertex& entry : *arounds[k]) {
      const std::array<index_t, 4> vertices{{solid_.polyhedron_vertex({entry.polyhedron_id, 0}),
                                             solid_.polyhedron_vertex({entry.polyhedron_id, 1}),
                                             solid_.polyhedron_vertex({entry.polyhedron_id, 2}),
                                             solid_.polyhedron_vertex({entry.polyhedron_id, 3})}};
      const index_t current = vertices[entry.vertex_id];
      // The three facets holding c pair it with two of the three other local vertices.
      for (local_index_t shift = 1; shift < 4; ++shift) {
        const index_t a = vertices[(entry.vertex_id + shift) % 4];
        const index_t b = vertices[(entry.vertex_id + shift % 3 + 1) % 4];
        if (a == other_w || b == other_w) {
          continue;
        }
        pairs_by_c[current == new_vertex ? 0 : 1].insert(pack_pair(a, b));
      }
    }
    const std::array<index_t, 2> c_of_kind{{new_vertex, w}};
    for (std::size_t kind = 0; kind < 2; ++kind) {
      const index_t c = c_of_kind[kind];
      for (const std::uint64_t pair : pairs_by_c[kind].keys()) {
        const std::array<index_t, 3> facet{
            {c, static_cast<index_t>(pair >> 32), static_cast<index_t>(pair & 0xffffffffu)}};
        std::array<index_t, 3> new_vertices = facet;
        replace_all(new_vertices, w, new_vertex);
        std::array<index_t, 3> old_vertices = facet;
        replace_all(old_vertices, c, w);
        const std::optional<index_t> new_facet = facets.facet_from_vertices(new_vertices);
        if (!new_facet) {
          continue;
        }
        const std::optional<index_t> old_facet = facets.facet_from_vertices(old_vertices);
        if (old_facet && *old_facet != *new_facet) {
          replacements.add(*new_facet, *old_facet);
          state.set_facet_active(*old_facet, false);
        }
      }
    }
  }
  info.facets = std::move(replacements).finish();
  copy_single_parent_attributes(facets.facet_attribute_manager(), info.facets);
  for (const MultiMapping<index_t>& mapping : info.facets) {
    for (const index_t old_facet : mapping.old_elements) {
      modifier_.set_updated_facet({mapping.new_element, old_facet});
    }
  }
}

void CollapseEdge::deactivate_shell_facets() {
  ModifierState& state = ModifierStateAccess::state(modifier_);
  const SolidFacets<3>& facets = solid_.facets();
  const auto deactivate = [&](const PolyhedronFacet& facet) {
    state.set_facet_active(
        facets.facet_from_vertices(solid_.polyhedron_facet_vertices(facet)).value(), false);
  };
  // The facets (w0, w1, r) are shared by neighbouring shell tetrahedra: each r is met twice.
  DistinctKeys ring{2 * infos_.size()};
  for (const TetrahedronInfo& shell : infos_) {
    for (local_index_t f = 0; f < 4; ++f) {
      if (f == shell.w0_position || f == shell.w1_position) {
        deactivate({shell.tetrahedron, f});
        continue;
      }
      const index_t r = solid_.polyhedron_vertex(
          {shell.tetrahedron,
           static_cast<local_index_t>(6 - f - shell.w0_position - shell.w1_position)});
      if (ring.insert(r)) {
        deactivate({shell.tetrahedron, f});
      }
    }
  }
}

namespace {

// The shell is read and checked before the new vertex exists: a refused collapse changes
// nothing.
CollapseEdgeInfo collapse_shell(TetrahedralSolidModifier& modifier,
                                const std::array<index_t, 2>& edge_vertices, const Point<3>& point,
                                const PolyhedraAroundEdge& around) {
  if (around.empty()) {
    // A store edge left over from replaced tetrahedra: collapsing it would merge two vertices
    // that no tetrahedron joins any more.
    throw TalvoCommonModifierSolidException(
        modifier.solid().edge_barycenter(edge_vertices), ExceptionType::data,
        absl::StrCat("[TetrahedralSolidModifier::collapse_edge] Edge (", edge_vertices[0], ", ",
                     edge_vertices[1], ") belongs to no active tetrahedron"));
  }
  CollapseEdge collapse{modifier, edge_vertices};
  collapse.build_tetrahedral_info(around);
  return collapse.collapse(modifier.builder().create_point(point));
}

}  // namespace

CollapseEdgeInfo collapse_edge(TetrahedralSolidModifier& modifier, const PolyhedronFacetEdge& edge,
                               const Point<3>& point) {
  check_active_polyhedron_facet_edge(modifier, edge, "[TetrahedralSolidModifier::collapse_edge]");
  check_point(point, "[TetrahedralSolidModifier::collapse_edge]");
  const TetrahedralSolid<3>& solid = modifier.solid();
  const std::array<index_t, 2> edge_vertices = solid.polyhedron_facet_edge_vertices(edge);
  return collapse_shell(
      modifier, edge_vertices, point,
      solid.polyhedra_around_edge(edge_vertices, edge.polyhedron_facet.polyhedron_id));
}

CollapseEdgeInfo collapse_edge(TetrahedralSolidModifier& modifier, index_t edge,
                               const Point<3>& point) {
  const TetrahedralSolid<3>& solid = modifier.solid();
  check_store_edge(solid, edge, "[TetrahedralSolidModifier::collapse_edge]");
  check_point(point, "[TetrahedralSolidModifier::collapse_edge]");
  // A copy: the store grows while the collapse creates edges.
  const std::array<index_t, 2> edge_vertices = solid.edges().edge_vertices(edge);
  return collapse_shell(modifier, edge_vertices, point, solid.polyhedra_around_edge(edge_vertices));
}

}  // namespace talvo::internal
