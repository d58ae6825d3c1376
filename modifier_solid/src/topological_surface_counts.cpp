#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

#include "topological_internal.h"

namespace talvo::internal {

void discard_repeated_triples(VertexTriples& triples) {
  // Sorted vertex sets paired with the triples, so that sorting compares ready keys.
  absl::InlinedVector<std::pair<VertexTriple, VertexTriple>, 64> keyed;
  keyed.reserve(triples.size());
  for (const VertexTriple& triple : triples) {
    keyed.emplace_back(sorted_triple(triple), triple);
  }
  std::sort(keyed.begin(), keyed.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  triples.clear();
  for (std::size_t begin = 0; begin < keyed.size();) {
    std::size_t end = begin + 1;
    while (end < keyed.size() && keyed[end].first == keyed[begin].first) {
      ++end;
    }
    if (end - begin == 1) {
      triples.push_back(keyed[begin].second);
    }
    begin = end;
  }
}

bool is_closed_genus_zero_surface(absl::Span<const VertexTriple> triples) {
  if (triples.empty()) {
    return false;
  }
  std::int64_t nb_edges = 0;
  absl::InlinedVector<index_t, 192> ends;
  absl::InlinedVector<std::array<index_t, 2>, 192> directed;
  for (const VertexTriple& triple : triples) {
    for (std::size_t i = 0; i < 3; ++i) {
      const index_t from = triple[i];
      const index_t to = triple[(i + 1) % 3];
      directed.push_back({from, to});
      if (from < to) {
        ++nb_edges;
        ends.push_back(from);
        ends.push_back(to);
      }
    }
  }
  // The counts alone are fooled by two regions meeting along an edge (four triples around it,
  // which still gives E = 1.5 F and V - E + F = 2): on a closed oriented surface each directed
  // edge is met exactly once, and its reverse once.
  std::sort(directed.begin(), directed.end());
  for (std::size_t i = 0; i < directed.size(); ++i) {
    if (i + 1 < directed.size() && directed[i + 1] == directed[i]) {
      return false;
    }
    if (!std::binary_search(directed.begin(), directed.end(),
                            std::array<index_t, 2>{directed[i][1], directed[i][0]})) {
      return false;
    }
  }
  std::sort(ends.begin(), ends.end());
  const auto nb_vertices =
      static_cast<std::int64_t>(std::unique(ends.begin(), ends.end()) - ends.begin());
  const auto nb_facets = static_cast<std::int64_t>(triples.size());
  return 2 * nb_edges == 3 * nb_facets && nb_vertices - nb_edges + nb_facets == 2;
}

bool tetrahedra_bound_sphere(absl::Span<const VertexQuadruple> tetrahedra) {
  VertexTriples keys;
  for (const VertexQuadruple& tetrahedron : tetrahedra) {
    for (local_index_t facet = 0; facet < 4; ++facet) {
      keys.push_back(sorted_triple(facet_triple(tetrahedron, facet)));
    }
  }
  if (keys.empty()) {
    return false;
  }
  std::sort(keys.begin(), keys.end());
  // A facet met once bounds the union; one met twice is shared by two of its tetrahedra.
  std::int64_t nb_boundary_facets = 0;
  absl::InlinedVector<std::array<index_t, 2>, 96> edges;
  absl::InlinedVector<index_t, 64> vertices;
  for (std::size_t begin = 0; begin < keys.size();) {
    std::size_t end = begin + 1;
    while (end < keys.size() && keys[end] == keys[begin]) {
      ++end;
    }
    if (end - begin == 1) {
      const VertexTriple& facet = keys[begin];
      ++nb_boundary_facets;
      // The key is sorted, so each pair below is already in increasing order.
      edges.push_back({facet[0], facet[1]});
      edges.push_back({facet[1], facet[2]});
      edges.push_back({facet[0], facet[2]});
      vertices.insert(vertices.end(), facet.begin(), facet.end());
    }
    begin = end;
  }
  std::sort(edges.begin(), edges.end());
  const auto nb_edges =
      static_cast<std::int64_t>(std::unique(edges.begin(), edges.end()) - edges.begin());
  std::sort(vertices.begin(), vertices.end());
  const auto nb_vertices =
      static_cast<std::int64_t>(std::unique(vertices.begin(), vertices.end()) - vertices.begin());
  return 2 * nb_edges == 3 * nb_boundary_facets &&
         nb_vertices + nb_boundary_facets - nb_edges == 2;
}

}  // namespace talvo::internal
