// The 2-to-3 flip of an inner facet.
//
// The two tetrahedra t1 and t2 on either side of a facet (f0, f1, f2) are replaced by three
// tetrahedra around the segment joining their apexes a2-a1:
//   N1 = (a2, a1, f1, f2), N2 = (a2, a1, f2, f0), N3 = (a2, a1, f0, f1).
// Local facet 0 of N(k+1) lies where t1's facet opposite f_k was and local facet 1 where t2's
// was; they take over the outer neighbours. Facets 2 and 3 of each new tetrahedron are inner.
// t1 and t2 are flagged inactive; with facets enabled the swapped facet is too. Whether the
// flip is geometrically sound (a2-a1 crossing the facet) is for the checks to decide.
#pragma once

#include "talvo/basic/polyhedron_elements.h"
#include "talvo/modifier_solid/tetrahedral_solid_modifier.h"

namespace talvo::internal {

// Throws TalvoCommonModifierSolidException "[SwapFacet] Facet should have an adjacent
// tetrahedron" (type 0, data: the facet barycenter) before anything changes when the facet is
// on the border.
SwapFacetInfo swap_facet(TetrahedralSolidModifier& modifier, const PolyhedronFacet& facet);

}  // namespace talvo::internal
