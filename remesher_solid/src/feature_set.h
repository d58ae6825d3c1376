// The border features the remesher keeps: feature edges (border edges where the border bends by
// more than the feature angle, or held by other than two border facets) and their vertices, corners
// among them. Vertex indices are followed through each pass's collapses and clean.
#pragma once

#include <array>
#include <vector>

#include <absl/container/flat_hash_set.h>

#include "talvo/basic/common.h"
#include "talvo/mesh/tetrahedral_solid.h"
#include "talvo/modifier_common/vertices_modifier.h"
#include "talvo/modifier_solid/tetrahedral_solid_constraint_modifier.h"

namespace talvo::internal {

class FeatureSet {
 public:
  // `feature_angle` in degrees.
  static FeatureSet detect(const TetrahedralSolid<3>& solid, double feature_angle);

  // The caller's features join the detected ones; an edge brings its vertices.
  void add_vertex(index_t vertex) { vertices_.insert(vertex); }
  void add_edge(std::array<index_t, 2> edge) {
    edges_.insert(sorted(edge));
    vertices_.insert(edge[0]);
    vertices_.insert(edge[1]);
  }

  bool is_feature_vertex(index_t vertex) const { return vertices_.contains(vertex); }
  bool is_feature_edge(std::array<index_t, 2> edge) const { return edges_.contains(sorted(edge)); }
  index_t nb_vertices() const { return static_cast<index_t>(vertices_.size()); }
  index_t nb_edges() const { return static_cast<index_t>(edges_.size()); }

  // The feature edge was split at `middle`: its two halves are features, and so is `middle`.
  void record_split(std::array<index_t, 2> edge, index_t middle);
  // A collapse merged `kept`, a feature vertex, and its edge's other end into `merged`, whose
  // neighbours are `neighbours`: `merged` and its edges continuing feature edges of `kept` are
  // features at once, for the rest of the pass (`follow` renames the rest at its end).
  template <typename Neighbours>
  void record_collapse(index_t kept, index_t merged, const Neighbours& neighbours) {
    vertices_.insert(merged);
    for (const index_t neighbour : neighbours) {
      if (is_feature_edge({kept, neighbour})) {
        edges_.insert(sorted({merged, neighbour}));
      }
    }
  }
  // Feature vertices and edges become immuable.
  void protect(TetrahedralSolidConstraintModifier::Constraints& constraints) const;
  // Follows the pass's vertex replacements (a collapse onto a feature vertex renames it).
  void follow(const VerticesModifier& modifier);
  // Follows a clean's old-to-new vertex numbering.
  void renumber(const std::vector<index_t>& old_to_new);

 private:
  static std::array<index_t, 2> sorted(std::array<index_t, 2> edge) {
    if (edge[0] > edge[1]) {
      std::swap(edge[0], edge[1]);
    }
    return edge;
  }
  template <typename Rename>
  void rename(const Rename& rename_vertex);

  absl::flat_hash_set<index_t> vertices_;
  absl::flat_hash_set<std::array<index_t, 2>> edges_;
};

}  // namespace talvo::internal
