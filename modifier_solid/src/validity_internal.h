// Recording of rejected predicted tetrahedra, shared by the diagnostic validity functions.
#pragma once

#include "talvo/geometry/predicates.h"
#include "talvo/modifier_solid/tetrahedra_after_records.h"
#include "talvo/modifier_solid/validity.h"
#include "tetrahedra_after_internal.h"

namespace talvo::internal {

// Appends every non-positive entry of the prediction, with its origin.
inline void record_rejected(const TetrahedraAfter& after, TetrahedraValidity& validity) {
  for (const ModifiedTetrahedron& entry : after.tetrahedra) {
    if (!is_positive(entry.tetrahedron)) {
      validity.valid = false;
      validity.invalid_tetrahedra.push_back(entry.tetrahedron);
      validity.origins.push_back(entry.origin);
    }
  }
}

inline TetrahedraValidity tetrahedra_validity(const TetrahedraAfter& after) {
  TetrahedraValidity validity;
  record_rejected(after, validity);
  return validity;
}

// A swap's new tetrahedra have no single origin: once one is rejected, every removed
// tetrahedron is listed as an origin.
inline void record_rejected_swap(const SwapTetrahedraAfter& after, TetrahedraValidity& validity) {
  for (const Tetrahedron& tetrahedron : after.tetrahedra) {
    if (!is_positive(tetrahedron)) {
      validity.valid = false;
      validity.invalid_tetrahedra.push_back(tetrahedron);
    }
  }
  if (!validity.valid) {
    validity.origins.assign(after.removed_tetrahedra.begin(), after.removed_tetrahedra.end());
  }
}

template <typename Tetrahedra>
bool are_all_positive(const Tetrahedra& tetrahedra) {
  for (const auto& tetrahedron : tetrahedra) {
    if (!is_positive(tetrahedron)) {
      return false;
    }
  }
  return true;
}

inline bool are_all_positive(const absl::FixedArray<ModifiedTetrahedron>& tetrahedra) {
  for (const ModifiedTetrahedron& entry : tetrahedra) {
    if (!is_positive(entry.tetrahedron)) {
      return false;
    }
  }
  return true;
}

}  // namespace talvo::internal
