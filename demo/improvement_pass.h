// The improvement pass: facet flips (2-3), edge swaps and edge collapses on a real mesh, each
// applied only when the validity checks allow it and a mean-ratio quality simulator says it
// raises the worst quality of the tetrahedra it replaces.
#pragma once

#include "talvo/mesh/mesh_io.h"

namespace talvo::demo {

// Returns whether the mesh stayed consistent.
bool run_improvement_pass(const TetrahedralMeshArrays& arrays);

}  // namespace talvo::demo
