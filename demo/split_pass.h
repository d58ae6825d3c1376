// The split pass: random 1-to-4, facet and edge splits of a real mesh, each applied only when
// the validity check allows it, then the checker, clean and the checker again.
#pragma once

#include "talvo/mesh/mesh_io.h"

namespace talvo::demo {

// Returns whether the mesh stayed consistent.
bool run_split_pass(const TetrahedralMeshArrays& arrays, index_t nb_operations);

}  // namespace talvo::demo
