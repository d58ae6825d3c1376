// The facet store of a solid: every distinct triangle of its polyhedra, with an index and
// attributes.
//
// A facet is keyed by its sorted vertex triple (lookups ignore order and rotation). Its stored
// vertices follow the orientation of the polyhedron facet that created it, rotated so that the
// smallest index comes first. Facets are only appended (in local facet order 0..3 of the
// polyhedron that brings them); they disappear only through
// SolidFacetsBuilder<3>::delete_isolated_facets, which compacts them.
#pragma once

#include <absl/types/span.h>

#include <array>
#include <atomic>
#include <mutex>
#include <optional>
#include <vector>

#include "talvo/basic/common.h"
#include "talvo/mesh/attribute_manager.h"
#include "talvo/mesh/export.h"
#include "talvo/mesh/mesh_types.h"
#include "talvo/mesh/vertex_tuple_table.h"

namespace talvo {

template <>
class KESMAR_MESH_EXPORT SolidFacets<3> {
 public:
  SolidFacets();
  SolidFacets(const SolidFacets&) = delete;
  SolidFacets& operator=(const SolidFacets&) = delete;
  ~SolidFacets();

  index_t nb_facets() const { return static_cast<index_t>(facet_vertices_.size()); }
  // REQUIRES: facet < nb_facets().
  PolyhedronFacetVertices facet_vertices(index_t facet) const;
  // The facet with this vertex set, in any order; empty when there is none (also when
  // `vertices` does not hold exactly three indices).
  std::optional<index_t> facet_from_vertices(absl::Span<const index_t> vertices) const;
  // Non-const from a const store, like every attribute manager of a mesh.
  AttributeManager& facet_attribute_manager() const { return attributes_; }

 private:
  friend class SolidMesh<3>;
  friend class SolidMeshBuilder<3>;
  friend class SolidFacetsBuilder<3>;

  // Returns the facet with these vertices, appending it (in this orientation) when missing.
  index_t find_or_create_facet(const std::array<index_t, 3>& vertices);
  // Starts loading the lookup slot of this facet for a find_or_create_facet that follows soon.
  void prefetch_facet(const std::array<index_t, 3>& vertices) const;
  void clear();
  // Room for this many elements in all (arrays, lookup and attributes).
  void reserve(std::size_t nb_elements);
  void rebuild_lookup() const;
  // A renumbering of the vertices changes every key and leaves the lookup stale; the next
  // lookup rebuilds it, once. A compaction renumbers its values in place instead. Const: that
  // lookup may be a const query, so the rebuild is serialised and concurrent queries stay safe.
  void ensure_lookup() const {
    if (lookup_stale_.load(std::memory_order_acquire)) {
      rebuild_stale_lookup();
    }
  }
  void rebuild_stale_lookup() const;
  void invalidate_lookup() { lookup_stale_.store(true, std::memory_order_relaxed); }
  void remap_vertices(const std::vector<index_t>& old_to_new);
  // REQUIRES: old_to_new is a permutation of the vertices.
  void permute_vertices(const std::vector<index_t>& old_to_new);
  // REQUIRES: old_to_new as returned by detail::old_to_new_after_deletion over the facets.
  void compact(const std::vector<index_t>& old_to_new);

  std::vector<std::array<index_t, 3>> facet_vertices_;
  // Sorted vertex triple -> facet.
  mutable detail::VertexTupleTable<3> facet_of_;
  mutable std::atomic<bool> lookup_stale_{false};
  mutable std::mutex lookup_mutex_;
  mutable AttributeManager attributes_;
  // False while every stored element is known to belong to a polyhedron (after enabling and
  // after a deletion of isolated elements), until a polyhedron is deleted or one of its vertices
  // replaced: the deletion of isolated elements then has nothing to look for.
  bool may_hold_isolated_{false};
};

template <>
class KESMAR_MESH_EXPORT SolidFacetsBuilder<3> {
 public:
  explicit SolidFacetsBuilder(SolidMesh<3>& solid);

  // Deletes the facets that no polyhedron of the solid has any more, found by scanning the
  // polyhedra. Returns old-to-new (NO_ID for deleted facets); attributes are compacted.
  std::vector<index_t> delete_isolated_facets();

 private:
  SolidMesh<3>& solid_;
};

}  // namespace talvo
