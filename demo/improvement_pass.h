// The improvement pass: the quality pass of `talvo improve` (facet flips, edge swaps and
// collapses of short edges under the planar border rule) with quality histograms around it.
#pragma once

#include "talvo/mesh/mesh_io.h"

namespace talvo::demo {

// Returns whether the mesh stayed consistent.
bool run_improvement_pass(const TetrahedralMeshArrays& arrays);

}  // namespace talvo::demo
