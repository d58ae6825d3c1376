/*
 * Finds the border edges where the surface bends too sharply or that are not held by exactly two
 * facets, and keeps that set usable while the mesh changes. Detection gathers facet normals per
 * edge; later splits, vertex replacements and renumberings rewrite the stored indices, and the set
 * can be handed to the constraint modifier. Edges are keyed with their smaller index first, so
 * both directions give one entry.
 */
#include "feature_set.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include <absl/container/flat_hash_map.h>
#include <absl/container/inlined_vector.h>

#include "talvo/basic/tetrahedron_conventions.h"
#include "talvo/geometry/point.h"

namespace talvo::internal {

FeatureSet FeatureSet::detect(const TetrahedralSolid<3>& solid, double feature_angle) {
  // Border facet normals around each border edge.
  absl::flat_hash_map<std::array<index_t, 2>, absl::InlinedVector<Vector<3>, 2>> normals;
  for (index_t t = 0; t < solid.nb_polyhedra(); ++t) {
    for (const PolyhedronFacet& facet : solid.polyhedron_facets_on_border(t)) {
      const std::optional<Vector<3>> normal = solid.polyhedron_facet_normal(facet);
      const auto vertices = solid.polyhedron_facet_vertices(facet);
      for (local_index_t i = 0; i < 3; ++i) {
        auto& around = normals[sorted({vertices[i], vertices[(i + 1) % 3]})];
        // A degenerate border facet has no normal: its edges become features.
        around.push_back(normal.value_or(Vector<3>{}));
      }
    }
  }
  // Cosines fall as angles grow, so a sharper bend gives a smaller dot product: 30 degrees gives a
  // limit of about 0.866.
  const double cosine_limit = std::cos(feature_angle * 3.14159265358979323846 / 180.0);
  FeatureSet features;
  for (const auto& [edge, around] : normals) {
    const bool bends = around.size() != 2 || around[0].dot(around[1]) < cosine_limit;
    if (bends) {
      features.edges_.insert(edge);
      features.vertices_.insert(edge[0]);
      features.vertices_.insert(edge[1]);
    }
  }
  return features;
}

void FeatureSet::record_split(std::array<index_t, 2> edge, index_t middle) {
  edges_.erase(sorted(edge));
  edges_.insert(sorted({edge[0], middle}));
  edges_.insert(sorted({middle, edge[1]}));
  vertices_.insert(middle);
}

void FeatureSet::protect(TetrahedralSolidConstraintModifier::Constraints& constraints) const {
  for (const index_t vertex : vertices_) {
    constraints.immuable_vertices.add(vertex);
  }
  for (const auto& edge : edges_) {
    constraints.immuable_edges.add(edge);
  }
}

template <typename Rename>
void FeatureSet::rename(const Rename& rename_vertex) {
  // Built aside, since renaming in place could mix old and new indices: with 5 becoming 3 and 3
  // becoming 1, vertex 5 could end as 1.
  absl::flat_hash_set<index_t> vertices;
  vertices.reserve(vertices_.size());
  for (const index_t vertex : vertices_) {
    vertices.insert(rename_vertex(vertex));
  }
  absl::flat_hash_set<std::array<index_t, 2>> edges;
  edges.reserve(edges_.size());
  for (const auto& edge : edges_) {
    // Renaming can reverse the ends, so they are sorted again: edge 2-7 with 2 becoming 9 and 7
    // becoming 4 is stored as 4-9.
    edges.insert(sorted({rename_vertex(edge[0]), rename_vertex(edge[1])}));
  }
  vertices_ = std::move(vertices);
  edges_ = std::move(edges);
}

void FeatureSet::follow(const VerticesModifier& modifier) {
  // Feature vertices are immuable: none is removed, so every chain ends at a live vertex.
  rename([&](index_t vertex) { return modifier.updated_vertex(vertex).value_or(vertex); });
}

// The table is read without a bounds check and must cover each stored vertex.
void FeatureSet::renumber(const std::vector<index_t>& old_to_new) {
  rename([&](index_t vertex) { return old_to_new[vertex]; });
}

}  // namespace talvo::internal
