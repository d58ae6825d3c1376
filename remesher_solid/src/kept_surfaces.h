// The surfaces the remesher keeps besides the border: facets between tetrahedra of different
// regions and inner facets carrying a non-zero reference. They are frozen: every edge of such a
// facet is a feature edge and every vertex a feature vertex, which keeps the facet out of flips,
// swaps, moves and collapses. Also the border references: border edges between border facets of
// different references are feature edges, and a collapse that merges a referenced facet with an
// unreferenced one gives the merged facet the reference (the modifier copies only from a single
// parent).
#pragma once

#include <array>
#include <memory>
#include <utility>
#include <vector>

#include <absl/container/inlined_vector.h>
#include <absl/types/span.h>

#include "feature_set.h"
#include "talvo/mesh/attribute.h"
#include "talvo/mesh/tetrahedral_solid.h"

namespace talvo::internal {

class KeptSurfaces {
 public:
  // Either attribute may be null; `references` lives in the solid's facet store.
  KeptSurfaces(const TetrahedralSolid<3>& solid, std::shared_ptr<VariableAttribute<int>> regions,
               std::shared_ptr<VariableAttribute<int>> references)
      : solid_(solid), regions_(std::move(regions)), references_(std::move(references)) {}

  bool any() const { return regions_ != nullptr || references_ != nullptr; }

  // 0 without a reference attribute.
  int reference(const PolyhedronFacet& facet) const;
  // An inner facet between different regions or with a non-zero reference.
  bool is_surface_facet(const PolyhedronFacet& facet) const;

  // The border edges between different references and the edges of the surface facets become
  // feature edges, their vertices feature vertices.
  void add_features(FeatureSet& features) const;

  // The border facets of an edge swap's shell, read before the swap: their reference (the
  // edge is no feature, so those through it share one) and their vertices.
  struct SwappedBorder {
    int reference{0};
    absl::InlinedVector<std::array<index_t, 3>, 8> facets;
  };
  SwappedBorder read_swapped_border(const std::array<index_t, 2>& edge,
                                    absl::Span<const index_t> around) const;
  // Gives the border reference to the new border facets of the swap's tetrahedra `created`;
  // the border facets taken over from the shell keep theirs.
  void reference_swapped_border(const SwappedBorder& border,
                                const std::vector<index_t>& created) const;

  // The referenced facets around the edge's ends, read before the edge collapses.
  using Remembered = absl::InlinedVector<std::pair<std::array<index_t, 3>, int>, 16>;
  Remembered remember(const std::array<index_t, 2>& ends) const;
  // After the collapse merged `ends` into `merged`: each remembered facet still in the solid
  // that lost its reference (a facet merged from two) gets it back.
  void restore(const Remembered& remembered, const std::array<index_t, 2>& ends,
               index_t merged) const;

 private:
  const TetrahedralSolid<3>& solid_;
  std::shared_ptr<VariableAttribute<int>> regions_;
  std::shared_ptr<VariableAttribute<int>> references_;
};

}  // namespace talvo::internal
