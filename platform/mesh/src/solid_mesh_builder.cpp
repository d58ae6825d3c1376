#include "talvo/mesh/solid_mesh_builder.h"

#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>
#include <absl/container/inlined_vector.h>
#include <absl/strings/str_cat.h>

#include <algorithm>
#include <cstdint>
#include <numeric>

#include "talvo/basic/tetrahedron_conventions.h"
#include "vertex_tuples.h"

namespace talvo {
SolidMeshBuilder<3>::SolidMeshBuilder(SolidMesh<3>& solid)
    : VertexSetBuilder(solid),
      CoordinateReferenceSystemManagersBuilder<3>(solid),
      solid_(solid),
      facets_builder_(solid),
      edges_builder_(solid) {}

SolidMeshBuilder<3>::~SolidMeshBuilder() = default;

// The count before the append is the new index, so it is read first. Point, association and vertex
// set each grow by one to stay parallel. The association names no polyhedron until one uses the
// vertex.
index_t SolidMeshBuilder<3>::create_point(Point<3> point) {
  const index_t vertex = solid_.nb_vertices();
  append_point(std::move(point));
  solid_.vertex_associations_.emplace_back();
  create_vertices(1);
  return vertex;
}

void SolidMeshBuilder<3>::reserve(index_t nb_vertices, index_t nb_polyhedra) {
  solid_.vertex_associations_.reserve(nb_vertices);
  solid_.polyhedra_.reserve(nb_polyhedra);
  solid_.vertex_attribute_manager().reserve(nb_vertices);
  solid_.polyhedron_attributes_.reserve(nb_polyhedra);
  // The stores grow as a closed mesh does: two facets, and one edge, per polyhedron to come,
  // and one edge per vertex to come, on top of those stored (a mesh with a border already holds
  // more than a closed mesh of its size).
  const std::size_t new_polyhedra =
      nb_polyhedra > solid_.nb_polyhedra() ? nb_polyhedra - solid_.nb_polyhedra() : 0;
  const std::size_t new_vertices =
      nb_vertices > solid_.nb_vertices() ? nb_vertices - solid_.nb_vertices() : 0;
  if (solid_.facets_enabled_) {
    solid_.facets_.reserve(solid_.facets_.nb_facets() + 2 * new_polyhedra);
  }
  if (solid_.edges_enabled_) {
    solid_.edges_.reserve(solid_.edges_.nb_edges() + new_polyhedra + new_vertices);
  }
}

index_t SolidMeshBuilder<3>::create_polyhedron(const std::array<index_t, 4>& vertices) {
  return append_polyhedra({&vertices, 1}, NO_ID);
}

index_t SolidMeshBuilder<3>::create_polyhedra(
    absl::Span<const std::array<index_t, 4>> polyhedra) {
  return append_polyhedra(polyhedra, NO_ID);
}

// With a table enabled, the facets or edges that do not hold `new_vertex` must already be stored:
// they are skipped, and only a debug assertion notices one that is missing.
index_t SolidMeshBuilder<3>::create_polyhedra_around_vertex(
    absl::Span<const std::array<index_t, 4>> polyhedra, index_t new_vertex) {
  return append_polyhedra(polyhedra, new_vertex);
}

index_t SolidMeshBuilder<3>::append_polyhedra(absl::Span<const std::array<index_t, 4>> polyhedra,
                                              index_t new_vertex) {
  const index_t first = solid_.nb_polyhedra();
  for (const std::array<index_t, 4>& vertices : polyhedra) {
    const index_t polyhedron = solid_.nb_polyhedra();
    // The new records have no neighbours, so each facet reads as border until adjacencies are set.
    solid_.polyhedra_.push_back({vertices, {NO_ID, NO_ID, NO_ID, NO_ID}});
    for (local_index_t v = 0; v < 4; ++v) {
      // The last polyhedron wins: if 10 and 11 both hold vertex 3, its association ends at 11.
      // This also moves the vertex away from older polyhedra that the new ones replace.
      solid_.vertex_associations_[vertices[v]] = PolyhedronVertex{polyhedron, v};
    }
  }
  const index_t end = solid_.nb_polyhedra();
  // The stores do not look at the polyhedra: inserting every facet, then every edge, in
  // polyhedron order gives the indices that interleaved insertions would give. Facets and
  // edges already stored are found without being appended, so skipping them changes nothing.
  if (solid_.facets_enabled_) {
    // A pass of its own over the whole batch, so that the memory requests are under way before the
    // first insertion waits for one.
    for (index_t polyhedron = first; polyhedron < end; ++polyhedron) {
      solid_.prefetch_polyhedron_facets(polyhedron, new_vertex);
    }
    for (index_t polyhedron = first; polyhedron < end; ++polyhedron) {
      solid_.add_polyhedron_facets(polyhedron, new_vertex);
    }
  }
  if (solid_.edges_enabled_) {
    for (index_t polyhedron = first; polyhedron < end; ++polyhedron) {
      solid_.prefetch_polyhedron_edges(polyhedron, new_vertex);
    }
    for (index_t polyhedron = first; polyhedron < end; ++polyhedron) {
      solid_.add_polyhedron_edges(polyhedron, new_vertex);
    }
  }
  solid_.polyhedron_attributes_.resize(end);
  return first;
}

void SolidMeshBuilder<3>::set_polyhedron_vertex(const PolyhedronVertex& polyhedron_vertex,
                                                index_t vertex) {
  index_t& stored =
      solid_.polyhedra_[polyhedron_vertex.polyhedron_id].vertices[polyhedron_vertex.vertex_id];
  const index_t old_vertex = stored;
  stored = vertex;
  if (old_vertex != vertex) {
    // The facets and edges of the old vertex here may have no polyhedron left.
    solid_.facets_.may_hold_isolated_ = true;
    solid_.edges_.may_hold_isolated_ = true;
  }
  if (old_vertex != vertex && solid_.vertex_associations_[old_vertex] == polyhedron_vertex) {
    solid_.vertex_associations_[old_vertex] = PolyhedronVertex{};
  }
  solid_.vertex_associations_[vertex] = polyhedron_vertex;
  if (solid_.facets_enabled_) {
    solid_.add_polyhedron_facets(polyhedron_vertex.polyhedron_id);
  }
  if (solid_.edges_enabled_) {
    solid_.add_polyhedron_edges(polyhedron_vertex.polyhedron_id);
  }
}

// Each polyhedron is handled in three steps: note the ids of its three facets and three edges at
// the old vertex, rewrite the vertex, then look the same ones up again and report the pairs. A
// list stays empty when its table is not enabled.
ReplaceVertexInfo SolidMeshBuilder<3>::replace_vertex(index_t old_vertex, index_t new_vertex) {
  ReplaceVertexInfo info;
  // Listed before any change: rewriting vertices while walking would lose the walk.
  const PolyhedraAroundVertex around = solid_.polyhedra_around_vertex(old_vertex);
  const bool facets = solid_.facets_enabled_;
  const bool edges = solid_.edges_enabled_;
  // A facet can be met from two polyhedra and an edge from many more; these sets let each pair of
  // old and new ids be reported once.
  absl::flat_hash_set<std::pair<index_t, index_t>> listed_edges;
  absl::flat_hash_set<std::pair<index_t, index_t>> listed_facets;
  for (const PolyhedronVertex& polyhedron_vertex : around) {
    const index_t polyhedron = polyhedron_vertex.polyhedron_id;
    const local_index_t local = polyhedron_vertex.vertex_id;
    // Slots follow the loop order with `local` left out: for local 1, corners 0, 2 and 3 take
    // slots 0, 1 and 2. The second loop must skip and count in the same way.
    absl::InlinedVector<std::optional<index_t>, 3> old_facets;
    absl::InlinedVector<std::optional<index_t>, 3> old_edges;
    for (local_index_t other = 0; other < 4; ++other) {
      if (other == local) {
        continue;
      }
      // The facet opposite `other` and the edge to `other` both hold the replaced local vertex.
      if (facets) {
        old_facets.push_back(solid_.facets_.facet_from_vertices(
            solid_.polyhedron_facet_vertices({polyhedron, other})));
      }
      if (edges) {
        old_edges.push_back(solid_.edges_.edge_from_vertices(
            {old_vertex, solid_.polyhedron_vertex({polyhedron, other})}));
      }
    }
    set_polyhedron_vertex(polyhedron_vertex, new_vertex);
    std::size_t slot = 0;
    for (local_index_t other = 0; other < 4; ++other) {
      if (other == local) {
        continue;
      }
      if (facets) {
        const std::optional<index_t> new_facet = solid_.facets_.facet_from_vertices(
            solid_.polyhedron_facet_vertices({polyhedron, other}));
        if (old_facets[slot] && new_facet && *old_facets[slot] != *new_facet &&
            listed_facets.emplace(*old_facets[slot], *new_facet).second) {
          info.facets.emplace_back(*old_facets[slot], *new_facet);
        }
      }
      if (edges) {
        const std::optional<index_t> new_edge = solid_.edges_.edge_from_vertices(
            {new_vertex, solid_.polyhedron_vertex({polyhedron, other})});
        if (old_edges[slot] && new_edge && *old_edges[slot] != *new_edge &&
            listed_edges.emplace(*old_edges[slot], *new_edge).second) {
          info.edges.emplace_back(*old_edges[slot], *new_edge);
        }
      }
      ++slot;
    }
  }
  disassociate_polyhedron_vertex_to_vertex(old_vertex);
  return info;
}

std::vector<index_t> SolidMeshBuilder<3>::delete_polyhedra(const std::vector<bool>& to_delete) {
  const index_t nb_polyhedra = solid_.nb_polyhedra();
  // Polyhedra below the first deleted one keep their index and their place: only their
  // records naming a later polyhedron change. The records after it are read and written once,
  // in one pass, and the random reads go to old_to_new alone.
  // One entry more than returned: old_to_new[nb_polyhedra] = NO_ID renumbers every record
  // naming no polyhedron of the solid without a branch (its index is clamped there).
  std::vector<index_t> old_to_new(static_cast<std::size_t>(nb_polyhedra) + 1, NO_ID);
  const index_t nb_flags =
      static_cast<index_t>(std::min<std::size_t>(to_delete.size(), nb_polyhedra));
  // The flags are read with one iterator: indexing a vector<bool> costs a division each.
  auto flag = to_delete.begin();
  index_t unmoved = 0;
  for (; unmoved < nb_flags && !*flag; ++unmoved, ++flag) {
    old_to_new[unmoved] = unmoved;
  }
  index_t next = unmoved;
  for (index_t polyhedron = unmoved; polyhedron < nb_flags; ++polyhedron, ++flag) {
    const bool keep = !*flag;
    old_to_new[polyhedron] = keep ? next : NO_ID;
    next += static_cast<index_t>(keep);
  }
  for (index_t polyhedron = std::max(unmoved, nb_flags); polyhedron < nb_polyhedra;
       ++polyhedron) {
    old_to_new[polyhedron] = next++;
  }
  if (next == nb_polyhedra) {
    unmoved = nb_polyhedra;
  } else {
    // Some stored facets and edges may have lost their last polyhedron.
    solid_.facets_.may_hold_isolated_ = true;
    solid_.edges_.may_hold_isolated_ = true;
  }
  // Records and associations naming no polyhedron of the solid are cleared.
  const index_t* const new_index = old_to_new.data();
  const auto renumbered = [new_index, nb_polyhedra](index_t polyhedron) {
    return new_index[std::min(polyhedron, nb_polyhedra)];
  };
  auto& polyhedra = solid_.polyhedra_;
  for (index_t polyhedron = 0; polyhedron < unmoved; ++polyhedron) {
    for (index_t& record : polyhedra[polyhedron].adjacents) {
      if (record >= unmoved) record = renumbered(record);
    }
  }
  index_t kept = unmoved;
  for (index_t polyhedron = unmoved; polyhedron < nb_polyhedra; ++polyhedron) {
    if (old_to_new[polyhedron] == NO_ID) {
      continue;
    }
    // Kept indices never exceed old ones: moving forward never overwrites an unread record.
    SolidMesh<3>::PolyhedronRecord record = polyhedra[polyhedron];
    for (index_t& adjacent : record.adjacents) {
      adjacent = renumbered(adjacent);
    }
    polyhedra[kept++] = record;
  }
  polyhedra.resize(kept);
  for (PolyhedronVertex& association : solid_.vertex_associations_) {
    if (association.polyhedron_id == NO_ID || association.polyhedron_id < unmoved) {
      continue;
    }
    const index_t moved = renumbered(association.polyhedron_id);
    association =
        moved == NO_ID ? PolyhedronVertex{} : PolyhedronVertex{moved, association.vertex_id};
  }
  old_to_new.pop_back();
  solid_.polyhedron_attributes_.compact(old_to_new);
  return old_to_new;
}

std::vector<index_t> SolidMeshBuilder<3>::delete_isolated_vertices() {
  // Only a vertex without association can go. After a pass of splits none is: then nothing is
  // scanned or compacted, and the identity is returned.
  const auto& associations = solid_.vertex_associations_;
  if (std::none_of(associations.begin(), associations.end(),
                   [](const PolyhedronVertex& a) { return a.polyhedron_id == NO_ID; })) {
    std::vector<index_t> identity(solid_.nb_vertices());
    std::iota(identity.begin(), identity.end(), index_t{0});
    return identity;
  }
  std::vector<bool> used(solid_.nb_vertices(), false);
  for (const auto& polyhedron : solid_.polyhedra_) {
    const std::array<index_t, 4>& vertices = polyhedron.vertices;
    for (const index_t vertex : vertices) {
      used[vertex] = true;
    }
  }
  for (const std::array<index_t, 3>& vertices : solid_.facets_.facet_vertices_) {
    for (const index_t vertex : vertices) {
      used[vertex] = true;
    }
  }
  for (const std::array<index_t, 2>& vertices : solid_.edges_.edge_vertices_) {
    used[vertices[0]] = true;
    used[vertices[1]] = true;
  }
  std::vector<bool> to_delete(solid_.nb_vertices(), false);
  for (index_t vertex = 0; vertex < solid_.nb_vertices(); ++vertex) {
    to_delete[vertex] = !used[vertex] && solid_.is_vertex_isolated(vertex);
  }
  // Only vertices nothing uses are flagged: the usage check of delete_vertices would find nothing.
  return delete_unused_vertices(to_delete);
}

namespace {

// Equal size, no target out of range and none taken twice together mean that each index is hit
// once: {2, 0, 1} passes, {0, 0, 1} fails at the second 0. NO_ID is out of range, so a renumbering
// cannot delete.
bool is_permutation_of(const std::vector<index_t>& old_to_new, index_t nb_elements) {
  if (old_to_new.size() != nb_elements) {
    return false;
  }
  std::vector<bool> taken(nb_elements, false);
  for (const index_t target : old_to_new) {
    if (target >= nb_elements || taken[target]) {
      return false;
    }
    taken[target] = true;
  }
  return true;
}

}  // namespace

// Both maps go from old to new index and are checked before the first change, so the exception
// leaves the solid as it was.
void SolidMeshBuilder<3>::renumber(const SolidRenumbering& renumbering) {
  const std::vector<index_t>& vertex_of = renumbering.vertices;
  const std::vector<index_t>& polyhedron_of = renumbering.polyhedra;
  const index_t nb_polyhedra = solid_.nb_polyhedra();
  if (!is_permutation_of(vertex_of, solid_.nb_vertices()) ||
      !is_permutation_of(polyhedron_of, nb_polyhedra)) {
    throw KesmarException{nullptr, ExceptionType::data, "Kesmar", "Mesh",
                          "[SolidMeshBuilder::renumber] The renumbering is not a permutation of "
                          "the vertices and polyhedra of the solid"};
  }
  auto& polyhedra = solid_.polyhedra_;
  // Swapped in below: built at the old capacity, so that the room a reserve made survives.
  std::vector<SolidMesh<3>::PolyhedronRecord> renumbered;
  renumbered.reserve(polyhedra.capacity());
  renumbered.resize(polyhedra.size());
  for (index_t polyhedron = 0; polyhedron < nb_polyhedra; ++polyhedron) {
    // Written to a second vector because a permutation can move a record either way, and working
    // in place could overwrite one not yet read.
    SolidMesh<3>::PolyhedronRecord& record = renumbered[polyhedron_of[polyhedron]];
    record = polyhedra[polyhedron];
    for (index_t& vertex : record.vertices) {
      vertex = vertex_of[vertex];
    }
    for (index_t& adjacent : record.adjacents) {
      adjacent = adjacent < nb_polyhedra ? polyhedron_of[adjacent] : NO_ID;
    }
  }
  polyhedra.swap(renumbered);
  std::vector<PolyhedronVertex>& associations = solid_.vertex_associations_;
  std::vector<PolyhedronVertex> moved;
  moved.reserve(associations.capacity());
  moved.resize(associations.size());
  for (index_t vertex = 0; vertex < associations.size(); ++vertex) {
    const PolyhedronVertex& association = associations[vertex];
    // Slot and content use different maps: the vertex map chooses the slot, the polyhedron map the
    // stored id. The local index is unchanged since the corners keep their order.
    moved[vertex_of[vertex]] =
        association.polyhedron_id < nb_polyhedra
            ? PolyhedronVertex{polyhedron_of[association.polyhedron_id], association.vertex_id}
            : PolyhedronVertex{};
  }
  associations.swap(moved);
  permute_points(vertex_of);
  solid_.vertex_attribute_manager().permute(vertex_of);
  solid_.polyhedron_attributes_.permute(polyhedron_of);
  solid_.facets_.permute_vertices(vertex_of);
  solid_.edges_.permute_vertices(vertex_of);
}

// Throws on the first flagged vertex still in use and changes nothing. Table facets and edges
// count as uses, even without a polyhedron.
void SolidMeshBuilder<3>::check_vertices_deletion(const std::vector<bool>& to_delete) const {
  const auto flagged = [&](index_t vertex) {
    return vertex < to_delete.size() && to_delete[vertex];
  };
  for (index_t polyhedron = 0; polyhedron < solid_.nb_polyhedra(); ++polyhedron) {
    for (const index_t vertex : solid_.polyhedra_[polyhedron].vertices) {
      if (flagged(vertex)) {
        throw KesmarException{nullptr, ExceptionType::data, "Kesmar", "Mesh",
                              absl::StrCat("[SolidMeshBuilder::delete_vertices] Vertex ", vertex,
                                           " is still used by polyhedron ", polyhedron)};
      }
    }
  }
  for (index_t facet = 0; facet < solid_.facets_.nb_facets(); ++facet) {
    for (const index_t vertex : solid_.facets_.facet_vertices_[facet]) {
      if (flagged(vertex)) {
        throw KesmarException{nullptr, ExceptionType::data, "Kesmar", "Mesh",
                              absl::StrCat("[SolidMeshBuilder::delete_vertices] Vertex ", vertex,
                                           " is still used by facet ", facet)};
      }
    }
  }
  for (index_t edge = 0; edge < solid_.edges_.nb_edges(); ++edge) {
    for (const index_t vertex : solid_.edges_.edge_vertices_[edge]) {
      if (flagged(vertex)) {
        throw KesmarException{nullptr, ExceptionType::data, "Kesmar", "Mesh",
                              absl::StrCat("[SolidMeshBuilder::delete_vertices] Vertex ", vertex,
                                           " is still used by edge ", edge)};
      }
    }
  }
}

void SolidMeshBuilder<3>::update_vertices_deletion(const std::vector<index_t>& old_to_new) {
  compact_points(old_to_new);
  std::vector<PolyhedronVertex>& associations = solid_.vertex_associations_;
  index_t nb_kept = 0;
  for (index_t vertex = 0; vertex < old_to_new.size(); ++vertex) {
    if (old_to_new[vertex] != NO_ID) {
      associations[old_to_new[vertex]] = associations[vertex];
      ++nb_kept;
    }
  }
  associations.resize(nb_kept);
  for (auto& polyhedron : solid_.polyhedra_) {
    std::array<index_t, 4>& vertices = polyhedron.vertices;
    for (index_t& vertex : vertices) {
      // No test for NO_ID: a deleted vertex must not occur in a record, which
      // check_vertices_deletion or the flags of delete_isolated_vertices establish beforehand.
      vertex = old_to_new[vertex];
    }
  }
  solid_.facets_.remap_vertices(old_to_new);
  solid_.edges_.remap_vertices(old_to_new);
}

// For each facet of the given polyhedra, keeps a link that still holds, else looks for a partner
// among the given polyhedra, else walks around one of the facet's vertices through the existing
// links.
void SolidMeshBuilder<3>::compute_polyhedron_adjacencies(absl::Span<const index_t> polyhedra) {
  using FacetCandidates = absl::InlinedVector<PolyhedronFacet, 2>;
  detail::VertexTupleMap<3, FacetCandidates> listed_facets;
  listed_facets.reserve(4 * polyhedra.size());
  for (const index_t polyhedron : polyhedra) {
    for (local_index_t f = 0; f < 4; ++f) {
      // Sorted vertices make the key, since two neighbours can list a shared facet in different
      // orders: 7, 3, 5 and 3, 7, 5 both give 3, 5, 7.
      listed_facets[internal::sorted_facet(solid_.polyhedra_[polyhedron].vertices, f)].emplace_back(
          polyhedron, f);
    }
  }
  for (const index_t polyhedron : polyhedra) {
    for (local_index_t f = 0; f < 4; ++f) {
      const index_t current = solid_.polyhedra_[polyhedron].adjacents[f];
      const PolyhedronFacetVertices vertices = solid_.polyhedron_facet_vertices({polyhedron, f});
      // An index alone does not prove a link: the vertices may have been rewritten since it was
      // set, so the neighbour must still hold all three.
      if (current != NO_ID && current < solid_.nb_polyhedra() && current != polyhedron &&
          solid_.facet_in_polyhedron(current, vertices)) {
        continue;
      }
      std::optional<PolyhedronFacet> match;
      for (const PolyhedronFacet& candidate :
           listed_facets[internal::sorted_facet(solid_.polyhedra_[polyhedron].vertices, f)]) {
        if (candidate.polyhedron_id != polyhedron) {
          match = candidate;
          break;
        }
      }
      if (!match) {
        // Reaches partners outside the given list, but only those connected to the association of
        // this vertex by links already set, including ones set earlier in this loop.
        for (const PolyhedronVertex& around : solid_.polyhedra_around_vertex(vertices[0])) {
          if (around.polyhedron_id == polyhedron) {
            continue;
          }
          if (const std::optional<local_index_t> facet =
                  solid_.facet_in_polyhedron(around.polyhedron_id, vertices)) {
            match = PolyhedronFacet{around.polyhedron_id, *facet};
            break;
          }
        }
      }
      if (match) {
        // Both sides are written at once; if the loop comes to the partner later, it finds a valid
        // link and moves on.
        solid_.polyhedra_[polyhedron].adjacents[f] = match->polyhedron_id;
        solid_.polyhedra_[match->polyhedron_id].adjacents[match->facet_id] = polyhedron;
      }
    }
  }
}

void SolidMeshBuilder<3>::compute_polyhedron_adjacencies() {
  // Facets are bucketed by their smallest vertex (a counting sort), then matched within each
  // bucket by sorting on the two other vertices: linear passes over arrays, where a hash table
  // over all facets spends its time in cache misses.
  struct FacetEntry {
    // The two larger vertices, packed so that one comparison orders them.
    std::uint64_t others;
    index_t polyhedron;
    local_index_t facet;
  };
  auto& polyhedra = solid_.polyhedra_;
  const index_t nb_polyhedra = solid_.nb_polyhedra();
  // One entry more than vertices: bucket v runs from bucket_begin[v] to bucket_begin[v + 1], even
  // for the last vertex.
  std::vector<index_t> bucket_begin(static_cast<std::size_t>(solid_.nb_vertices()) + 1, 0);
  for (const auto& polyhedron : polyhedra) {
    for (local_index_t f = 0; f < 4; ++f) {
      // Counting one place further on lets the running sum below yield starts: 3, 0 and 1 facets
      // for vertices 0, 1 and 2 are stored as 0, 3, 0, 1 and become 0, 3, 3, 4.
      ++bucket_begin[internal::sorted_facet(polyhedron.vertices, f)[0] + 1];
    }
  }
  for (std::size_t v = 1; v < bucket_begin.size(); ++v) {
    bucket_begin[v] += bucket_begin[v - 1];
  }
  std::vector<FacetEntry> entries(bucket_begin.back());
  std::vector<index_t> cursor(bucket_begin.begin(), bucket_begin.end() - 1);
  for (index_t polyhedron = 0; polyhedron < nb_polyhedra; ++polyhedron) {
    polyhedra[polyhedron].adjacents = {NO_ID, NO_ID, NO_ID, NO_ID};
    for (local_index_t f = 0; f < 4; ++f) {
      const std::array<index_t, 3> facet =
          internal::sorted_facet(polyhedra[polyhedron].vertices, f);
      // Vertices 3 and 5 pack to 3 * 2^32 + 5, which orders by the second vertex, then the third.
      // This needs vertex indices that fit in 32 bits.
      entries[cursor[facet[0]]++] =
          FacetEntry{(static_cast<std::uint64_t>(facet[1]) << 32) | facet[2], polyhedron, f};
    }
  }
  const auto by_vertices = [](const FacetEntry& a, const FacetEntry& b) {
    return a.others < b.others;
  };
  for (std::size_t v = 0; v + 1 < bucket_begin.size(); ++v) {
    const auto begin = entries.begin() + bucket_begin[v];
    const auto end = entries.begin() + bucket_begin[v + 1];
    std::sort(begin, end, by_vertices);
    // Equal facets are now consecutive: glue them in pairs. A third polyhedron on the same
    // facet (a broken input) stays a border rather than stealing a link.
    // `it != end` first: an empty bucket (or a solid without polyhedra, whose entries have no
    // storage at all) must not step past its end.
    for (auto it = begin; it != end && it + 1 != end;) {
      const auto next = it + 1;
      if (it->others == next->others) {
        polyhedra[it->polyhedron].adjacents[it->facet] = next->polyhedron;
        polyhedra[next->polyhedron].adjacents[next->facet] = it->polyhedron;
        it += 2;
        // Passes over further copies: of three equal entries the first two are linked and the
        // third keeps NO_ID.
        while (it != end && it->others == next->others) {
          ++it;
        }
      } else {
        ++it;
      }
    }
  }
}

}  // namespace talvo
