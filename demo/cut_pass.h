// The cut pass: a few segments between seeded random vertices of a real mesh, each made a chain
// of mesh edges by cut_along_path on one modifier, with the cut's invariants measured on the
// result; then the checker, clean and the checker again. On request, the cut edges are written
// to a legacy VTK file (lines, one cell value per segment).
#pragma once

#include <string>

#include "talvo/mesh/mesh_io.h"

namespace talvo::demo {

// Returns whether every cut ended conformal and the mesh stayed consistent. `vtk_path` empty:
// no file.
bool run_cut_pass(const TetrahedralMeshArrays& arrays, int nb_segments, const std::string& vtk_path);

}  // namespace talvo::demo
