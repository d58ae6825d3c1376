/*
 * Builds the records that the predictions return. Their arrays get their final length at
 * construction and are filled with placeholders, which the prediction code then overwrites by
 * index. The swap records form the base of the split-collapse ones, which take over a finished
 * swap part and add the tetrahedra that merely change shape.
 */
#include "talvo/modifier_solid/tetrahedra_after_records.h"

#include <utility>

namespace talvo {
namespace {

// The corner of every placeholder: a point that lives as long as the library.
const Point<3>& placeholder_point() {
  // Created on first use, so a record built during the start-up of another file still finds it
  // ready.
  static const Point<3> origin;
  return origin;
}

const Tetrahedron& placeholder_tetrahedron() {
  // Building this calls placeholder_point() first, so the point is completed earlier and destroyed
  // later than the tetrahedron made from it.
  static const Tetrahedron tetrahedron{placeholder_point(), placeholder_point(),
                                       placeholder_point(), placeholder_point()};
  return tetrahedron;
}

ModifiedTetrahedron placeholder_modified_tetrahedron() {
  // NO_ID marks an entry whose origin has not been filled in yet.
  return ModifiedTetrahedron{placeholder_tetrahedron(), NO_ID};
}

}  // namespace

// A count of 0 gives a valid empty record, as when a collapse leaves no corner to move.
TetrahedraAfter::TetrahedraAfter(unsigned long count)
    : tetrahedra(count, placeholder_modified_tetrahedron()) {}
TetrahedraAfter::TetrahedraAfter(const TetrahedraAfter& other) = default;
TetrahedraAfter::TetrahedraAfter(TetrahedraAfter&& other) noexcept = default;
TetrahedraAfter::~TetrahedraAfter() = default;

// The created and the removed tetrahedra are counted apart because they do not pair up: an inner
// facet's split-collapse creates 3 and removes 2, a border facet's creates 0 and removes 1.
SwapTetrahedraAfter::SwapTetrahedraAfter(unsigned long nb_tetrahedra, unsigned long nb_removed)
    : tetrahedra(nb_tetrahedra, placeholder_tetrahedron()), removed_tetrahedra(nb_removed, NO_ID) {}
SwapTetrahedraAfter::SwapTetrahedraAfter(const SwapTetrahedraAfter& other) = default;
SwapTetrahedraAfter::SwapTetrahedraAfter(SwapTetrahedraAfter&& other) noexcept = default;
SwapTetrahedraAfter::~SwapTetrahedraAfter() = default;

// The ring is moved in rather than copied, so the caller must not rely on the contents of its own
// array afterwards.
SwapEdgeTetrahedraAfter::SwapEdgeTetrahedraAfter(unsigned long nb_tetrahedra,
                                                 unsigned long nb_removed,
                                                 absl::FixedArray<index_t>&& one_ring_in)
    : SwapTetrahedraAfter(nb_tetrahedra, nb_removed), one_ring(std::move(one_ring_in)) {}
SwapEdgeTetrahedraAfter::SwapEdgeTetrahedraAfter(const SwapEdgeTetrahedraAfter& other) = default;
SwapEdgeTetrahedraAfter::SwapEdgeTetrahedraAfter(SwapEdgeTetrahedraAfter&& other) noexcept =
    default;
SwapEdgeTetrahedraAfter::~SwapEdgeTetrahedraAfter() = default;

SplitCollapseTetrahedraAfter::SplitCollapseTetrahedraAfter(unsigned long nb_tetrahedra,
                                                           unsigned long nb_removed,
                                                           unsigned long nb_modified)
    : SwapTetrahedraAfter(nb_tetrahedra, nb_removed),
      modified_tetrahedra(nb_modified, placeholder_modified_tetrahedron()) {}
// Takes over the created and removed lists of a swap part that is already filled; just the
// modified entries still hold placeholders. With `nb_modified` 0 the record is complete at once.
SplitCollapseTetrahedraAfter::SplitCollapseTetrahedraAfter(SwapTetrahedraAfter&& swap,
                                                           unsigned long nb_modified)
    : SwapTetrahedraAfter(std::move(swap)),
      modified_tetrahedra(nb_modified, placeholder_modified_tetrahedron()) {}
SplitCollapseTetrahedraAfter::SplitCollapseTetrahedraAfter(
    const SplitCollapseTetrahedraAfter& other) = default;
SplitCollapseTetrahedraAfter::SplitCollapseTetrahedraAfter(
    SplitCollapseTetrahedraAfter&& other) noexcept = default;
SplitCollapseTetrahedraAfter::~SplitCollapseTetrahedraAfter() = default;

// Same scheme as above, with the one-ring carried along in the moved base.
SplitCollapseEdgeTetrahedraAfter::SplitCollapseEdgeTetrahedraAfter(SwapEdgeTetrahedraAfter&& swap,
                                                                   unsigned long nb_modified)
    : SwapEdgeTetrahedraAfter(std::move(swap)),
      modified_tetrahedra(nb_modified, placeholder_modified_tetrahedron()) {}
SplitCollapseEdgeTetrahedraAfter::SplitCollapseEdgeTetrahedraAfter(
    const SplitCollapseEdgeTetrahedraAfter& other) = default;
SplitCollapseEdgeTetrahedraAfter::SplitCollapseEdgeTetrahedraAfter(
    SplitCollapseEdgeTetrahedraAfter&& other) noexcept = default;
SplitCollapseEdgeTetrahedraAfter::~SplitCollapseEdgeTetrahedraAfter() = default;

}  // namespace talvo
