// The constrained pass: short-edge collapses on the given mesh under protections (a planar
// border, immuable vertices and edges), each applied only when the validity check and the
// constraint predicate allow it; afterwards every protection is verified.
#pragma once

#include <string>

#include "talvo/mesh/mesh_io.h"

#include <string>

namespace talvo::demo {

// Returns whether the mesh stayed consistent and every protection held.
// Skipped (returning true) when some border facet lies in no axis-aligned plane: the pass
// verifies the planar border rule against those planes.
bool run_constrained_pass(const TetrahedralMeshArrays& arrays, const std::string& mesh_name);

}  // namespace talvo::demo
