/*
 * Runs the life cycle of a tetrahedral solid under modification: operations mark replaced
 * tetrahedra inactive, and a later clean deletes them. Flags, solid and builder sit behind one
 * state pointer, while the base classes keep the replacement records. Splits are handed on to
 * worker functions, whereas deactivation and cleaning are done here. Cleaning goes from tetrahedra
 * to edges, facets and vertices, since the later steps delete what no longer belongs to anything.
 * Destruction and move assignment run the same clean on the solid being let go.
 */
#include "talvo/modifier_solid/tetrahedral_solid_modifier.h"

#include <absl/container/inlined_vector.h>

#include <algorithm>
#include <utility>

#include "core/argument_checks.h"
#include "core/modifier_state.h"
#include "operations/split_edge.h"
#include "operations/split_facet.h"
#include "talvo/basic/checks.h"

namespace talvo {

// The state is built from references to the solid and builder, and the destructor still works
// through them, so both must outlive this modifier.
TetrahedralSolidModifier::TetrahedralSolidModifier(const TetrahedralSolid<3>& solid,
                                                   TetrahedralSolidBuilder<3>& builder)
    : VerticesModifier(),
      EdgesModifier(),
      FacetsModifier(),
      TetrahedraModifier(),
      state_(std::make_unique<internal::ModifierState>(solid, builder)) {}

// Leaves the source with a null state: it may be destroyed or assigned to, but members that
// dereference the state must not be called on it.
TetrahedralSolidModifier::TetrahedralSolidModifier(TetrahedralSolidModifier&& other) noexcept =
    default;

TetrahedralSolidModifier& TetrahedralSolidModifier::operator=(
    TetrahedralSolidModifier&& other) noexcept {
  // Without this test a self-assignment would clean and reset the very state it is about to take
  // over.
  if (this == &other) {
    return *this;
  }
  // Clean before the bases are overwritten: the clean reads and empties this modifier's own
  // bookkeeping, and after it the old solid holds only its current tetrahedra.
  if (state_) {
    TetrahedralSolidModifier::clean_tetrahedra();
    TetrahedralSolidModifier::clean_edges();
    TetrahedralSolidModifier::clean_facets();
    TetrahedralSolidModifier::clean_vertices();
    // Comes after the cleans, because the tetrahedron clean reads the activity flags stored in
    // these attributes.
    state_->remove_attributes();
    state_.reset();
  }
  // Each base assignment takes only its own part of the source, so passing it on four times is
  // sound, and the state pointer is still there to move last.
  VerticesModifier::operator=(std::move(other));
  EdgesModifier::operator=(std::move(other));
  FacetsModifier::operator=(std::move(other));
  TetrahedraModifier::operator=(std::move(other));
  state_ = std::move(other.state_);
  return *this;
}

TetrahedralSolidModifier::~TetrahedralSolidModifier() {
  // The state was moved to another modifier, which now has the duty to clean.
  if (!state_) {
    return;
  }
  // Qualified calls: a derived modifier is already destroyed here, and the clean must be this
  // class's own.
  TetrahedralSolidModifier::clean_tetrahedra();
  // The index mappings returned by these cleans are discarded, so indices a caller kept from
  // before the destruction can no longer be translated.
  TetrahedralSolidModifier::clean_edges();
  TetrahedralSolidModifier::clean_facets();
  TetrahedralSolidModifier::clean_vertices();
  state_->remove_attributes();
}

const TetrahedralSolid<3>& TetrahedralSolidModifier::solid() const { return state_->solid(); }

TetrahedralSolidBuilder<3>& TetrahedralSolidModifier::builder() { return state_->builder(); }

bool TetrahedralSolidModifier::is_tetrahedron_active(index_t tetrahedron) const {
  // Decided at compile time: when the constant is false, the caller alone must ensure that the
  // index is in range.
  if constexpr (HOT_QUERY_CHECKS) {
    internal::check_tetrahedron(state_->solid(), tetrahedron,
                                "[TetrahedralSolidModifier::is_tetrahedron_active]");
  }
  return state_->is_tetrahedron_active(tetrahedron);
}

// Although const, the first call can be costly: if facets were enabled after construction, the
// flags are created here by a pass over the facets and the tetrahedra.
bool TetrahedralSolidModifier::is_facet_active(index_t facet) const {
  // Without facets the flag lookup below throws its own message.
  if (state_->solid().are_facets_enabled()) {
    internal::check_store_facet(state_->solid(), facet,
                                "[TetrahedralSolidModifier::is_facet_active]");
  }
  return state_->is_facet_active(facet);
}

// Takes the given tetrahedra out of the solid without replacing them. All indices are checked
// before anything changes, so a bad one leaves the solid untouched. Already inactive entries are
// skipped, and duplicates do no harm: with {7, 3, 7}, the second 7 is found inactive in the last
// loop and passed over.
void TetrahedralSolidModifier::inactive_tetrahedra(absl::Span<const index_t> tetrahedra) {
  const TetrahedralSolid<3>& solid = state_->solid();
  TetrahedralSolidBuilder<3>& builder = state_->builder();
  for (const index_t tetrahedron : tetrahedra) {
    internal::check_tetrahedron(solid, tetrahedron,
                                "[TetrahedralSolidModifier::inactive_tetrahedra]");
  }
  // A sorted copy makes each membership test logarithmic and leaves the caller's span as it was;
  // up to 16 entries need no heap allocation.
  absl::InlinedVector<index_t, 16> sorted(tetrahedra.begin(), tetrahedra.end());
  std::sort(sorted.begin(), sorted.end());
  const auto in_span = [&sorted](index_t tetrahedron) {
    return std::binary_search(sorted.begin(), sorted.end(), tetrahedron);
  };

  // Re-associate first, while the adjacencies that lead out of the span still exist.
  for (const index_t tetrahedron : tetrahedra) {
    if (!state_->is_tetrahedron_active(tetrahedron)) {
      continue;
    }
    for (const index_t vertex : solid.polyhedron_vertices(tetrahedron)) {
      const std::optional<PolyhedronVertex> associated = solid.polyhedron_around_vertex(vertex);
      // An association that already points outside the span stays valid, so the walk around the
      // vertex is spared. This also covers a vertex shared by several listed tetrahedra once the
      // first of them has moved it.
      if (!associated || !in_span(associated->polyhedron_id)) {
        continue;
      }
      const auto around = solid.polyhedra_around_vertex(vertex);
      const auto outside = std::find_if(around.begin(), around.end(), [&](const auto& entry) {
        return !in_span(entry.polyhedron_id);
      });
      if (outside == around.end()) {
        // Everything found around the vertex is leaving, so keeping the association would point it
        // at a retired tetrahedron.
        builder.disassociate_polyhedron_vertex_to_vertex(vertex);
      } else {
        builder.associate_polyhedron_vertex_to_vertex(*outside, vertex);
      }
    }
  }

  for (const index_t tetrahedron : tetrahedra) {
    if (!state_->is_tetrahedron_active(tetrahedron)) {
      continue;
    }
    for (local_index_t f = 0; f < 4; ++f) {
      const PolyhedronFacet facet{tetrahedron, f};
      // The link is stored on both sides, and the neighbour can only be found while this side
      // still exists, so its side is unset first. If the neighbour is in the span too, its own
      // turn finds no link left on that facet.
      if (const std::optional<PolyhedronFacet> neighbour = solid.polyhedron_adjacent_facet(facet)) {
        builder.unset_polyhedron_adjacent(*neighbour);
      }
      builder.unset_polyhedron_adjacent(facet);
    }
    // Must close the loop body: the flag it turns false is what makes a repeated entry skip the
    // work above.
    state_->retire_tetrahedron(tetrahedron);
  }
}

SplitFacetInfo TetrahedralSolidModifier::split_facet(index_t facet, const Point<3>& point) {
  return split_store_facet(*this, *state_, facet, point);
}

SplitFacetInfo TetrahedralSolidModifier::split_facet(const PolyhedronFacet& facet,
                                                     const Point<3>& point) {
  return split_polyhedron_facet(*this, *state_, facet, point);
}

SplitEdgeInfo TetrahedralSolidModifier::split_edge(index_t edge, const Point<3>& point) {
  return split_store_edge(*this, *state_, edge, point);
}

SplitEdgeInfo TetrahedralSolidModifier::split_edge(const PolyhedronFacetEdge& edge,
                                                   const Point<3>& point) {
  return split_polyhedron_facet_edge(*this, *state_, edge, point);
}

// The order matters: edges, facets and vertices become isolated only once the inactive tetrahedra
// are gone. The mappings come back per element kind, for callers to translate the indices they
// hold.
TetrahedralSolidModifier::CleanMappings TetrahedralSolidModifier::clean() {
  CleanMappings mappings;
  mappings.tetrahedra = clean_tetrahedra();
  mappings.edges = clean_edges();
  mappings.facets = clean_facets();
  mappings.vertices = clean_vertices();
  return mappings;
}

std::vector<index_t> TetrahedralSolidModifier::clean_tetrahedra() {
  const TetrahedralSolid<3>& solid = state_->solid();
  TetrahedralSolidBuilder<3>& builder = state_->builder();
  // The flags have one entry per tetrahedron: with five tetrahedra of which 1 and 3 are inactive,
  // they read false, true, false, true, false. Taking them also empties the state's list of
  // deactivations.
  std::vector<index_t> old_to_new = builder.delete_polyhedra(state_->take_inactive_tetrahedra());
  // Associations that pointed at a deleted tetrahedron were cleared: give those vertices one
  // of the tetrahedra that still use them, or the vertex clean would delete them. The
  // operations associate every vertex with a tetrahedron they create, so usually none was
  // cleared, and one pass over the vertices spares the pass over every tetrahedron.
  bool any_isolated = false;
  for (index_t vertex = 0; vertex < solid.nb_vertices() && !any_isolated; ++vertex) {
    any_isolated = solid.is_vertex_isolated(vertex);
  }
  for (index_t polyhedron = 0; any_isolated && polyhedron < solid.nb_polyhedra(); ++polyhedron) {
    for (local_index_t v = 0; v < 4; ++v) {
      const index_t vertex = solid.polyhedron_vertex({polyhedron, v});
      // Tested again for each corner, so the first remaining tetrahedron in index order that uses
      // the vertex gets it. A vertex that none uses stays isolated and is left to the vertex
      // clean.
      if (solid.is_vertex_isolated(vertex)) {
        builder.associate_polyhedron_vertex_to_vertex({polyhedron, v}, vertex);
      }
    }
  }
  // The records use the old numbering, so they are dropped once the deletion has renumbered the
  // solid.
  clean_tetrahedra_modifier();
  return old_to_new;
}

std::vector<index_t> TetrahedralSolidModifier::clean_edges() {
  // An empty result here means there is no edge store, not that every edge was deleted; the edge
  // records are not cleaned either.
  if (!state_->solid().are_edges_enabled()) {
    return {};
  }
  clean_edges_modifier();
  return state_->builder().edges_builder().delete_isolated_edges();
}

std::vector<index_t> TetrahedralSolidModifier::clean_facets() {
  // Returning early also leaves the facet stamp unchanged.
  if (!state_->solid().are_facets_enabled()) {
    return {};
  }
  clean_facets_modifier();
  return state_->builder().facets_builder().delete_isolated_facets();
}

std::vector<index_t> TetrahedralSolidModifier::clean_vertices() {
  clean_vertices_modifier();
  return state_->builder().delete_isolated_vertices();
}

// Compare two values only for equality. The difference does not count cleans: one full clean
// advances several of the terms, and the facet term moves only while facets are enabled.
index_t TetrahedralSolidModifier::clean_stamp() const {
  // Unsigned arithmetic: the sum wraps.
  return vertices_clean_stamp() + edges_clean_stamp() + facets_clean_stamp() +
         tetrahedra_clean_stamp();
}

}  // namespace talvo
