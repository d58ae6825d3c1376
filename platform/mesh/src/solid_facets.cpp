#include "talvo/mesh/solid_facets.h"

#include <algorithm>
#include <numeric>

#include "stored_tuple_usage.h"
#include "talvo/basic/tetrahedron_conventions.h"
#include "talvo/mesh/solid_mesh.h"
#include "talvo/mesh/vertex_set.h"
#include "vertex_tuples.h"

namespace talvo {
namespace {

// The same cyclic order, starting from the smallest index.
std::array<index_t, 3> rotated_smallest_first(const std::array<index_t, 3>& vertices) {
  // For {5, 2, 8} the smallest is at position 1, which gives {2, 8, 5}. Sorting instead would give
  // {2, 5, 8} and reverse the orientation.
  const auto smallest = std::min_element(vertices.begin(), vertices.end()) - vertices.begin();
  return {vertices[smallest], vertices[(smallest + 1) % 3], vertices[(smallest + 2) % 3]};
}

}  // namespace

SolidFacets<3>::SolidFacets() = default;
SolidFacets<3>::~SolidFacets() = default;

PolyhedronFacetVertices SolidFacets<3>::facet_vertices(index_t facet) const {
  const std::array<index_t, 3>& vertices = facet_vertices_[facet];
  return {vertices[0], vertices[1], vertices[2]};
}

// Accepts the vertices in any order. A span that does not hold exactly three is answered with
// nullopt, not with an error.
std::optional<index_t> SolidFacets<3>::facet_from_vertices(
    absl::Span<const index_t> vertices) const {
  if (vertices.size() != 3) {
    return std::nullopt;
  }
  ensure_lookup();
  const index_t facet = facet_of_.find(internal::sorted_triple(vertices[0], vertices[1], vertices[2]));
  if (facet == NO_ID) {
    return std::nullopt;
  }
  return facet;
}

// The first caller fixes the orientation: a later call with the same vertices in the opposite
// order returns the same facet and leaves its stored triple as it is.
index_t SolidFacets<3>::find_or_create_facet(const std::array<index_t, 3>& vertices) {
  ensure_lookup();
  const auto [facet, inserted] =
      facet_of_.find_or_insert(internal::sorted_triple(vertices), nb_facets());
  if (inserted) {
    facet_vertices_.push_back(rotated_smallest_first(vertices));
    attributes_.resize(nb_facets());
  }
  return facet;
}

void SolidFacets<3>::prefetch_facet(const std::array<index_t, 3>& vertices) const {
  // Gives no result and leaves a stale lookup as it is.
  facet_of_.prefetch(internal::sorted_triple(vertices));
}

void SolidFacets<3>::reserve(std::size_t nb_elements) {
  // A stale lookup is rebuilt first, so that the space is reserved in an up-to-date table.
  ensure_lookup();
  facet_vertices_.reserve(nb_elements);
  facet_of_.reserve(nb_elements);
  attributes_.reserve(static_cast<index_t>(nb_elements));
}

void SolidFacets<3>::clear() {
  facet_vertices_.clear();
  facet_of_.clear();
  lookup_stale_.store(false, std::memory_order_relaxed);
  attributes_.resize(0);
  may_hold_isolated_ = false;
}

void SolidFacets<3>::rebuild_stale_lookup() const {
  const std::lock_guard<std::mutex> lock{lookup_mutex_};
  // The second test under the lock keeps threads that waited for it from rebuilding the lookup
  // again.
  if (lookup_stale_.load(std::memory_order_relaxed)) {
    rebuild_lookup();
    lookup_stale_.store(false, std::memory_order_release);
  }
}

void SolidFacets<3>::rebuild_lookup() const {
  // The position in facet_vertices_ is the facet index, so the table can be rebuilt from the
  // stored triples alone.
  facet_of_.assign(facet_vertices_.size(), [this](std::size_t facet) {
    return internal::sorted_triple(facet_vertices_[facet]);
  });
}

void SolidFacets<3>::remap_vertices(const std::vector<index_t>& old_to_new) {
  // The remapping is increasing, so sorted keys and smallest-first rotations stay so.
  for (std::array<index_t, 3>& vertices : facet_vertices_) {
    for (index_t& vertex : vertices) {
      vertex = old_to_new[vertex];
    }
  }
  invalidate_lookup();
}

void SolidFacets<3>::permute_vertices(const std::vector<index_t>& old_to_new) {
  // A permutation may change which vertex is the smallest: rotate again, keeping the orientation.
  for (std::array<index_t, 3>& vertices : facet_vertices_) {
    // With 1 -> 7, 4 -> 3 and 6 -> 5, the facet {1, 4, 6} becomes {7, 3, 5} and is stored as {3,
    // 5, 7}, the same cycle.
    vertices = rotated_smallest_first(
        {old_to_new[vertices[0]], old_to_new[vertices[1]], old_to_new[vertices[2]]});
  }
  invalidate_lookup();
}

void SolidFacets<3>::compact(const std::vector<index_t>& old_to_new) {
  // A lookup left stale by a renumbering of the vertices is rebuilt first.
  ensure_lookup();
  index_t nb_kept = 0;
  for (index_t facet = 0; facet < old_to_new.size(); ++facet) {
    if (old_to_new[facet] != NO_ID) {
      facet_vertices_[old_to_new[facet]] = facet_vertices_[facet];
      ++nb_kept;
    }
  }
  facet_vertices_.resize(nb_kept);
  // The keys stay; their values are renumbered where they stand, with no rehash.
  facet_of_.compact(old_to_new);
  attributes_.compact(old_to_new);
}

SolidFacetsBuilder<3>::SolidFacetsBuilder(SolidMesh<3>& solid) : solid_(solid) {}

std::vector<index_t> SolidFacetsBuilder<3>::delete_isolated_facets() {
  SolidFacets<3>& facets = solid_.facets_;
  if (!facets.may_hold_isolated_) {
    // No polyhedron lost one since every stored element was last known to belong to one.
    std::vector<index_t> identity(facets.nb_facets());
    std::iota(identity.begin(), identity.end(), index_t{0});
    return identity;
  }
  const auto& polyhedra = solid_.polyhedra_;
  const std::vector<bool> isolated = internal::isolated_stored_tuples<3>(
      facets.nb_facets(), internal::vertex_bound(polyhedra, solid_.nb_vertices()),
      [&facets](std::size_t facet) {
        // Stored from the smallest vertex: ordering the two others gives the sorted tuple.
        const std::array<index_t, 3>& vertices = facets.facet_vertices_[facet];
        return std::array<index_t, 3>{vertices[0], std::min(vertices[1], vertices[2]),
                                      std::max(vertices[1], vertices[2])};
      },
      polyhedra);
  std::vector<index_t> old_to_new = detail::old_to_new_after_deletion(isolated, facets.nb_facets());
  facets.compact(old_to_new);
  facets.may_hold_isolated_ = false;
  return old_to_new;
}

}  // namespace talvo
