// The vertices every mesh has: their count and their attributes.
//
// VertexSet is the common base of point sets and solids. The number of vertices is the element
// count of the vertex attribute manager, so attributes always have one value per vertex.
// VertexSetBuilder deletes vertices; what else a deletion must remap (coordinates, polyhedra,
// facet and edge stores) is done by the derived builders through one hook.
#pragma once

#include <vector>

#include "talvo/basic/common.h"
#include "talvo/mesh/attribute_manager.h"
#include "talvo/mesh/export.h"

namespace talvo {

class VertexSetBuilder;

class KESMAR_MESH_EXPORT VertexSet {
 public:
  VertexSet(const VertexSet&) = delete;
  VertexSet& operator=(const VertexSet&) = delete;
  virtual ~VertexSet();

  index_t nb_vertices() const { return vertex_attributes_.nb_elements(); }
  // Non-const from a const mesh: owners of a `const` mesh still add their own attributes.
  AttributeManager& vertex_attribute_manager() const { return vertex_attributes_; }

 protected:
  VertexSet();

 private:
  friend class VertexSetBuilder;
  mutable AttributeManager vertex_attributes_;
};

class KESMAR_MESH_EXPORT VertexSetBuilder {
 public:
  VertexSetBuilder(const VertexSetBuilder&) = delete;
  VertexSetBuilder& operator=(const VertexSetBuilder&) = delete;
  virtual ~VertexSetBuilder();

  // Deletes the flagged vertices and compacts every per-vertex datum with them.
  // Returns old-to-new: NO_ID for a deleted vertex, compacted increasing indices for the others.
  // Entries past the end of `to_delete` are kept.
  std::vector<index_t> delete_vertices(const std::vector<bool>& to_delete);

 protected:
  explicit VertexSetBuilder(VertexSet& vertex_set);

  // Appends `count` vertices; their attributes get default values.
  void create_vertices(index_t count);
  // delete_vertices without check_vertices_deletion, for callers that flagged only vertices
  // nothing uses.
  std::vector<index_t> delete_unused_vertices(const std::vector<bool>& to_delete);

  // Called before anything changes: throws if the owner cannot lose these vertices.
  virtual void check_vertices_deletion(const std::vector<bool>& to_delete) const;
  // Called before the vertex attributes are compacted: remaps the owner's own per-vertex data.
  virtual void update_vertices_deletion(const std::vector<index_t>& old_to_new) = 0;

 private:
  VertexSet& vertex_set_;
};

namespace detail {

// Old-to-new indices for deleting the flagged elements of a range of `nb_elements`.
KESMAR_MESH_EXPORT std::vector<index_t> old_to_new_after_deletion(
    const std::vector<bool>& to_delete, index_t nb_elements);

}  // namespace detail
}  // namespace talvo
