// The patch cut pass: a triangle through a real mesh is cut into it (its sides as paths, its
// inside as a patch), then the invariants of the patch are printed and checked, and the patch
// facets are written as a VTK file when a path is given.
#pragma once

#include <string>

#include "talvo/mesh/mesh_io.h"

namespace talvo::demo {

// Returns whether every invariant held and the mesh stayed consistent.
bool run_patch_cut_pass(const TetrahedralMeshArrays& arrays, const std::string& vtk_path);

}  // namespace talvo::demo
