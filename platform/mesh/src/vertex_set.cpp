/*
 * Creates and deletes the vertices of a set, whose count is the element count of its attribute
 * manager. Deletion turns the flags into an old-to-new table, passes it to the update step, then
 * compacts the attributes with it.
 */
#include "talvo/mesh/vertex_set.h"

namespace talvo {

VertexSet::VertexSet() = default;
VertexSet::~VertexSet() = default;

VertexSetBuilder::VertexSetBuilder(VertexSet& vertex_set) : vertex_set_(vertex_set) {}
VertexSetBuilder::~VertexSetBuilder() = default;

void VertexSetBuilder::create_vertices(index_t count) {
  AttributeManager& attributes = vertex_set_.vertex_attributes_;
  attributes.resize(attributes.nb_elements() + count);
}

void VertexSetBuilder::check_vertices_deletion(const std::vector<bool>& /*to_delete*/) const {}

std::vector<index_t> VertexSetBuilder::delete_vertices(const std::vector<bool>& to_delete) {
  check_vertices_deletion(to_delete);
  return delete_unused_vertices(to_delete);
}

// Skips check_vertices_deletion, unlike delete_vertices. The update step runs before compaction,
// while attributes still have their old numbering.
std::vector<index_t> VertexSetBuilder::delete_unused_vertices(const std::vector<bool>& to_delete) {
  std::vector<index_t> old_to_new =
      detail::old_to_new_after_deletion(to_delete, vertex_set_.nb_vertices());
  update_vertices_deletion(old_to_new);
  vertex_set_.vertex_attributes_.compact(old_to_new);
  return old_to_new;
}

namespace detail {

std::vector<index_t> old_to_new_after_deletion(const std::vector<bool>& to_delete,
                                               index_t nb_elements) {
  std::vector<index_t> old_to_new(nb_elements, NO_ID);
  index_t next = 0;
  for (index_t element = 0; element < nb_elements; ++element) {
    // Elements beyond the end of the flags are kept: flags {false, true} for 4 elements give 0,
    // NO_ID, 1, 2.
    if (element >= to_delete.size() || !to_delete[element]) {
      old_to_new[element] = next++;
    }
  }
  return old_to_new;
}

}  // namespace detail
}  // namespace talvo
