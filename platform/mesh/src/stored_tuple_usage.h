// Which stored facets or edges no polyhedron holds any more, for the deletions of isolated ones.
//
// A join of two lists bucketed by smallest vertex: the stored tuples and the tuples of every
// polyhedron, each placed by a counting sort (sequential passes, one scattered write per tuple),
// then matched bucket by bucket, where a bucket holds a few dozen entries side by side. A probe
// of the store's hash table per polyhedron tuple would cost a cache miss each on a large mesh.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "talvo/basic/common.h"

namespace talvo::internal {

// Above every vertex index the polyhedra use (the vertex count, unless a caller broke the
// requirement of creating points first): the size of the tables indexed by vertex.
template <typename Records>
index_t vertex_bound(const Records& polyhedra, index_t nb_vertices) {
  index_t bound = nb_vertices;
  for (const auto& polyhedron : polyhedra) {
    for (const index_t vertex : polyhedron.vertices) {
      bound = std::max(bound, vertex + 1);
    }
  }
  return bound;
}

// The vertices after the smallest, packed so that one comparison matches them.
inline std::uint64_t packed_rest(const std::array<index_t, 2>& increasing) {
  return increasing[1];
}
inline std::uint64_t packed_rest(const std::array<index_t, 3>& sorted) {
  return (static_cast<std::uint64_t>(sorted[1]) << 32) | sorted[2];
}

// Bucket boundaries of `nb` tuples by smallest vertex, the packed rest of each tuple in bucket
// order, and its index in `ids`.
template <std::size_t N, typename KeyOf>
std::vector<index_t> bucket_by_smallest_vertex(std::size_t nb, index_t nb_vertices,
                                               KeyOf&& key_of, std::vector<std::uint64_t>& rests,
                                               std::vector<index_t>& ids) {
  std::vector<index_t> begin(static_cast<std::size_t>(nb_vertices) + 1, 0);
  for (std::size_t i = 0; i < nb; ++i) {
    ++begin[key_of(i)[0] + 1];
  }
  for (std::size_t v = 1; v < begin.size(); ++v) {
    begin[v] += begin[v - 1];
  }
  rests.resize(nb);
  ids.resize(nb);
  std::vector<index_t> cursor(begin.begin(), begin.end() - 1);
  for (std::size_t i = 0; i < nb; ++i) {
    const std::array<index_t, N> key = key_of(i);
    const index_t position = cursor[key[0]]++;
    rests[position] = packed_rest(key);
    ids[position] = static_cast<index_t>(i);
  }
  return begin;
}

// The corners of a polyhedron in increasing order (a sorting network of five exchanges).
inline std::array<index_t, 4> sorted_corners(std::array<index_t, 4> v) {
  const auto order = [&v](int a, int b) {
    if (v[b] < v[a]) std::swap(v[a], v[b]);
  };
  order(0, 1);
  order(2, 3);
  order(0, 2);
  order(1, 3);
  order(1, 2);
  return v;
}

// Calls emit(tuple) for every facet (N = 3) or edge (N = 2) of a polyhedron with these sorted
// corners, each tuple sorted: the tuples of its local facets or edges, in another order. Sorting
// the four corners once replaces a sort per facet or edge.
template <std::size_t N, typename Emit>
void for_each_sorted_tuple(const std::array<index_t, 4>& s, Emit&& emit) {
  static_assert(N == 2 || N == 3, "facets or edges");
  if constexpr (N == 3) {
    emit(std::array<index_t, 3>{s[1], s[2], s[3]});
    emit(std::array<index_t, 3>{s[0], s[2], s[3]});
    emit(std::array<index_t, 3>{s[0], s[1], s[3]});
    emit(std::array<index_t, 3>{s[0], s[1], s[2]});
  } else {
    emit(std::array<index_t, 2>{s[0], s[1]});
    emit(std::array<index_t, 2>{s[0], s[2]});
    emit(std::array<index_t, 2>{s[0], s[3]});
    emit(std::array<index_t, 2>{s[1], s[2]});
    emit(std::array<index_t, 2>{s[1], s[3]});
    emit(std::array<index_t, 2>{s[2], s[3]});
  }
}

// The facet (N = 3) or edge (N = 2) tuples of every polyhedron bucketed by smallest vertex, as
// bucket_by_smallest_vertex does for a list of tuples (without their indices).
template <std::size_t N, typename Records>
std::vector<index_t> bucket_polyhedron_tuples(const Records& polyhedra, index_t nb_vertices,
                                              std::vector<std::uint64_t>& rests) {
  std::vector<index_t> begin(static_cast<std::size_t>(nb_vertices) + 1, 0);
  for (const auto& polyhedron : polyhedra) {
    for_each_sorted_tuple<N>(sorted_corners(polyhedron.vertices),
                             [&begin](const std::array<index_t, N>& key) { ++begin[key[0] + 1]; });
  }
  for (std::size_t v = 1; v < begin.size(); ++v) {
    begin[v] += begin[v - 1];
  }
  rests.resize(begin.back());
  std::vector<index_t> cursor(begin.begin(), begin.end() - 1);
  for (const auto& polyhedron : polyhedra) {
    for_each_sorted_tuple<N>(sorted_corners(polyhedron.vertices),
                             [&cursor, &rests](const std::array<index_t, N>& key) {
                               rests[cursor[key[0]]++] = packed_rest(key);
                             });
  }
  return begin;
}

// isolated[t] is true for every stored tuple t that no facet (N = 3) or edge (N = 2) of the
// polyhedra names. `stored_key(t)` returns a sorted tuple (smallest vertex first); every vertex
// is below `nb_vertices`.
template <std::size_t N, typename StoredKey, typename Records>
std::vector<bool> isolated_stored_tuples(std::size_t nb_stored, index_t nb_vertices,
                                         StoredKey&& stored_key, const Records& polyhedra) {
  std::vector<std::uint64_t> stored_rests;
  std::vector<index_t> stored_ids;
  const std::vector<index_t> stored_begin = bucket_by_smallest_vertex<N>(
      nb_stored, nb_vertices, stored_key, stored_rests, stored_ids);
  std::vector<std::uint64_t> query_rests;
  const std::vector<index_t> query_begin =
      bucket_polyhedron_tuples<N>(polyhedra, nb_vertices, query_rests);
  std::vector<bool> isolated(nb_stored, true);
  for (index_t v = 0; v < nb_vertices; ++v) {
    const index_t queries_end = query_begin[v + 1];
    for (index_t s = stored_begin[v]; s < stored_begin[v + 1]; ++s) {
      const std::uint64_t rest = stored_rests[s];
      for (index_t q = query_begin[v]; q < queries_end; ++q) {
        if (query_rests[q] == rest) {
          isolated[stored_ids[s]] = false;
          break;
        }
      }
    }
  }
  return isolated;
}

}  // namespace talvo::internal
