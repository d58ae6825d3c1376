/*
 * Stores each edge of a solid once, as an increasing vertex pair, and finds its index from two
 * vertices given in either order. The pairs, the lookup `edge_of_` and the attributes share the
 * edge index and have to change together. Renumbering vertices only marks the lookup stale; it is
 * rebuilt from the pairs when next needed. The builder drops edges that no polyhedron uses and
 * returns the table from old to new indices.
 */
#include "talvo/mesh/solid_edges.h"

#include <algorithm>
#include <numeric>

#include "stored_tuple_usage.h"
#include "talvo/basic/tetrahedron_conventions.h"
#include "talvo/mesh/solid_mesh.h"
#include "talvo/mesh/vertex_set.h"

namespace talvo {
namespace {

std::array<index_t, 2> increasing(const std::array<index_t, 2>& vertices) {
  return {std::min(vertices[0], vertices[1]), std::max(vertices[0], vertices[1])};
}

}  // namespace

SolidEdges<3>::SolidEdges() = default;
SolidEdges<3>::~SolidEdges() = default;

std::optional<index_t> SolidEdges<3>::edge_from_vertices(
    const std::array<index_t, 2>& vertices) const {
  ensure_lookup();
  const index_t edge = edge_of_.find(increasing(vertices));
  if (edge == NO_ID) {
    return std::nullopt;
  }
  return edge;
}

index_t SolidEdges<3>::find_or_create_edge(const std::array<index_t, 2>& vertices) {
  const std::array<index_t, 2> key = increasing(vertices);
  ensure_lookup();
  // nb_edges() is the index a new edge would get. After an insertion the pair and the attribute
  // slot must follow at once, or that index would point past them.
  const auto [edge, inserted] = edge_of_.find_or_insert(key, nb_edges());
  if (inserted) {
    edge_vertices_.push_back(key);
    attributes_.resize(nb_edges());
  }
  return edge;
}

void SolidEdges<3>::prefetch_edge(const std::array<index_t, 2>& vertices) const {
  edge_of_.prefetch(increasing(vertices));
}

void SolidEdges<3>::reserve(std::size_t nb_elements) {
  ensure_lookup();
  edge_vertices_.reserve(nb_elements);
  edge_of_.reserve(nb_elements);
  attributes_.reserve(static_cast<index_t>(nb_elements));
}

void SolidEdges<3>::clear() {
  edge_vertices_.clear();
  edge_of_.clear();
  lookup_stale_.store(false, std::memory_order_relaxed);
  attributes_.resize(0);
  may_hold_isolated_ = false;
}

void SolidEdges<3>::rebuild_stale_lookup() const {
  const std::lock_guard<std::mutex> lock{lookup_mutex_};
  // Tested again under the lock, as another thread may have rebuilt the lookup while this one
  // waited. The release store comes last, so an acquire load that sees false also sees the
  // finished lookup.
  if (lookup_stale_.load(std::memory_order_relaxed)) {
    rebuild_lookup();
    lookup_stale_.store(false, std::memory_order_release);
  }
}

void SolidEdges<3>::rebuild_lookup() const {
  edge_of_.assign(edge_vertices_.size(),
                  [this](std::size_t edge) { return edge_vertices_[edge]; });
}

void SolidEdges<3>::remap_vertices(const std::vector<index_t>& old_to_new) {
  // The remapping is increasing, so every pair stays in increasing order.
  for (std::array<index_t, 2>& vertices : edge_vertices_) {
    vertices = {old_to_new[vertices[0]], old_to_new[vertices[1]]};
  }
  invalidate_lookup();
}

void SolidEdges<3>::permute_vertices(const std::vector<index_t>& old_to_new) {
  for (std::array<index_t, 2>& vertices : edge_vertices_) {
    // A permutation can reverse a pair: if 2 becomes 7 and 5 becomes 1, the edge (2, 5) must be
    // stored as (1, 7).
    vertices = increasing({old_to_new[vertices[0]], old_to_new[vertices[1]]});
  }
  invalidate_lookup();
}

void SolidEdges<3>::compact(const std::vector<index_t>& old_to_new) {
  // A lookup left stale by a renumbering of the vertices is rebuilt first.
  ensure_lookup();
  index_t nb_kept = 0;
  for (index_t edge = 0; edge < old_to_new.size(); ++edge) {
    if (old_to_new[edge] != NO_ID) {
      // Moving in place needs new indices that never exceed the old ones: with {0, NO_ID, 1}, edge
      // 2 overwrites slot 1 and two edges are kept.
      edge_vertices_[old_to_new[edge]] = edge_vertices_[edge];
      ++nb_kept;
    }
  }
  edge_vertices_.resize(nb_kept);
  // The keys stay; their values are renumbered where they stand, with no rehash.
  edge_of_.compact(old_to_new);
  attributes_.compact(old_to_new);
}

SolidEdgesBuilder<3>::SolidEdgesBuilder(SolidMesh<3>& solid) : solid_(solid) {}

std::vector<index_t> SolidEdgesBuilder<3>::delete_isolated_edges() {
  SolidEdges<3>& edges = solid_.edges_;
  if (!edges.may_hold_isolated_) {
    // No polyhedron lost one since every stored element was last known to belong to one.
    std::vector<index_t> identity(edges.nb_edges());
    std::iota(identity.begin(), identity.end(), index_t{0});
    return identity;
  }
  const auto& polyhedra = solid_.polyhedra_;
  const std::vector<bool> isolated = internal::isolated_stored_tuples<2>(
      edges.nb_edges(), internal::vertex_bound(polyhedra, solid_.nb_vertices()),
      [&edges](std::size_t edge) { return edges.edge_vertices_[edge]; }, polyhedra);
  std::vector<index_t> old_to_new = detail::old_to_new_after_deletion(isolated, edges.nb_edges());
  edges.compact(old_to_new);
  edges.may_hold_isolated_ = false;
  return old_to_new;
}

}  // namespace talvo
