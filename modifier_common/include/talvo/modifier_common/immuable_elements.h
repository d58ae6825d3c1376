// ImmuableVertices, ImmuableEdges: vertices and edges that an edit must leave in place.
//
// The sets store the indices they were given. Queries follow both the stored and the queried
// indices through a `VerticesModifier`, so an entry keeps protecting its vertex after the vertex
// was replaced (collapsed into a new vertex, or removed and put back): an entry matches when its
// vertices and the queried ones currently stand for the same vertices. Entries whose vertex was
// removed for good match nothing, and neither does a query on such a vertex.
//
// A query costs the number of old indices that stand for the queried vertices (usually one
// each), not the size of the set.
//
// The sets hold indices of one mesh between two cleans: a clean renumbers the vertices and
// empties the modifier's records, so sets built before it name the wrong vertices afterwards.
// Copyable and movable values.
#pragma once

#include <array>

#include <absl/container/flat_hash_set.h>

#include "talvo/basic/common.h"
#include "talvo/modifier_common/export.h"
#include "talvo/modifier_common/vertices_modifier.h"

namespace talvo {

class TALVOCOMMON_MODIFIER_COMMON_EXPORT ImmuableVertices {
 public:
  void add(index_t vertex);
  // Adds every vertex of `other`.
  void add(const ImmuableVertices& other);
  bool empty() const;
  bool is_immuable(index_t vertex, const VerticesModifier& modifier) const;

 private:
  absl::flat_hash_set<index_t> vertices_;
};

// Unordered vertex pairs.
class TALVOCOMMON_MODIFIER_COMMON_EXPORT ImmuableEdges {
 public:
  void add(const std::array<index_t, 2>& edge);
  // Adds every edge of `other`.
  void add(const ImmuableEdges& other);
  bool empty() const;
  bool is_immuable(const std::array<index_t, 2>& edge, const VerticesModifier& modifier) const;

 private:
  // Each pair sorted ascending.
  absl::flat_hash_set<std::array<index_t, 2>> edges_;
};

}  // namespace talvo
