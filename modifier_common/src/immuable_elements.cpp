/*
 * Keeps the vertices and edges that must not be altered, recorded by the indices they had when
 * added. Nothing is rewritten when the mesh changes: queries follow both the stored and the asked
 * indices through the VerticesModifier.
 */
#include "talvo/modifier_common/immuable_elements.h"

#include "vertex_tuples.h"

namespace talvo {

void ImmuableVertices::add(index_t vertex) { vertices_.insert(vertex); }

void ImmuableVertices::add(const ImmuableVertices& other) {
  vertices_.insert(other.vertices_.begin(), other.vertices_.end());
}

bool ImmuableVertices::empty() const { return vertices_.empty(); }

bool ImmuableVertices::is_immuable(index_t vertex, const VerticesModifier& modifier) const {
  if (vertices_.empty()) {
    return false;
  }
  // A removed vertex is never immuable, even if stored.
  const std::optional<index_t> current = modifier.updated_vertex(vertex);
  if (!current) {
    return false;
  }
  // With 5 stored and then merged into 9, asking for 9 or 5 gives sources 9 and 5, so both match.
  for (const index_t source : modifier.vertices_updated_to(*current)) {
    if (vertices_.contains(source)) {
      return true;
    }
  }
  return false;
}

void ImmuableEdges::add(const std::array<index_t, 2>& edge) {
  // Sorted so that (7, 3) and (3, 7) are one entry; the lookup sorts its candidates too.
  edges_.insert(internal::sorted(edge));
}

void ImmuableEdges::add(const ImmuableEdges& other) {
  edges_.insert(other.edges_.begin(), other.edges_.end());
}

bool ImmuableEdges::empty() const { return edges_.empty(); }

bool ImmuableEdges::is_immuable(const std::array<index_t, 2>& edge,
                                const VerticesModifier& modifier) const {
  return internal::contains_current(edges_, edge, modifier);
}

}  // namespace talvo
