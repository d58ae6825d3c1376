// ForbiddenEdges, ForbiddenFacets: vertex pairs and triples that an edit must not create again.
//
// Entries are unordered (a pair or triple matches in any vertex order) and, like the immuable
// sets, are compared through a `VerticesModifier`: stored and queried vertices match when they
// currently stand for the same vertex. Entries whose vertex was removed match nothing.
//
// `filter(v, modifier)` is called just before vertex v disappears (before a collapse removes it,
// or right after a removal already mapped it to nothing). It drops every entry that refers to v,
// either by the raw index or through the vertex v currently stands for, and rewrites every other
// entry to its current vertices, dropping those whose vertices are gone. An entry {to, x} thus
// survives the filter of `from` and, once from and to are collapsed into p, matches {p, x}.
// A filter costs one pass over the entries; queries cost the number of old indices standing for
// the queried vertices.
//
// The sets hold indices of one mesh between two cleans (see immuable_elements.h). Copyable and
// movable values.
#pragma once

#include <array>

#include <absl/container/flat_hash_set.h>
#include <absl/types/span.h>

#include "talvo/basic/common.h"
#include "talvo/modifier_common/export.h"
#include "talvo/modifier_common/vertices_modifier.h"

namespace talvo {

class TALVOCOMMON_MODIFIER_COMMON_EXPORT ForbiddenEdges {
 public:
  ForbiddenEdges();

  void add(const std::array<index_t, 2>& edge);
  // Adds every entry of `other` as stored there.
  void add(const ForbiddenEdges& other);
  bool empty() const;
  bool is_forbidden(const std::array<index_t, 2>& edge, const VerticesModifier& modifier) const;
  void filter(index_t vertex, const VerticesModifier& modifier);

 private:
  // Each pair sorted ascending.
  absl::flat_hash_set<std::array<index_t, 2>> edges_;
};

class TALVOCOMMON_MODIFIER_COMMON_EXPORT ForbiddenFacets {
 public:
  ForbiddenFacets();

  // REQUIRES: `facet` holds three vertices; throws std::invalid_argument otherwise.
  void add(absl::Span<const index_t> facet);
  // Adds every entry of `other` as stored there.
  void add(const ForbiddenFacets& other);
  bool empty() const;
  // False unless `facet` holds three vertices.
  bool is_forbidden(absl::Span<const index_t> facet, const VerticesModifier& modifier) const;
  void filter(index_t vertex, const VerticesModifier& modifier);

 private:
  // Each triple sorted ascending.
  absl::flat_hash_set<std::array<index_t, 3>> facets_;
};

}  // namespace talvo
