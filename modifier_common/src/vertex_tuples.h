// Matching of stored vertex tuples (sorted arrays of old indices) against queried vertices,
// both followed through a VerticesModifier. Private to the constraint sets.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>

#include <absl/container/flat_hash_set.h>
#include <absl/container/inlined_vector.h>

#include "talvo/basic/common.h"
#include "talvo/modifier_common/vertices_modifier.h"

namespace talvo {
namespace internal {

template <std::size_t N>
using VertexTuple = std::array<index_t, N>;

template <std::size_t N>
VertexTuple<N> sorted(VertexTuple<N> tuple) {
  std::sort(tuple.begin(), tuple.end());
  return tuple;
}

// The tuple's current vertices, sorted; nothing when one of them was removed.
template <std::size_t N>
std::optional<VertexTuple<N>> current_vertices(const VertexTuple<N>& tuple,
                                               const VerticesModifier& modifier) {
  VertexTuple<N> current;
  for (std::size_t i = 0; i < N; ++i) {
    const std::optional<index_t> vertex = modifier.updated_vertex(tuple[i]);
    if (!vertex) {
      return std::nullopt;
    }
    current[i] = *vertex;
  }
  return sorted(current);
}

// Whether some stored tuple currently stands for the same vertices as `query`.
template <std::size_t N>
bool contains_current(const absl::flat_hash_set<VertexTuple<N>>& stored,
                      const VertexTuple<N>& query, const VerticesModifier& modifier) {
  if (stored.empty()) {
    return false;
  }
  const std::optional<VertexTuple<N>> wanted = current_vertices(query, modifier);
  if (!wanted) {
    return false;
  }
  // Old indices standing for each wanted vertex; usually one each, so trying every combination
  // is a handful of lookups. When many vertices were merged the combinations could outnumber the
  // entries, and one pass over the entries is cheaper.
  std::array<VerticesModifier::VertexList, N> sources;
  std::size_t combinations = 1;
  for (std::size_t i = 0; i < N; ++i) {
    sources[i] = modifier.vertices_updated_to((*wanted)[i]);
    combinations *= sources[i].size();
  }
  if (combinations > stored.size()) {
    for (const VertexTuple<N>& tuple : stored) {
      if (current_vertices(tuple, modifier) == wanted) {
        return true;
      }
    }
    return false;
  }
  std::array<std::size_t, N> choice{};
  while (true) {
    VertexTuple<N> candidate;
    for (std::size_t i = 0; i < N; ++i) {
      candidate[i] = sources[i][choice[i]];
    }
    if (stored.contains(sorted(candidate))) {
      return true;
    }
    std::size_t digit = 0;
    while (digit < N && ++choice[digit] == sources[digit].size()) {
      choice[digit] = 0;
      ++digit;
    }
    if (digit == N) {
      return false;
    }
  }
}

// Drops the tuples referring to `vertex` (raw index or current vertex) or to a removed vertex,
// and rewrites the others to their current vertices.
template <std::size_t N>
void filter_tuples(absl::flat_hash_set<VertexTuple<N>>& stored, index_t vertex,
                   const VerticesModifier& modifier) {
  const std::optional<index_t> current_vertex = modifier.updated_vertex(vertex);
  absl::flat_hash_set<VertexTuple<N>> kept;
  kept.reserve(stored.size());
  for (const VertexTuple<N>& tuple : stored) {
    if (std::find(tuple.begin(), tuple.end(), vertex) != tuple.end()) {
      continue;
    }
    const std::optional<VertexTuple<N>> current = current_vertices(tuple, modifier);
    if (!current) {
      continue;
    }
    if (current_vertex &&
        std::find(current->begin(), current->end(), *current_vertex) != current->end()) {
      continue;
    }
    kept.insert(*current);
  }
  stored = std::move(kept);
}

}  // namespace internal
}  // namespace talvo
