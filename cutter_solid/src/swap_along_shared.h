// What the swaps along a path and along a patch share: the check of their arguments, and the
// record of each swap (the facets and tetrahedra it created and the ones they come from). Facet
// and edge swaps report in the same shape (their records differ only in fixed or growing
// lists), so one recording serves both.
#pragma once

#include <any>
#include <vector>

#include <absl/strings/str_cat.h>
#include <absl/types/span.h>

#include "talvo/basic/common.h"
#include "talvo/basic/polyhedron_elements.h"
#include "talvo/cutter_solid/cutter_solid_exception.h"
#include "talvo/cutter_solid/swap_along_path.h"
#include "talvo/mesh/tetrahedral_solid.h"
#include "talvo/modifier_solid/tetrahedral_solid_modifier.h"

namespace talvo::internal {

// Throws TalvoCommonCutterSolidException (type 0, with `data`) when `modifier` edits another
// solid than `solid`, or when a vertex is not one of the solid's. `worker` names the class in
// the message.
inline void check_swap_arguments(const TetrahedralSolid<3>& solid,
                                 const TetrahedralSolidModifier& modifier,
                                 absl::Span<const index_t> vertices, const char* worker,
                                 const std::any& data) {
  if (&modifier.solid() != &solid) {
    throw TalvoCommonCutterSolidException(
        data, ExceptionType::data,
        absl::StrCat("[", worker, "] Given modifier should be built on given solid"));
  }
  for (const index_t vertex : vertices) {
    if (vertex >= solid.nb_vertices()) {
      throw TalvoCommonCutterSolidException(
          data, ExceptionType::data,
          absl::StrCat("[", worker, "] Given vertex should be a vertex of given solid"));
    }
  }
}

// Appends, in this order: each new inner facet with no predecessor, each outer facet with the
// facet it took over, each new tetrahedron with every tetrahedron the swap removed.
template <typename SwapInfo>
void record_swap(const SwapInfo& info, std::vector<PolyhedronFacetSources>& facets,
                 std::vector<TetrahedronSources>& tetrahedra) {
  const PolyhedronFacet no_predecessor{NO_ID, NO_LID};
  for (const PolyhedronFacet& facet : info.new_facets) {
    facets.push_back({facet, {no_predecessor}});
  }
  for (const auto& [new_facet, old_facet] : info.facet_pairs) {
    facets.push_back({new_facet, {old_facet}});
  }
  for (const index_t tetrahedron : info.new_tetrahedra) {
    tetrahedra.push_back(
        {tetrahedron, {info.removed_tetrahedra.begin(), info.removed_tetrahedra.end()}});
  }
}

}  // namespace talvo::internal
