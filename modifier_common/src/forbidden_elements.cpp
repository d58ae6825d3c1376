/*
 * Keeps forbidden pairs and triples in hash sets under one sorted key each, and leaves matching
 * and filtering through the modifier's records to helpers shared by both classes.
 */
#include "talvo/modifier_common/forbidden_elements.h"

#include <stdexcept>

#include "vertex_tuples.h"

namespace talvo {

ForbiddenEdges::ForbiddenEdges() = default;

void ForbiddenEdges::add(const std::array<index_t, 2>& edge) {
  // Sorting makes the order irrelevant: {7, 3} is stored as {3, 7}, so adding {3, 7} later changes
  // nothing.
  edges_.insert(internal::sorted(edge));
}

void ForbiddenEdges::add(const ForbiddenEdges& other) {
  // Entries of the other set are already sorted, so they go in unchanged.
  edges_.insert(other.edges_.begin(), other.edges_.end());
}

bool ForbiddenEdges::empty() const { return edges_.empty(); }

bool ForbiddenEdges::is_forbidden(const std::array<index_t, 2>& edge,
                                  const VerticesModifier& modifier) const {
  return internal::contains_current(edges_, edge, modifier);
}

void ForbiddenEdges::filter(index_t vertex, const VerticesModifier& modifier) {
  // Must run before the collapse is recorded: afterwards both ends stand for the same vertex, and
  // entries of the kept end would be dropped too.
  internal::filter_tuples(edges_, vertex, modifier);
}

ForbiddenFacets::ForbiddenFacets() = default;

void ForbiddenFacets::add(absl::Span<const index_t> facet) {
  // Checked before indexing, so a wrong size throws with the set unchanged.
  if (facet.size() != 3) {
    throw std::invalid_argument("[ForbiddenFacets::add] A facet is given by three vertices");
  }
  facets_.insert(internal::sorted(std::array<index_t, 3>{facet[0], facet[1], facet[2]}));
}

void ForbiddenFacets::add(const ForbiddenFacets& other) {
  facets_.insert(other.facets_.begin(), other.facets_.end());
}

bool ForbiddenFacets::empty() const { return facets_.empty(); }

bool ForbiddenFacets::is_forbidden(absl::Span<const index_t> facet,
                                   const VerticesModifier& modifier) const {
  if (facet.size() != 3) {
    return false;
  }
  return internal::contains_current(facets_, std::array<index_t, 3>{facet[0], facet[1], facet[2]},
                                    modifier);
}

void ForbiddenFacets::filter(index_t vertex, const VerticesModifier& modifier) {
  internal::filter_tuples(facets_, vertex, modifier);
}

}  // namespace talvo
