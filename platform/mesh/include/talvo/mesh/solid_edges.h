// The edge store of a solid: every distinct vertex pair joined by an edge of a polyhedron, with
// an index and attributes.
//
// Edge vertices are stored in increasing order (callers read "from vertex 0 to vertex 1" as
// "from the smaller index"; deletions remap monotonically, so the order survives). A degenerate
// edge (p, p) of a polyhedron holding p twice is stored like any other. Edges are only appended
// (in the order (0,1),(0,2),(0,3),(1,2),(1,3),(2,3) of the polyhedron that brings them); they
// disappear only through SolidEdgesBuilder<3>::delete_isolated_edges.
#pragma once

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
class KESMAR_MESH_EXPORT SolidEdges<3> {
 public:
  SolidEdges();
  SolidEdges(const SolidEdges&) = delete;
  SolidEdges& operator=(const SolidEdges&) = delete;
  ~SolidEdges();

  index_t nb_edges() const { return static_cast<index_t>(edge_vertices_.size()); }
  // Increasing order. REQUIRES: edge < nb_edges().
  const std::array<index_t, 2>& edge_vertices(index_t edge) const { return edge_vertices_[edge]; }
  // The edge joining these vertices, in either order; empty when there is none.
  std::optional<index_t> edge_from_vertices(const std::array<index_t, 2>& vertices) const;
  // Non-const from a const store, like every attribute manager of a mesh.
  AttributeManager& edge_attribute_manager() const { return attributes_; }

 private:
  friend class SolidMesh<3>;
  friend class SolidMeshBuilder<3>;
  friend class SolidEdgesBuilder<3>;

  // Returns the edge joining these vertices, appending it when missing.
  index_t find_or_create_edge(const std::array<index_t, 2>& vertices);
  // Starts loading the lookup slot of this edge for a find_or_create_edge that follows soon.
  void prefetch_edge(const std::array<index_t, 2>& vertices) const;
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
  void compact(const std::vector<index_t>& old_to_new);

  std::vector<std::array<index_t, 2>> edge_vertices_;
  // Increasing vertex pair -> edge.
  mutable detail::VertexTupleTable<2> edge_of_;
  mutable std::atomic<bool> lookup_stale_{false};
  mutable std::mutex lookup_mutex_;
  mutable AttributeManager attributes_;
  // False while every stored element is known to belong to a polyhedron (after enabling and
  // after a deletion of isolated elements), until a polyhedron is deleted or one of its vertices
  // replaced: the deletion of isolated elements then has nothing to look for.
  bool may_hold_isolated_{false};
};

template <>
class KESMAR_MESH_EXPORT SolidEdgesBuilder<3> {
 public:
  explicit SolidEdgesBuilder(SolidMesh<3>& solid);

  // Deletes the edges that no polyhedron of the solid has any more, found by scanning the
  // polyhedra. Returns old-to-new (NO_ID for deleted edges); attributes are compacted.
  std::vector<index_t> delete_isolated_edges();

 private:
  SolidMesh<3>& solid_;
};

}  // namespace talvo
