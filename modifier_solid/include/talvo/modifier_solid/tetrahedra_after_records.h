// The records of predicted tetrahedra: what an operation would create, reshape or delete.
//
// A predicted tetrahedron is a `Tetrahedron`, four references to points: each corner refers to
// the coordinates of a vertex of the solid or to the point the caller passed to the prediction.
// A record is therefore meaningful only while the solid is unchanged and the caller's point is
// alive.
//
// Every list is an absl::FixedArray sized at construction with the default inline storage, so
// that short lists need no heap: up to 6 `ModifiedTetrahedron`, 8 `Tetrahedron` or 64 indices.
// A freshly built record holds placeholder entries (a tetrahedron whose four corners are the
// origin, origin `NO_ID`; removed indices `NO_ID`); the predictions overwrite all of them.
#pragma once

#include <utility>

#include <absl/container/fixed_array.h>

#include "talvo/basic/common.h"
#include "talvo/geometry/basic_objects.h"
#include "talvo/modifier_solid/export.h"

namespace talvo {

// An existing tetrahedron with some corners moved, or a new tetrahedron cut out of one.
struct TALVOCOMMON_MODIFIER_SOLID_EXPORT ModifiedTetrahedron {
  ModifiedTetrahedron(const Tetrahedron& tetrahedron_in, index_t origin_in)
      : tetrahedron(tetrahedron_in), origin(origin_in) {}
  ModifiedTetrahedron(Tetrahedron&& tetrahedron_in, index_t origin_in)
      : tetrahedron(std::move(tetrahedron_in)), origin(origin_in) {}
  ModifiedTetrahedron(const ModifiedTetrahedron&) = default;
  ModifiedTetrahedron(ModifiedTetrahedron&&) noexcept = default;
  ModifiedTetrahedron& operator=(const ModifiedTetrahedron&) = default;
  ModifiedTetrahedron& operator=(ModifiedTetrahedron&&) noexcept = default;

  Tetrahedron tetrahedron;
  // The existing tetrahedron this one derives from; NO_ID in a placeholder.
  index_t origin{NO_ID};
};

// Tetrahedra that each derive from one existing tetrahedron (splits, collapses, moves).
struct TALVOCOMMON_MODIFIER_SOLID_EXPORT TetrahedraAfter {
  explicit TetrahedraAfter(unsigned long count);
  TetrahedraAfter(const TetrahedraAfter& other);
  TetrahedraAfter(TetrahedraAfter&& other) noexcept;
  ~TetrahedraAfter();

  absl::FixedArray<ModifiedTetrahedron> tetrahedra;
};

// Operations that delete tetrahedra and build new ones from vertices (swaps).
struct TALVOCOMMON_MODIFIER_SOLID_EXPORT SwapTetrahedraAfter {
  SwapTetrahedraAfter(unsigned long nb_tetrahedra, unsigned long nb_removed);
  SwapTetrahedraAfter(const SwapTetrahedraAfter& other);
  SwapTetrahedraAfter(SwapTetrahedraAfter&& other) noexcept;
  ~SwapTetrahedraAfter();

  // The new tetrahedra, in creation order.
  absl::FixedArray<Tetrahedron> tetrahedra;
  // The existing tetrahedra the operation deletes.
  absl::FixedArray<index_t> removed_tetrahedra;
};

struct TALVOCOMMON_MODIFIER_SOLID_EXPORT SwapEdgeTetrahedraAfter : SwapTetrahedraAfter {
  SwapEdgeTetrahedraAfter(unsigned long nb_tetrahedra, unsigned long nb_removed,
                          absl::FixedArray<index_t>&& one_ring_in);
  SwapEdgeTetrahedraAfter(const SwapEdgeTetrahedraAfter& other);
  SwapEdgeTetrahedraAfter(SwapEdgeTetrahedraAfter&& other) noexcept;
  ~SwapEdgeTetrahedraAfter();

  // The vertices around the swapped edge, rotated so that the apex comes first when the swap is
  // possible (unrotated otherwise).
  absl::FixedArray<index_t> one_ring;
};

struct TALVOCOMMON_MODIFIER_SOLID_EXPORT SplitCollapseTetrahedraAfter : SwapTetrahedraAfter {
  SplitCollapseTetrahedraAfter(unsigned long nb_tetrahedra, unsigned long nb_removed,
                               unsigned long nb_modified);
  // Takes over the swap part and adds `nb_modified` placeholder modified tetrahedra.
  SplitCollapseTetrahedraAfter(SwapTetrahedraAfter&& swap, unsigned long nb_modified);
  SplitCollapseTetrahedraAfter(const SplitCollapseTetrahedraAfter& other);
  SplitCollapseTetrahedraAfter(SplitCollapseTetrahedraAfter&& other) noexcept;
  ~SplitCollapseTetrahedraAfter();

  // Existing tetrahedra that survive the operation with one vertex moved.
  absl::FixedArray<ModifiedTetrahedron> modified_tetrahedra;
};

struct TALVOCOMMON_MODIFIER_SOLID_EXPORT SplitCollapseEdgeTetrahedraAfter
    : SwapEdgeTetrahedraAfter {
  SplitCollapseEdgeTetrahedraAfter(SwapEdgeTetrahedraAfter&& swap, unsigned long nb_modified);
  SplitCollapseEdgeTetrahedraAfter(const SplitCollapseEdgeTetrahedraAfter& other);
  SplitCollapseEdgeTetrahedraAfter(SplitCollapseEdgeTetrahedraAfter&& other) noexcept;
  ~SplitCollapseEdgeTetrahedraAfter();

  // Existing tetrahedra that survive the operation with one vertex moved.
  absl::FixedArray<ModifiedTetrahedron> modified_tetrahedra;
};

}  // namespace talvo
