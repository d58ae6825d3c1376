#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

#include "checks/topological_internal.h"

namespace talvo::internal {
namespace {

// Vertex pairs and triples packed into integers that order like the arrays they stand for:
// sorting a hundred of them is a large part of a collapse check, and comparing arrays element by
// element costs several times more than one integer comparison.
std::uint64_t pair_key(index_t first, index_t second) {
  return (static_cast<std::uint64_t>(first) << 32) | second;
}

// A triple's vertex set as (first two, third) of the sorted triple, with the triple it keys.
struct TripleKey {
  std::uint64_t first_two;
  index_t third;
  VertexTriple triple;
};

bool operator<(const TripleKey& a, const TripleKey& b) {
  return a.first_two < b.first_two || (a.first_two == b.first_two && a.third < b.third);
}

bool same_vertices(const TripleKey& a, const TripleKey& b) {
  return a.first_two == b.first_two && a.third == b.third;
}

}  // namespace

void discard_repeated_triples(VertexTriples& triples) {
  // Sorted vertex sets paired with the triples, so that sorting compares ready keys.
  absl::InlinedVector<TripleKey, 96> keyed;
  keyed.reserve(triples.size());
  for (const VertexTriple& triple : triples) {
    const VertexTriple sorted = sorted_triple(triple);
    keyed.push_back({pair_key(sorted[0], sorted[1]), sorted[2], triple});
  }
  std::sort(keyed.begin(), keyed.end());
  triples.clear();
  for (std::size_t begin = 0; begin < keyed.size();) {
    std::size_t end = begin + 1;
    while (end < keyed.size() && same_vertices(keyed[end], keyed[begin])) {
      ++end;
    }
    if (end - begin == 1) {
      triples.push_back(keyed[begin].triple);
    }
    begin = end;
  }
}

bool is_closed_genus_zero_surface(absl::Span<const VertexTriple> triples) {
  if (triples.empty()) {
    return false;
  }
  // The directed edges split by direction, each keyed by its (smaller, greater) ends. The counts
  // alone are fooled by two regions meeting along an edge (four triples around it, which still
  // gives E = 1.5 F and V - E + F = 2): on a closed oriented surface each directed edge is met
  // exactly once and its reverse once, that is the two sorted lists are equal and hold no
  // repeat. Comparing two sorted lists avoids a binary search per edge, whose branches the
  // processor cannot predict. Sized for the triples VertexTriples keeps inline: 1.5 edges per
  // triple in each direction.
  absl::InlinedVector<std::uint64_t, 144> forward;
  absl::InlinedVector<std::uint64_t, 144> backward;
  // An edge from a vertex to itself (a triple repeating a vertex) is its own reverse: only a
  // repeat of it fails.
  absl::InlinedVector<index_t, 4> loops;
  absl::InlinedVector<index_t, 288> ends;
  for (const VertexTriple& triple : triples) {
    for (std::size_t i = 0; i < 3; ++i) {
      const index_t from = triple[i];
      const index_t to = triple[(i + 1) % 3];
      if (from < to) {
        forward.push_back(pair_key(from, to));
        ends.push_back(from);
        ends.push_back(to);
      } else if (to < from) {
        backward.push_back(pair_key(to, from));
      } else {
        loops.push_back(from);
      }
    }
  }
  if (forward.size() != backward.size()) {
    return false;
  }
  std::sort(forward.begin(), forward.end());
  std::sort(backward.begin(), backward.end());
  if (forward != backward ||
      std::adjacent_find(forward.begin(), forward.end()) != forward.end()) {
    return false;
  }
  std::sort(loops.begin(), loops.end());
  if (std::adjacent_find(loops.begin(), loops.end()) != loops.end()) {
    return false;
  }
  const auto nb_edges = static_cast<std::int64_t>(forward.size());
  std::sort(ends.begin(), ends.end());
  const auto nb_vertices =
      static_cast<std::int64_t>(std::unique(ends.begin(), ends.end()) - ends.begin());
  const auto nb_facets = static_cast<std::int64_t>(triples.size());
  return 2 * nb_edges == 3 * nb_facets && nb_vertices - nb_edges + nb_facets == 2;
}

bool tetrahedra_bound_sphere(absl::Span<const VertexQuadruple> tetrahedra) {
  absl::InlinedVector<TripleKey, 96> keys;
  for (const VertexQuadruple& tetrahedron : tetrahedra) {
    for (local_index_t facet = 0; facet < 4; ++facet) {
      const VertexTriple sorted = sorted_triple(facet_triple(tetrahedron, facet));
      keys.push_back({pair_key(sorted[0], sorted[1]), sorted[2], sorted});
    }
  }
  if (keys.empty()) {
    return false;
  }
  std::sort(keys.begin(), keys.end());
  // A facet met once bounds the union; one met twice is shared by two of its tetrahedra.
  std::int64_t nb_boundary_facets = 0;
  absl::InlinedVector<std::uint64_t, 192> edges;
  absl::InlinedVector<index_t, 96> vertices;
  for (std::size_t begin = 0; begin < keys.size();) {
    std::size_t end = begin + 1;
    while (end < keys.size() && same_vertices(keys[end], keys[begin])) {
      ++end;
    }
    if (end - begin == 1) {
      const VertexTriple& facet = keys[begin].triple;
      ++nb_boundary_facets;
      // The key is sorted, so each pair below is already in increasing order.
      edges.push_back(pair_key(facet[0], facet[1]));
      edges.push_back(pair_key(facet[1], facet[2]));
      edges.push_back(pair_key(facet[0], facet[2]));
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
